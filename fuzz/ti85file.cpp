// The TI-85's and TI-86's files on arbitrary bytes: every entry inside
// the section, every picture decoded; a file whose names a calculator
// takes comes back with the same entries through the writer.

#include "fuzzcheck.h"
#include "codec/ti85file.h"

// One pass over the entries both checks them and gathers copies for the writer, which runs only if
// every name passed. Input the reader refuses is a normal outcome and returns 0, while a broken
// check aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte *>(data),
                                       reinterpret_cast<const std::byte *>(data) + size);
    const auto file = Ti85::ReadTi85File(bytes);
    if (!file.ok()) {
        FUZZ_CHECK(!file.status.detail.empty());
        return 0;
    }
    std::vector<Ti85::NewEntry> entries;
    bool namesValid = true;
    for (const Ti85::Entry &e : file->entries) {
        // Has to hold before the subspan below, which is undefined for a range past the end.
        FUZZ_CHECK(e.dataAt >= Ti85::SectionAt && e.dataAt + e.dataSize <= bytes.size() - Ti85::ChecksumSize);
        FUZZ_CHECK(!e.name.empty() && e.name.size() <= Ti85::MaxNameSize);
        const auto payload = std::span<const std::byte>(bytes).subspan(e.dataAt, e.dataSize);
        if (e.type == Ti85::PictureType) {
            const auto picture = Ti85::DecodeTi85Picture(payload);
            // A picture that does not decode is no failure.
            if (picture.ok())
                FUZZ_CHECK(Ti85::EncodeTi85Picture(picture.value).value == std::vector<std::byte>(payload.begin(), payload.end()));
        }
        // One refused name rules out the round trip for the whole file, but the loop goes on, so
        // later entries still get their checks.
        namesValid = namesValid && Ti85::CheckTi85Name(e.name).ok();
        entries.push_back({e.name, e.type, {payload.begin(), payload.end()}});
    }
    if (!namesValid)
        return 0;
    const auto written = Ti85::WriteTi85File(file->model, "", entries);
    FUZZ_CHECK(written.ok());
    const auto again = Ti85::ReadTi85File(written.value);
    FUZZ_CHECK(again.ok() && again->checksumOk() && again->entries.size() == entries.size());
    // Entries are matched by position, so the writer must keep their order; the equal counts
    // checked above keep the index in range.
    for (std::size_t i = 0; i < entries.size(); ++i)
        FUZZ_CHECK(again->entries[i].name == entries[i].name && again->entries[i].dataSize == entries[i].data.size());
    return 0;
}
