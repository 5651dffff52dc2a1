// The converter's info on arbitrary bytes: it reads nothing outside them
// and always has something to say.

#include "fuzzcheck.h"
#include "cli/inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Named as a picture file the bytes are one picture; named as a group
    // they are a table to follow.
    const QByteArray bytes = fuzzBytes(data, size);
    for (const QString &name : {QStringLiteral("fuzz.92i"), QStringLiteral("fuzz.92g")}) {
        const InspectReport report = InspectTiFile(bytes, name);
        FUZZ_CHECK(report.lines.value(0) == name);
        for (const QString &line : report.lines)
            FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
    }
    return 0;
}
