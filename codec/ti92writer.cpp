#include "codec/ti92writer.h"

#include "codec/bitstrings.h"
#include "codec/ti92format.h"
#include "common/text.h"
#include "io/wholefile.h"

#include <cmath>

namespace {

// How a 16-bit number goes into the file, low byte first. The viewer's
// writer splits it through its four hexadecimal digits; a bitmap already
// packed is framed by arithmetic, with the same bytes.
using AppendLowHigh = void (*)(Bytes &out, std::uint32_t value);

void lowHighThroughText(Bytes &out, std::uint32_t value)
{
    const std::string hex = HexText(value, 4);
    AppendByte(out, unsigned(std::stoul(hex.substr(hex.size() - 2), nullptr, 16)));
    AppendByte(out, unsigned(std::stoul(hex.substr(hex.size() - 4, 2), nullptr, 16)));
}

std::string progressText(int y, int height)
{
    // A picture of one row is complete with its only row.
    const double percent = height > 1 ? double(y) / (height - 1) * 100.0 : 100.0;
    std::string text = std::to_string(std::lround(percent));
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    return text + " %";
}

// What every file must satisfy before anything of it is made.
CodecStatus checkPicture(int width, int height, std::string_view varName, std::string_view folder,
                         std::string_view comment)
{
    if (varName.empty())
        return {CodecError::EmptyName, {}};
    for (const CodecStatus &check : {CheckTiField(varName, Ti92::VarNameSize, CodecError::NameTooLong),
                                     CheckTiField(folder, Ti92::FolderSize, CodecError::FolderTooLong),
                                     CheckTiField(comment, Ti92::CommentSize, CodecError::CommentTooLong)}) {
        if (!check.ok())
            return check;
    }
    if (width > Ti92::MaxFieldValue || height > Ti92::MaxFieldValue)
        return {CodecError::TooLargeForFile, SizeDetail(width, height)};
    return {};
}

// The header and the sizes, up to where the bitmap starts.
Bytes fileHead(int width, int height, std::string_view varName, std::string_view folder,
               std::string_view comment, TiModel model, AppendLowHigh appendLowHigh)
{
    const int bpr = Ti92::bytesPerRow(width);
    const unsigned dataSize = unsigned(bpr * height + Ti92::DataSizeExtra);

    Bytes out;
    out.reserve(std::size_t(Ti92::fileSize(width, height)));
    AppendText(out, TiModelRowOf(model).written);
    AppendText(out, std::string_view("\x01\x00", 2));
    AppendField(out, Utf8ToLatin1(folder), Ti92::FolderSize);
    AppendField(out, Utf8ToLatin1(comment), Ti92::CommentSize);
    AppendText(out, std::string_view("\x01\x00", 2));
    AppendText(out, std::string_view("\x52\x00\x00\x00", 4));
    AppendField(out, Utf8ToLatin1(varName), Ti92::VarNameSize);
    AppendByte(out, Ti92::PictureType);
    AppendText(out, std::string_view("\x00\x00\x00", 3));
    appendLowHigh(out, unsigned(Ti92::fileSize(width, height)));
    AppendText(out, std::string_view("\x00\x00", 2));
    AppendByte(out, Ti92::MarkerFirst);
    AppendByte(out, Ti92::MarkerSecond);
    AppendText(out, std::string_view("\x00\x00\x00\x00", 4));

    Bytes dataSizeLowHigh;
    appendLowHigh(dataSizeLowHigh, dataSize);
    out.push_back(dataSizeLowHigh.at(1));   // big-endian: high byte first
    out.push_back(dataSizeLowHigh.at(0));
    AppendByte(out, 0);
    AppendByte(out, unsigned(height));
    AppendByte(out, 0);
    AppendByte(out, unsigned(width));
    return out;
}

// The tag after the bitmap, and the checksum of everything from the data
// size on.
void appendTail(Bytes &out, AppendLowHigh appendLowHigh)
{
    AppendByte(out, Ti92::PictureTag);
    appendLowHigh(out, ByteSum(ByteView(out).subspan(Ti92::DataSizeOffset)));
}

} // namespace

Result<Bytes> EncodeTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                                std::string_view varName, std::string_view folder,
                                std::string_view comment, TiModel model)
{
    const int width = canvas.innerWidth();
    const int height = canvas.innerHeight();
    if (const CodecStatus check = checkPicture(width, height, varName, folder, comment); !check.ok())
        return {check, {}};
    const int bpr = Ti92::bytesPerRow(width);
    Bytes out = fileHead(width, height, varName, folder, comment, model, lowHighThroughText);

    // Emptied with resize(0), which keeps its buffer; a new string for
    // every byte of the bitmap would allocate each time.
    std::string pending;
    pending.reserve(8);
    const bool shown = progress.showsProgress();
    for (int y = 0; y < height; ++y) {
        if (shown)
            progress.showProgress(progressText(y, height));
        int counter = 0;
        for (int x = 0; x < bpr * 8; ++x) {
            if (counter == 8) {
                AppendByte(out, unsigned(BitsToByte(pending)));
                pending.resize(0);
                counter = 0;
            }
            ++counter;
            pending += (x <= width - 1 && canvas.pixelColour(x, y) == 0) ? '1' : '0';
        }
        // An empty row (width 0) has no byte to finish.
        if (bpr > 0)
            AppendByte(out, unsigned(BitsToByte(pending)));
        pending.resize(0);
    }
    appendTail(out, lowHighThroughText);
    return out;
}

Result<Bytes> AssembleTi92File(ByteView bitmap, int cols, int rows, std::string_view varName,
                               std::string_view folder, std::string_view comment, TiModel model)
{
    if (const CodecStatus check = checkPicture(cols, rows, varName, folder, comment); !check.ok())
        return {check, {}};
    if (cols < 0 || rows < 0 || bitmap.size() != std::size_t(Ti92::bytesPerRow(cols)) * std::size_t(rows))
        return {{CodecError::DamagedPicture, "a bitmap of " + std::to_string(bitmap.size()) + " bytes for "
                                                 + SizeDetail(cols, rows)}, {}};
    Bytes out = fileHead(cols, rows, varName, folder, comment, model, AppendLe16);
    AppendBytes(out, bitmap);
    appendTail(out, AppendLe16);
    return out;
}

CodecStatus SaveTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                            const std::string &path, std::string_view varName,
                            std::string_view folder, std::string_view comment, TiModel model)
{
    const Result<Bytes> encoded = EncodeTi92Picture(canvas, progress, varName, folder, comment, model);
    if (!encoded.status.ok())
        return encoded.status;

    if (const CodecStatus written = WriteWholeFile(path, encoded.value); !written.ok())
        return written;

    progress.showProgress({});
    return {};
}
