// The Z80 models' files on arbitrary bytes: the entries followed, every
// picture checked and decoded, nothing read outside them. A picture that
// decodes comes back the same through its image and the writer.

#include "fuzzcheck.h"
#include "canvas/qtbridge.h"
#include "canvas/tiimage.h"

namespace {

bool oneLine(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            return false;
    }
    return true;
}

void roundTrip(const TiPixels &pixels, const QImage &image, const TiVariable &var)
{
    const auto [againStatus, again] = TiPixelsOfImage(image, pixels.layout);
    FUZZ_CHECK(againStatus.ok() && again.values == pixels.values);

    // A name that is no token is written as the kind's first.
    const TiKind &kind = *var.kind;
    const std::string name = ParseTiTokenName(var.name, kind).ok() ? var.name : TiDefaultTokenName(kind);
    const Result<Bytes> encoded = EncodeTiPixels(pixels, kind, name, {});
    FUZZ_CHECK(encoded.ok());
    const TiFile file = ParseTiFile(encoded.value, "again.8xi");
    FUZZ_CHECK(file.problems.empty() && file.variables.size() == 1);
    FUZZ_CHECK(file.variables.front().name == name);
    FUZZ_CHECK(CheckTiPicture(encoded.value, file.variables.front()).problems.empty());
    FUZZ_CHECK(DecodeTiPixels(encoded.value, file.variables.front())->values == pixels.values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    // Named as a picture the bytes are one file's, named as a group a group's.
    for (const char *name : {"fuzz.8xi", "fuzz.8xg"}) {
        const TiFile file = ParseTiFile(CoreBytes(bytes), name);
        FUZZ_CHECK(oneLine(file.problems));
        for (const TiVariable &var : file.variables) {
            if (var.layout != TiLayout::Z80)
                continue;
            FUZZ_CHECK(var.dataOffset >= 0 && var.dataOffset <= bytes.size());
            const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
            FUZZ_CHECK(oneLine(facts.problems));
            const auto [pixelsStatus, pixels] = DecodeTiPixels(CoreBytes(bytes), var);
            FUZZ_CHECK(pixelsStatus.ok() == facts.decodable);
            if (!pixelsStatus.ok())
                continue;
            FUZZ_CHECK(QSize(pixels.width, pixels.height) == QSize(facts.cols, facts.rows));
            const Result<QImage> shown = DecodeTiPictureImage(bytes, var);
            FUZZ_CHECK(shown.ok() && shown.value.size() == QSize(facts.cols, facts.rows));
            roundTrip(pixels, shown.value, var);
        }
    }
    return 0;
}
