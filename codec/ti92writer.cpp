#include "codec/ti92writer.h"

#include "codec/bitstrings.h"
#include "codec/ti92format.h"
#include "common/bytes.h"
#include "io/wholefile.h"

namespace {

QByteArray padded(const QString &text, int size)
{
    QByteArray bytes = text.toLatin1();
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// How a 16-bit number goes into the file, low byte first. The viewer's
// writer splits it through its four hexadecimal digits; a bitmap already
// packed is framed by arithmetic, with the same bytes.
using AppendLowHigh = void (*)(QByteArray &out, quint32 value);

void lowHighThroughText(QByteArray &out, quint32 value)
{
    const QString hex = HexText(value, 4);
    out.append(char(hex.right(2).toInt(nullptr, 16)));
    out.append(char(hex.mid(hex.size() - 4, 2).toInt(nullptr, 16)));
}

QString progressText(int y, int height)
{
    // A picture of one row is complete with its only row.
    const double percent = height > 1 ? double(y) / (height - 1) * 100.0 : 100.0;
    return QStringLiteral("%1 %").arg(qRound(percent), 3, 10, QLatin1Char('0'));
}

// What every file must satisfy before anything of it is made.
CodecStatus checkPicture(int width, int height, const QString &varName, const QString &folder,
                         const QString &comment)
{
    if (varName.isEmpty())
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
QByteArray fileHead(int width, int height, const QString &varName, const QString &folder,
                    const QString &comment, TiModel model, AppendLowHigh appendLowHigh)
{
    const int bpr = Ti92::bytesPerRow(width);
    const unsigned dataSize = unsigned(bpr * height + Ti92::DataSizeExtra);

    QByteArray out;
    out.reserve(Ti92::fileSize(width, height));
    out.append(TiModelFactsOf(model).written, Ti92::SignatureSize);
    out.append("\x01\x00", 2);
    out.append(padded(folder, Ti92::FolderSize));
    out.append(padded(comment, Ti92::CommentSize));
    out.append("\x01\x00", 2);
    out.append("\x52\x00\x00\x00", 4);
    out.append(padded(varName, Ti92::VarNameSize));
    out.append(char(Ti92::PictureType));
    out.append("\x00\x00\x00", 3);
    appendLowHigh(out, unsigned(Ti92::fileSize(width, height)));
    out.append("\x00\x00", 2);
    out.append(char(Ti92::MarkerFirst));
    out.append(char(Ti92::MarkerSecond));
    out.append("\x00\x00\x00\x00", 4);

    QByteArray dataSizeLowHigh;
    appendLowHigh(dataSizeLowHigh, dataSize);
    out.append(dataSizeLowHigh.at(1));   // big-endian: high byte first
    out.append(dataSizeLowHigh.at(0));
    out.append('\0');
    out.append(char(height));
    out.append('\0');
    out.append(char(width));
    return out;
}

// The tag after the bitmap, and the checksum of everything from the data
// size on.
void appendTail(QByteArray &out, AppendLowHigh appendLowHigh)
{
    out.append(char(Ti92::PictureTag));
    appendLowHigh(out, ByteSum(QByteArrayView(out).sliced(Ti92::DataSizeOffset)));
}

} // namespace

Result<QByteArray> EncodeTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                                   const QString &varName, const QString &folder,
                                   const QString &comment, TiModel model)
{
    const int width = canvas.innerWidth();
    const int height = canvas.innerHeight();
    if (const CodecStatus check = checkPicture(width, height, varName, folder, comment); !check.ok())
        return {check, {}};
    const int bpr = Ti92::bytesPerRow(width);
    QByteArray out = fileHead(width, height, varName, folder, comment, model, lowHighThroughText);

    // Emptied with resize(0), which keeps its buffer; clear() would give it
    // back and every byte of the bitmap would allocate a new one.
    QString pending;
    pending.reserve(8);
    const bool shown = progress.showsProgress();
    for (int y = 0; y < height; ++y) {
        if (shown)
            progress.showProgress(progressText(y, height));
        int counter = 0;
        for (int x = 0; x < bpr * 8; ++x) {
            if (counter == 8) {
                out.append(char(BitsToByte(pending)));
                pending.resize(0);
                counter = 0;
            }
            ++counter;
            pending += (x <= width - 1 && canvas.pixelColour(x, y) == 0) ? u'1' : u'0';
        }
        // An empty row (width 0) has no byte to finish.
        if (bpr > 0)
            out.append(char(BitsToByte(pending)));
        pending.resize(0);
    }
    appendTail(out, lowHighThroughText);
    return out;
}

Result<QByteArray> AssembleTi92File(QByteArrayView bitmap, int cols, int rows, const QString &varName,
                                  const QString &folder, const QString &comment, TiModel model)
{
    if (const CodecStatus check = checkPicture(cols, rows, varName, folder, comment); !check.ok())
        return {check, {}};
    if (cols < 0 || rows < 0 || bitmap.size() != qsizetype(Ti92::bytesPerRow(cols)) * rows)
        return {{CodecError::DamagedPicture, QStringLiteral("a bitmap of %1 bytes for %2 x %3").arg(bitmap.size())
                                                 .arg(cols).arg(rows)}, {}};
    QByteArray out = fileHead(cols, rows, varName, folder, comment, model, AppendLe16);
    out.append(bitmap.data(), bitmap.size());
    appendTail(out, AppendLe16);
    return out;
}

CodecStatus SaveTi92Picture(const PixelSurface &canvas, ProgressReadout &progress,
                            const QString &path, const QString &varName,
                            const QString &folder, const QString &comment, TiModel model)
{
    const Result<QByteArray> encoded = EncodeTi92Picture(canvas, progress, varName, folder, comment, model);
    if (!encoded.status.ok())
        return encoded.status;

    if (const CodecStatus written = WriteWholeFile(path, encoded.value); !written.ok())
        return written;

    progress.showProgress(QString());
    return {};
}
