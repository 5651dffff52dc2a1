/*
 * Matches cable names in lower case, so that "SilverLink" and "silverlink" give the same choice,
 * and takes the default from the environment by the same matching.
 */
#include "link/calclink.h"

// The cable choices, the same with link support or without.

std::optional<CableChoice> CableChoiceOf(const QString &name)
{
    const QString n = name.toLower();
    if (n == u"auto")
        return CableChoice::Auto;
    if (n == u"silverlink")
        return CableChoice::SilverLink;
    if (n == u"directlink")
        return CableChoice::DirectLink;
    if (n == u"virtual")
        return CableChoice::Virtual;
    return std::nullopt;
}

QString CableChoiceNames()
{
    return QStringLiteral("auto, silverlink, directlink or virtual");
}

CableChoice DefaultCableChoice()
{
    // An unset or misspelt variable matches no name and quietly gives Auto.
    return CableChoiceOf(qEnvironmentVariable("CORVANE_CABLE")).value_or(CableChoice::Auto);
}
