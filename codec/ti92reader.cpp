#include "ti92reader.h"

#include "bitstrings.h"
#include "inputfile.h"
#include "ti92format.h"

#include <QBuffer>

namespace {

int byteValue(QIODevice &file, qint64 offset)
{
    const QVariant value = ReadFileByte(file, offset, ByteMode::Value);
    return value.isValid() ? value.toInt() : 0;
}

// A name field of 8 bytes, cut at its first 0x00.
QString readName(QIODevice &file, int offset, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        const int b = byteValue(file, offset + i);
        if (b == 0)
            break;
        bytes.append(char(b));
    }
    return QString::fromLatin1(bytes);
}

} // namespace

QString Ti92InfoText(const QString &varName, const QString &folder, int rows, int cols, int size)
{
    return QStringList{
        QStringLiteral("TI Variable : ") + varName,
        QStringLiteral("TI Folder : ") + folder,
        QStringLiteral("Rows :  ") + QString::number(rows),
        QStringLiteral("Cols :  ") + QString::number(cols),
        QStringLiteral("Size :  ") + QString::number(size) + QStringLiteral(" bytes"),
    }.join(QStringLiteral("\r\n"));
}

void DrawBitRow(PixelSurface &canvas, const QString &bits, int bpr, int cols, int row)
{
    const int last = qMin(bpr * 8 - (bpr * 8 - cols), int(bits.size()));
    const QChar *text = bits.constData();
    for (int i = 1; i <= last; ++i) {
        if (text[i - 1] == u'1')
            canvas.plotBlack(i - 1, row - 1);
    }
}

Ti92LoadResult LoadTi92Picture(PixelSurface &canvas, QIODevice &file)
{
    // Only the low bytes of the big-endian rows and columns fields count.
    const int rows = byteValue(file, Ti92::RowsOffset + 1);
    const int cols = byteValue(file, Ti92::ColsOffset + 1);
    const int bpr = Ti92::bytesPerRow(cols);

    const qint64 needed = Ti92::BitmapOffset + qint64(bpr) * rows;
    if (file.size() < needed) {
        return {{CodecError::TooShort,
                 QStringLiteral("%1 of %2 bytes").arg(file.size()).arg(needed)},
                {}};
    }

    // The data-size field is unsigned; the Size line adds the two checksum bytes.
    const QString sizeHex = ReadFileByte(file, Ti92::DataSizeOffset, ByteMode::Hex).toString()
                          + ReadFileByte(file, Ti92::DataSizeOffset + 1, ByteMode::Hex).toString();
    const int size = sizeHex.toInt(nullptr, 16) + 2;

    const QString varName = readName(file, Ti92::VarNameOffset, Ti92::VarNameSize);
    const QString folder = readName(file, Ti92::FolderOffset, Ti92::FolderSize);
    const QString info = Ti92InfoText(varName, folder, rows, cols, size);

    // The bitmap in one read, with one byte more: with an odd bpr the last
    // word of the last row takes the tag, or 0 when the file ends there.
    const qsizetype bitmapSize = qsizetype(bpr) * rows;
    QByteArray bitmap;
    if (bitmapSize > 0) {
        if (!file.seek(Ti92::BitmapOffset))
            return {{CodecError::CannotRead, file.errorString()}, {}};
        bitmap = file.read(bitmapSize + 1);
        if (bitmap.size() < bitmapSize)
            return {{CodecError::CannotRead, file.errorString()}, {}};
        bitmap.resize(bitmapSize + 1, '\0');
    }
    const auto byteOf = [&bitmap](qsizetype at) { return int(static_cast<unsigned char>(bitmap.at(at))); };

    if (!canvas.setOuterSize(cols + 2, rows + 2))
        return {{CodecError::OutOfMemory, QStringLiteral("%1 x %2").arg(cols).arg(rows)}, {}};

    QString bits;
    bits.reserve(bpr * 8 + 8);
    for (int row = 1; row <= rows; ++row) {
        const qsizetype start = qsizetype(bpr) * (row - 1);
        bits.resize(0);
        // Little-endian words; with an odd bpr the last word's second byte
        // belongs to the next row (or is the tag) and lies beyond cols.
        for (int k = 0; k < bpr; k += 2) {
            const int word = byteOf(start + k) + 256 * byteOf(start + k + 1);
            bits += WordToBits(static_cast<std::int16_t>(static_cast<std::uint16_t>(word)));
        }
        DrawBitRow(canvas, bits, bpr, cols, row);
    }
    return {{}, info};
}

Ti92LoadResult LoadTi92Picture(PixelSurface &canvas, const QString &path)
{
    // One read instead of a seek per byte. Nothing beyond the largest
    // bitmap (255 rows of 32 bytes) and the byte after it is ever used.
    constexpr qint64 MostUsed =
        Ti92::BitmapOffset + Ti92::bytesPerRow(Ti92::MaxFieldValue) * Ti92::MaxFieldValue + 1;
    InputFile file = ReadInputFile(path, MostUsed);
    if (!file.status.ok())
        return {file.status, {}};
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadTi92Picture(canvas, buffer);
}
