// LoadTi92Picture on arbitrary file contents, onto the canvas model. Every
// picture it accepts must show exactly the bits of the input's bitmap and
// come back the same through the writer.

#include "fuzzcheck.h"
#include "canvas/picturecanvas.h"
#include "canvas/qtbridge.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "codec/ti92writer.h"

namespace {

Result<QString> decode(ByteView bytes, PictureCanvas &canvas)
{
    canvas.clear();
    const Result<std::string> loaded = LoadTi92Picture(canvas, bytes);
    return {loaded.status, QtText(loaded.value)};
}

// A name field: its 8 bytes up to the first 0x00, whatever they are (a
// name may hold a line break; the info text then has more lines).
QString nameField(const std::uint8_t *data, int offset)
{
    QByteArray bytes(reinterpret_cast<const char *>(data + offset), 8);
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromLatin1(bytes);
}

// The info text, from the header fields as they are in the input.
QString expectedInfo(const std::uint8_t *data, int rows, int cols)
{
    const int dataSize = data[Ti92::DataSizeOffset] << 8 | data[Ti92::DataSizeOffset + 1];
    return QStringLiteral("TI Variable : ") + nameField(data, Ti92::VarNameOffset)
         + QStringLiteral("\r\nTI Folder : ") + nameField(data, Ti92::FolderOffset)
         + QStringLiteral("\r\nRows :  %1\r\nCols :  %2\r\nSize :  %3 bytes").arg(rows).arg(cols).arg(dataSize + 2);
}

// Each pixel against its bit in the input, bit by bit rather than through
// bit strings. Left out of the coverage feedback: its branches say nothing
// about the code under test and it runs for every pixel.
bool showsBitmap(const PictureCanvas &canvas, const std::uint8_t *data, int rows, int cols)
{
    const int bpr = Ti92::bytesPerRow(cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int bit = data[Ti92::BitmapOffset + y * bpr + x / 8] >> (7 - x % 8) & 1;
            if ((canvas.pixelColour(x, y) == 0) != (bit == 1))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    PictureCanvas canvas;
    const Result<QString> loaded = decode(CoreBytes(bytes), canvas);
    if (!loaded.ok()) {
        FUZZ_CHECK(loaded.status.error == CodecError::TooShort);
        FUZZ_CHECK(canvas.outerWidth() == PictureCanvas::DefaultOuterWidth);
        FUZZ_CHECK(canvas.outerHeight() == PictureCanvas::DefaultOuterHeight);
        return 0;
    }

    const int rows = data[Ti92::RowsOffset + 1];
    const int cols = data[Ti92::ColsOffset + 1];
    const int bpr = Ti92::bytesPerRow(cols);
    FUZZ_CHECK(size >= std::size_t(Ti92::BitmapOffset + bpr * rows));
    FUZZ_CHECK(canvas.innerWidth() == cols && canvas.innerHeight() == rows);
    FUZZ_CHECK(loaded.value == expectedInfo(data, rows, cols));
    FUZZ_CHECK(showsBitmap(canvas, data, rows, cols));

    NoProgress progress;
    const Result<Bytes> encoded = EncodeTi92Picture(canvas, progress, "fuzz", "main", {});
    FUZZ_CHECK(encoded.status.ok());
    FUZZ_CHECK(encoded.value.size() == std::size_t(Ti92::fileSize(cols, rows)));
    PictureCanvas again;
    const Result<QString> reloaded = decode(encoded.value, again);
    FUZZ_CHECK(reloaded.ok());
    FUZZ_CHECK(again.innerWidth() == cols && again.innerHeight() == rows);
    FUZZ_CHECK(again.image() == canvas.image());
    return 0;
}
