#include "codec/ti92reader.h"

#include "codec/bitstrings.h"
#include "io/inputfile.h"
#include "codec/ti92format.h"

#include <QIODevice>

namespace {

// Nothing beyond the largest bitmap (255 rows of 32 bytes) and the byte
// after it is ever used.
constexpr qint64 Ti92MostUsed =
    Ti92::BitmapOffset + Ti92::bytesPerRow(Ti92::MaxFieldValue) * Ti92::MaxFieldValue + 1;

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

Result<QString> DrawTiPicture(PixelSurface &canvas, const QByteArray &file, const TiVariable &var,
                             const TiPictureFields &fields)
{
    const int rows = fields.rows;
    const int cols = fields.cols;
    const int bpr = Ti92::bytesPerRow(cols);
    const Result<TiBitmapPlace> bitmap = TiPictureBitmap(file, var, fields);
    if (!bitmap.status.ok())
        return {bitmap.status, {}};

    // The Size line adds the two checksum bytes to the data size.
    const QString info = Ti92InfoText(var.name, var.folder, rows, cols, fields.dataSize + 2);

    if (!canvas.setOuterSize(cols + 2, rows + 2))
        return {{CodecError::OutOfMemory, SizeDetail(cols, rows)}, {}};

    // With an odd bpr the last word of the last row takes the byte after
    // the bitmap: the tag, or 0 when the file ends there.
    const auto byteOf = [&file](qint64 at) {
        return at < file.size() ? int(static_cast<unsigned char>(file.at(at))) : 0;
    };
    QString bits;
    bits.reserve(bpr * 8 + 8);
    for (int row = 1; row <= rows; ++row) {
        const qint64 start = bitmap->at + qint64(bpr) * (row - 1);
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

Result<QString> LoadTi92Picture(PixelSurface &canvas, QIODevice &file)
{
    const QByteArray bytes = file.read(Ti92MostUsed);
    const TiVariable var = FixedTiVariable(bytes);
    return DrawTiPicture(canvas, bytes, var, ReadTiPictureFields(bytes, var));
}

Result<QString> LoadTi92Picture(PixelSurface &canvas, const QString &path)
{
    const InputFile file = ReadInputFile(path, Ti92MostUsed);
    if (!file.status.ok())
        return {file.status, {}};
    const TiVariable var = FixedTiVariable(file.bytes);
    return DrawTiPicture(canvas, file.bytes, var, ReadTiPictureFields(file.bytes, var));
}
