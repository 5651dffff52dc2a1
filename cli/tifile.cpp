#include "tifile.h"

#include "bitstrings.h"
#include "ti92format.h"
#include "ti92writer.h"

#include <algorithm>

namespace {

constexpr qint64 TableOffset = Ti92::DataOffsetOffset;   // a group's first entry
constexpr qint64 EntrySize = 16;
constexpr qint64 EntryNameAt = 4;
constexpr qint64 EntryTypeAt = 12;
constexpr qint64 TableTrailer = 6;   // the file size and the marker after the table
// From a variable's data offset: the reserved bytes, then the data-size field.
constexpr qint64 DataSizeAt = Ti92::DataSizeOffset - Ti92::DataOffset;
constexpr qint64 RowsLowAt = Ti92::RowsOffset + 1 - Ti92::DataOffset;
constexpr qint64 ColsLowAt = Ti92::ColsOffset + 1 - Ti92::DataOffset;
constexpr qint64 BitmapAt = Ti92::BitmapOffset - Ti92::DataOffset;
// Every variable's data begins with four reserved bytes and its size.
constexpr qint64 VariableSizeAt = DataSizeAt;

// Bytes past the end read as 0, as they do for the viewer's reader.
int byteAt(const QByteArray &bytes, qint64 at)
{
    return at >= 0 && at < bytes.size() ? static_cast<unsigned char>(bytes.at(at)) : 0;
}

quint16 le16(const QByteArray &bytes, qint64 at)
{
    return quint16(byteAt(bytes, at) | byteAt(bytes, at + 1) << 8);
}

quint32 le32(const QByteArray &bytes, qint64 at)
{
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

// A name field, cut at its first 0x00. Control characters would break the
// report's lines; calculator names never hold them.
QString nameAt(const QByteArray &bytes, qint64 at)
{
    QString name;
    for (int i = 0; i < Ti92::VarNameSize; ++i) {
        const int b = byteAt(bytes, at + i);
        if (b == 0)
            break;
        name += (b < 0x20 || b == 0x7F) ? u'?' : QChar(b);
    }
    return name;
}

QString hex(unsigned value, int digits)
{
    return QStringLiteral("0x") + HexText(value, digits);
}

QString quotedSignature(const QByteArray &bytes)
{
    QString text;
    for (int i = 0; i < Ti92::SignatureSize; ++i) {
        const int b = byteAt(bytes, i);
        text += (b >= 0x20 && b < 0x7F) ? QString(QChar(b)) : QStringLiteral("\\x") + HexText(b, 2);
    }
    return u'"' + text + u'"';
}

TiFile parseGroup(const QByteArray &bytes, TiFile file)
{
    file.group = true;
    const int count = le16(bytes, Ti92::VarCountOffset);
    const qint64 tableEnd = TableOffset + EntrySize * count;
    if (tableEnd + TableTrailer > bytes.size()) {
        // Where the table really ends is anybody's guess; list nothing from it.
        file.problems << QStringLiteral("variable table runs past the end of the file");
        return file;
    }
    if (byteAt(bytes, tableEnd + 4) != Ti92::MarkerFirst || byteAt(bytes, tableEnd + 5) != Ti92::MarkerSecond)
        file.problems << QStringLiteral("no marker after the variable table");

    QString folder = nameAt(bytes, Ti92::FolderOffset);
    for (qint64 entry = TableOffset; entry < tableEnd; entry += EntrySize) {
        const QString name = nameAt(bytes, entry + EntryNameAt);
        const int type = byteAt(bytes, entry + EntryTypeAt);
        if (type == TiFolderType) {
            folder = name;
            continue;
        }
        file.variables.append({name, folder, type, qint64(le32(bytes, entry))});
    }

    // Each variable's data ends before the next one's begins, as the link
    // software writes them. A table whose entries share or cross their
    // data (65,535 entries on one picture, say) says nothing true about
    // any of them, and is not worth decoding entry by entry.
    for (qsizetype i = 0; i + 1 < file.variables.size(); ++i) {
        const TiVariable &var = file.variables.at(i);
        const TiVariable &next = file.variables.at(i + 1);
        const qint64 sizeAt = var.dataOffset + VariableSizeAt;
        const qint64 end = sizeAt + 2 + (byteAt(bytes, sizeAt) << 8 | byteAt(bytes, sizeAt + 1)) + 2;
        if (next.dataOffset < end) {
            file.problems << QStringLiteral("the data of %1 and %2 overlap in the variable table")
                                 .arg(var.name, next.name);
            file.variables.clear();
            return file;
        }
    }
    const bool anyPicture = std::any_of(file.variables.cbegin(), file.variables.cend(),
                                        [](const TiVariable &var) { return var.type == TiPictureType; });
    if (!anyPicture)
        file.problems << QStringLiteral("no picture variables");
    return file;
}

} // namespace

TiModel TiModelOfSignature(const QByteArray &bytes)
{
    const QByteArray signature = bytes.left(Ti92::SignatureSize);
    if (signature == "**TI92**")
        return TiModel::Ti92;
    if (signature == "**TI92P*")
        return TiModel::Ti92Plus;
    if (signature == "**V200**")
        return TiModel::V200;
    if (signature == "**TI89**")
        return TiModel::Ti89;
    return TiModel::Unknown;
}

TiFile ParseTiFile(const QByteArray &bytes)
{
    TiFile file;
    file.model = TiModelOfSignature(bytes);
    if (file.model == TiModel::Unknown)
        file.problems << QStringLiteral("unknown signature ") + quotedSignature(bytes);
    else if (le16(bytes, Ti92::VarCountOffset) != 1)
        return parseGroup(bytes, file);

    // The viewer's reader assumes the data at 0x52 whatever the table says.
    const quint32 dataOffset = le32(bytes, Ti92::DataOffsetOffset);
    if (dataOffset != quint32(Ti92::DataOffset))
        file.problems << QStringLiteral("data offset %1, expected %2").arg(hex(dataOffset, 8), hex(Ti92::DataOffset, 2));
    file.variables.append({nameAt(bytes, Ti92::VarNameOffset), nameAt(bytes, Ti92::FolderOffset),
                           byteAt(bytes, Ti92::VarTypeOffset), Ti92::DataOffset});
    return file;
}

TiPictureFacts CheckTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    TiPictureFacts facts;
    const qint64 d = var.dataOffset;
    facts.rows = byteAt(bytes, d + RowsLowAt);
    facts.cols = byteAt(bytes, d + ColsLowAt);
    facts.dataSize = byteAt(bytes, d + DataSizeAt) << 8 | byteAt(bytes, d + DataSizeAt + 1);
    if (var.type != TiPictureType) {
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

    const qint64 bitmapEnd = d + BitmapAt + bitmapSize;
    if (bytes.size() < bitmapEnd) {
        facts.problems << QStringLiteral("file shorter than its bitmap (%1 of %2 bytes)").arg(bytes.size()).arg(bitmapEnd);
        return facts;
    }
    facts.decodable = true;

    if (bytes.size() < bitmapEnd + Ti92::TrailerSize) {
        facts.problems << QStringLiteral("file ends before its checksum (%1 of %2 bytes)")
                              .arg(bytes.size()).arg(bitmapEnd + Ti92::TrailerSize);
    } else {
        const int tag = byteAt(bytes, bitmapEnd);
        if (tag != Ti92::PictureTag)
            facts.problems << QStringLiteral("picture tag %1, expected %2").arg(hex(tag, 2), hex(Ti92::PictureTag, 2));
        const quint16 stored = le16(bytes, bitmapEnd + 1);
        const quint16 computed = Ti92Checksum(bytes.mid(d + DataSizeAt, bitmapEnd + 1 - (d + DataSizeAt)));
        if (stored != computed)
            facts.problems << QStringLiteral("checksum stored %1, computed %2").arg(hex(stored, 4), hex(computed, 4));
    }

    if (facts.cols % 8 != 0) {
        const int padding = (1 << (8 - facts.cols % 8)) - 1;
        int rowsWithPadding = 0;
        for (int row = 0; row < facts.rows; ++row)
            rowsWithPadding += (byteAt(bytes, d + BitmapAt + qint64(row + 1) * bpr - 1) & padding) != 0;
        if (rowsWithPadding > 0)
            facts.problems << QStringLiteral("padding bits set in %1 of %2 rows").arg(rowsWithPadding).arg(facts.rows);
    }
    return facts;
}

QByteArray StandaloneTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    if (var.dataOffset == Ti92::DataOffset)
        return bytes;
    QByteArray standalone(Ti92::DataSizeOffset, '\0');
    if (var.dataOffset + DataSizeAt < bytes.size())
        standalone += bytes.mid(var.dataOffset + DataSizeAt);
    return standalone;
}

QString TiTypeName(int type)
{
    const char *name = nullptr;
    switch (type) {
    case 0x00: name = "an expression"; break;
    case 0x04: name = "a list"; break;
    case 0x06: name = "a matrix"; break;
    case 0x0A: name = "a data variable"; break;
    case 0x0B: name = "a text"; break;
    case 0x0C: name = "a string"; break;
    case 0x0D: name = "a graph database"; break;
    case 0x0E: name = "a figure"; break;
    case TiPictureType: name = "a picture"; break;
    case 0x12: name = "a program"; break;
    case 0x13: name = "a function"; break;
    case 0x14: name = "a macro"; break;
    case 0x1C: name = "a compressed variable"; break;
    case 0x21: name = "an assembly program"; break;
    case TiFolderType: name = "a folder"; break;
    }
    const QString number = QStringLiteral("type ") + hex(unsigned(type), 2);
    return name ? QString::fromLatin1(name) + QStringLiteral(", ") + number : number;
}
