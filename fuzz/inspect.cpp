// The converter's info on arbitrary bytes: it reads nothing outside them
// and always has something to say.

#include "fuzzcheck.h"
#include "inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const InspectReport report = InspectTiFile(fuzzBytes(data, size), QStringLiteral("fuzz.92i"));
    FUZZ_CHECK(!report.lines.isEmpty());
    for (const QString &line : report.lines)
        FUZZ_CHECK(!line.contains(u'\n'));
    return 0;
}
