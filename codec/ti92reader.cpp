#include "codec/ti92reader.h"

#include "codec/bitstrings.h"
#include "codec/ti92format.h"
#include "io/inputfile.h"

#include <algorithm>

namespace {

// Nothing beyond the largest bitmap (255 rows of 32 bytes) and the byte
// after it is ever used.
constexpr std::int64_t Ti92MostUsed =
    Ti92::BitmapOffset + Ti92::bytesPerRow(Ti92::MaxFieldValue) * Ti92::MaxFieldValue + 1;

} // namespace

std::string Ti92InfoText(const std::string &varName, const std::string &folder, int rows, int cols, int size)
{
    return "TI Variable : " + varName + "\r\n"
         + "TI Folder : " + folder + "\r\n"
         + "Rows :  " + std::to_string(rows) + "\r\n"
         + "Cols :  " + std::to_string(cols) + "\r\n"
         + "Size :  " + std::to_string(size) + " bytes";
}

void DrawBitRow(PixelSurface &canvas, const std::string &bits, int bpr, int cols, int row)
{
    const int last = std::min(bpr * 8 - (bpr * 8 - cols), int(bits.size()));
    const char *text = bits.data();
    for (int i = 1; i <= last; ++i) {
        if (text[i - 1] == '1')
            canvas.plotBlack(i - 1, row - 1);
    }
}

Result<std::string> DrawTiPicture(PixelSurface &canvas, ByteView file, const TiVariable &var,
                                  const TiPictureFields &fields)
{
    const int rows = fields.rows;
    const int cols = fields.cols;
    const int bpr = Ti92::bytesPerRow(cols);
    const Result<TiBitmapPlace> bitmap = TiPictureBitmap(file, var, fields);
    if (!bitmap.status.ok())
        return {bitmap.status, {}};

    // The Size line adds the two checksum bytes to the data size.
    std::string info = Ti92InfoText(var.name, var.folder, rows, cols, fields.dataSize + 2);

    if (!canvas.setOuterSize(cols + 2, rows + 2))
        return {{CodecError::OutOfMemory, SizeDetail(cols, rows)}, {}};

    // With an odd bpr the last word of the last row takes the byte after
    // the bitmap: the tag, or 0 when the file ends there.
    std::string bits;
    bits.reserve(std::size_t(bpr) * 8 + 8);
    for (int row = 1; row <= rows; ++row) {
        const std::int64_t start = bitmap->at + std::int64_t(bpr) * (row - 1);
        bits.resize(0);
        // Little-endian words; with an odd bpr the last word's second byte
        // belongs to the next row (or is the tag) and lies beyond cols.
        for (int k = 0; k < bpr; k += 2) {
            const int word = ByteAt(file, start + k) + 256 * ByteAt(file, start + k + 1);
            bits += WordToBits(static_cast<std::int16_t>(static_cast<std::uint16_t>(word)));
        }
        DrawBitRow(canvas, bits, bpr, cols, row);
    }
    return {{}, std::move(info)};
}

Result<std::string> LoadTi92Picture(PixelSurface &canvas, ByteView file)
{
    const ByteView used = file.first(std::min<std::size_t>(file.size(), Ti92MostUsed));
    const TiVariable var = FixedTiVariable(used);
    return DrawTiPicture(canvas, used, var, ReadTiPictureFields(used, var));
}

Result<std::string> LoadTi92Picture(PixelSurface &canvas, const std::string &path)
{
    const InputFile file = ReadInputFile(path, Ti92MostUsed);
    if (!file.status.ok())
        return {file.status, {}};
    return LoadTi92Picture(canvas, ByteView(file.bytes));
}
