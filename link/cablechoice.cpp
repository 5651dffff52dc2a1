/*
 * Matches cable names regardless of case and reads the default choice from the environment.
 */
#include "link/calclink.h"

#include "common/text.h"

#include <cstdlib>

// The cable choices, the same with link support or without.

std::optional<CableChoice> CableChoiceOf(std::string_view name)
{
    const std::string n = LowerCase(name);
    if (n == "auto")
        return CableChoice::Auto;
    if (n == "silverlink")
        return CableChoice::SilverLink;
    if (n == "directlink")
        return CableChoice::DirectLink;
    if (n == "virtual")
        return CableChoice::Virtual;
    return std::nullopt;
}

std::string CableChoiceNames()
{
    return "auto, silverlink, directlink or virtual";
}

CableChoice DefaultCableChoice()
{
    const char *named = std::getenv("CORVANE_CABLE");
    // A name that matches no choice gives Auto here, while CableChoiceOf itself reports it as
    // empty.
    return CableChoiceOf(named ? named : "").value_or(CableChoice::Auto);
}
