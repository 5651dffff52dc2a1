#include "codec/tifile.h"

#include "codec/bitstrings.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "common/bytes.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>

namespace {

// From a variable's data offset; every variable's data begins with four
// reserved bytes and its size, a picture's then with its rows and columns.
constexpr qint64 DataSizeAt = Ti92::DataSizeOffset - Ti92::DataOffset;
constexpr qint64 RowsLowAt = Ti92::RowsOffset + 1 - Ti92::DataOffset;
constexpr qint64 ColsLowAt = Ti92::ColsOffset + 1 - Ti92::DataOffset;
constexpr qint64 BitmapAt = Ti92::BitmapOffset - Ti92::DataOffset;

// A name field, cut at its first 0x00, as it stands.
QString nameAt(const QByteArray &bytes, qint64 at)
{
    QByteArray name;
    for (int i = 0; i < Ti92::VarNameSize; ++i) {
        const int b = ByteAt(bytes, at + i);
        if (b == 0)
            break;
        name += char(b);
    }
    return QString::fromLatin1(name);
}

QString quotedSignature(const QByteArray &bytes)
{
    QString text;
    for (int i = 0; i < Ti92::SignatureSize; ++i) {
        const int b = ByteAt(bytes, i);
        text += (b >= 0x20 && b < 0x7F) ? QString(QChar(b)) : QStringLiteral("\\x") + HexText(b, 2);
    }
    return u'"' + text + u'"';
}

TiFile parseGroup(const QByteArray &bytes, TiFile file)
{
    file.group = true;
    const int count = Le16At(bytes, Ti92::VarCountOffset);
    const qint64 tableEnd = Ti92::GroupTableOffset + qint64(Ti92::GroupEntrySize) * count;
    if (tableEnd + Ti92::GroupTableTrailer > bytes.size()) {
        // Where the table really ends is anybody's guess; list nothing from it.
        file.problems << QStringLiteral("variable table runs past the end of the file");
        return file;
    }
    if (ByteAt(bytes, tableEnd + 4) != Ti92::MarkerFirst || ByteAt(bytes, tableEnd + 5) != Ti92::MarkerSecond)
        file.problems << QStringLiteral("no marker after the variable table");

    QString folder = nameAt(bytes, Ti92::FolderOffset);
    for (qint64 entry = Ti92::GroupTableOffset; entry < tableEnd; entry += Ti92::GroupEntrySize) {
        const QString name = nameAt(bytes, entry + Ti92::GroupEntryNameAt);
        const int type = ByteAt(bytes, entry + Ti92::GroupEntryTypeAt);
        if (type == Ti92::FolderType) {
            folder = name;
            continue;
        }
        file.variables.append({name, folder, type, qint64(Le32At(bytes, entry + Ti92::GroupEntryOffsetAt))});
    }

    // Each variable's data ends before the next one's begins, as the link
    // software writes them. A table whose entries share or cross their
    // data (65,535 entries on one picture, say) says nothing true about
    // any of them, and is not worth decoding entry by entry. A picture
    // ends where its reader stops: after its rows of bitmap, its tag and
    // checksum, whatever its data size says.
    for (qsizetype i = 0; i + 1 < file.variables.size(); ++i) {
        const TiVariable &var = file.variables.at(i);
        const TiVariable &next = file.variables.at(i + 1);
        const qint64 sizeAt = var.dataOffset + DataSizeAt;
        qint64 end = sizeAt + 2 + Be16At(bytes, sizeAt) + 2;
        if (var.type == Ti92::PictureType) {
            const qint64 bitmap = qint64(Ti92::bytesPerRow(ByteAt(bytes, var.dataOffset + ColsLowAt)))
                                * ByteAt(bytes, var.dataOffset + RowsLowAt);
            end = std::max(end, var.dataOffset + BitmapAt + bitmap + Ti92::TrailerSize);
        }
        if (next.dataOffset < end) {
            file.problems << QStringLiteral("the data of %1 and %2 overlap in the variable table")
                                 .arg(TiPrintableName(var.name), TiPrintableName(next.name));
            file.variables.clear();
            return file;
        }
    }
    const bool anyPicture = std::any_of(file.variables.cbegin(), file.variables.cend(),
                                        [](const TiVariable &var) { return var.type == Ti92::PictureType; });
    if (!anyPicture)
        file.problems << QStringLiteral("no picture variables");
    return file;
}

} // namespace

TiVariable FixedTiVariable(const QByteArray &bytes)
{
    return {nameAt(bytes, Ti92::VarNameOffset), nameAt(bytes, Ti92::FolderOffset),
            ByteAt(bytes, Ti92::VarTypeOffset), Ti92::DataOffset};
}

TiFile ParseTiFile(const QByteArray &bytes, const QString &fileName)
{
    const TiModel signedAs = TiModelOfSignature(bytes);
    const bool z80 = signedAs != TiModel::Unknown && TiModelFactsOf(signedAs).layout == TiLayout::Z80;
    // Named as a 68k picture, a file is read as the viewer reads one.
    if (z80 && !IsTiPictureName(fileName))
        return ParseTi8xFile(bytes, TiModelOfFile(bytes, fileName), IsTiGroupName(fileName));

    TiFile file;
    file.model = z80 ? TiModel::Unknown : signedAs;
    // A picture file is read where the viewer reads it, whatever its count
    // says; a count of 0 is no group either.
    const int count = Le16At(bytes, Ti92::VarCountOffset);
    if (file.model == TiModel::Unknown)
        file.problems << QStringLiteral("unknown signature ") + quotedSignature(bytes);
    else if (IsTiPictureName(fileName) && count != 1)
        file.problems << QStringLiteral("variable count %1, expected 1").arg(count);
    else if (count > 1)
        return parseGroup(bytes, file);

    // The viewer's reader assumes the data at 0x52 whatever the table says.
    const quint32 dataOffset = Le32At(bytes, Ti92::DataOffsetOffset);
    if (dataOffset != quint32(Ti92::DataOffset))
        file.problems << QStringLiteral("data offset %1, expected %2").arg(TiHex(dataOffset, 8), TiHex(Ti92::DataOffset, 2));
    file.variables.append(FixedTiVariable(bytes));
    return file;
}

TiPictureFields ReadTiPictureFields(const QByteArray &bytes, const TiVariable &var)
{
    // Through ReadFileByte, as the viewer's reader has always read them:
    // the rows and columns as values, the data size as hexadecimal digits.
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const auto value = [&file](qint64 at) {
        const QVariant read = ReadFileByte(file, at, ByteMode::Value);
        return read.isValid() ? read.toInt() : 0;
    };
    const auto digits = [&file](qint64 at) {
        const QVariant read = ReadFileByte(file, at, ByteMode::Hex);
        return read.isValid() ? read.toString() : QStringLiteral("00");
    };
    const qint64 d = var.dataOffset;
    TiPictureFields fields;
    fields.rows = value(d + RowsLowAt);
    fields.cols = value(d + ColsLowAt);
    // Unsigned: 0x8000 and above are sizes too.
    fields.dataSize = (digits(d + DataSizeAt) + digits(d + DataSizeAt + 1)).toInt(nullptr, 16);
    return fields;
}

Result<TiBitmapPlace> TiPictureBitmap(const QByteArray &bytes, const TiVariable &var, const TiPictureFields &fields)
{
    const qint64 at = var.dataOffset + BitmapAt;
    const qint64 size = qint64(Ti92::bytesPerRow(fields.cols)) * fields.rows;
    if (bytes.size() < at + size)
        return {{CodecError::TooShort, QStringLiteral("%1 of %2 bytes").arg(bytes.size()).arg(at + size)}, {at, size}};
    return TiBitmapPlace{at, size};
}

TiPictureFacts CheckTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    if (var.layout == TiLayout::Z80)
        return CheckTi8xPicture(bytes, var);
    TiPictureFacts facts;
    // The fields the viewer reads through ReadFileByte, by arithmetic.
    facts.rows = ByteAt(bytes, var.dataOffset + RowsLowAt);
    facts.cols = ByteAt(bytes, var.dataOffset + ColsLowAt);
    facts.dataSize = Be16At(bytes, var.dataOffset + DataSizeAt);
    // The viewer counts the checksum with the data.
    facts.size = facts.dataSize + 2;
    const qint64 d = var.dataOffset;
    // A file cut before its variable's type byte says nothing of the type.
    if (var.type != Ti92::PictureType && bytes.size() > Ti92::VarTypeOffset) {
        facts.problems << QStringLiteral("not a picture variable (%1)").arg(TiTypeName(var.type));
        return facts;
    }

    if (bytes.size() < d + BitmapAt) {
        facts.problems << QStringLiteral("file ends before the picture's sizes (%1 of %2 bytes)")
                              .arg(bytes.size()).arg(d + BitmapAt);
        return facts;
    }

    const int bpr = Ti92::bytesPerRow(facts.cols);
    const int bitmapSize = bpr * facts.rows;
    if (facts.dataSize != bitmapSize + Ti92::DataSizeExtra) {
        facts.problems << QStringLiteral("data size %1, expected %2 for %3 rows of %4 bytes")
                              .arg(facts.dataSize).arg(bitmapSize + Ti92::DataSizeExtra)
                              .arg(facts.rows).arg(bpr);
    }

    const Result<TiBitmapPlace> bitmap = TiPictureBitmap(bytes, var, facts);
    const qint64 bitmapEnd = bitmap->at + bitmap->size;
    if (!bitmap.status.ok()) {
        facts.problems << QStringLiteral("file shorter than its bitmap (%1 of %2 bytes)").arg(bytes.size()).arg(bitmapEnd);
        return facts;
    }
    facts.decodable = true;

    if (bytes.size() < bitmapEnd + Ti92::TrailerSize) {
        facts.problems << QStringLiteral("file ends before its checksum (%1 of %2 bytes)")
                              .arg(bytes.size()).arg(bitmapEnd + Ti92::TrailerSize);
    } else {
        const int tag = ByteAt(bytes, bitmapEnd);
        if (tag != Ti92::PictureTag)
            facts.problems << QStringLiteral("picture tag %1, expected %2").arg(TiHex(tag, 2), TiHex(Ti92::PictureTag, 2));
        const quint16 stored = Le16At(bytes, bitmapEnd + 1);
        const quint16 computed = ByteSum(QByteArrayView(bytes).sliced(d + DataSizeAt, bitmapEnd + 1 - (d + DataSizeAt)));
        if (stored != computed)
            facts.problems << QStringLiteral("checksum stored %1, computed %2").arg(TiHex(stored, 4), TiHex(computed, 4));
    }

    if (facts.cols % 8 != 0) {
        const int padding = (1 << (8 - facts.cols % 8)) - 1;
        int rowsWithPadding = 0;
        for (int row = 0; row < facts.rows; ++row)
            rowsWithPadding += (ByteAt(bytes, d + BitmapAt + qint64(row + 1) * bpr - 1) & padding) != 0;
        if (rowsWithPadding > 0)
            facts.problems << QStringLiteral("padding bits set in %1 of %2 rows").arg(rowsWithPadding).arg(facts.rows);
    }
    return facts;
}

