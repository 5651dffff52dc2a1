// The converter's info on arbitrary bytes: it reads nothing outside them
// and always has something to say.

#include "fuzzcheck.h"
#include "cli/inspect.h"
#include "common/bytes.h"

#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Named as a picture file the bytes are one picture; named as a group
    // they are a table to follow.
    const ByteView bytes = std::as_bytes(std::span(data, size));
    for (const std::string name : {"fuzz.92i", "fuzz.92g"}) {
        const InspectReport report = InspectTiFile(bytes, name);
        FUZZ_CHECK(!report.lines.empty() && report.lines.front() == name);
        for (const std::string &line : report.lines)
            FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    }
    return 0;
}
