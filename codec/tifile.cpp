#include "codec/tifile.h"

#include "codec/bitstrings.h"
#include "codec/ti8xfile.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>

namespace {

// The graph screen the family's pictures are made for: 239 x 103 on the
// TI-92 and its successors, 159 x 77 on the TI-89.
constexpr QSize LargeScreen(Ti92::MaxWidth, Ti92::MaxHeight);
constexpr QSize Ti89Screen(159, 77);

// The TI-83's and TI-84 Plus's graph screen shows 95 of a picture's 96
// columns; the CE's shows a whole colour picture.
constexpr QSize MonoScreen(Ti8x::MonoShownWidth, Ti8x::MonoHeight);
constexpr QSize CeScreen(Ti8x::ColourWidth, Ti8x::ColourHeight);

constexpr TiModelFacts Models[] = {
    {TiModel::Ti92, "TI-92", "**TI92**", "**TI92**", "92i", "92g", LargeScreen, TiLayout::M68k, nullptr},
    {TiModel::Ti92Plus, "TI-92 Plus", "**TI92P*", "**TI92P*", "9xi", "9xg", LargeScreen, TiLayout::M68k, nullptr},
    // The link software writes the Voyage 200's files with the TI-92 Plus
    // signature; their names tell them apart.
    {TiModel::V200, "Voyage 200", "**V200**", "**TI92P*", "v2i", "v2g", LargeScreen, TiLayout::M68k, nullptr},
    {TiModel::Ti89, "TI-89", "**TI89**", "**TI89**", "89i", "89g", Ti89Screen, TiLayout::M68k, nullptr},
    {TiModel::Ti83, "TI-83", "**TI83**", "**TI83**", "83i", "83g", MonoScreen, TiLayout::Z80, nullptr},
    {TiModel::Ti83Plus, "TI-83 Plus / TI-84 Plus", "**TI83F*", "**TI83F*", "8xi", "8xg", MonoScreen,
     TiLayout::Z80, nullptr},
    // The CE writes the TI-83 Plus's signature too, and its groups are
    // .8xg as the TI-83 Plus's are; the names of its pictures tell them apart.
    {TiModel::Ti84PlusCe, "TI-84 Plus CE", "**TI83F*", "**TI83F*", "8ci", "8xg", CeScreen, TiLayout::Z80, "8ca"},
};
// The 68k models come first: the ones the programs have always listed.
constexpr std::size_t M68kModels = 4;
static_assert(std::all_of(std::begin(Models), std::begin(Models) + M68kModels,
                          [](const TiModelFacts &facts) { return facts.layout == TiLayout::M68k; }));
static_assert(std::none_of(std::begin(Models) + M68kModels, std::end(Models),
                           [](const TiModelFacts &facts) { return facts.layout == TiLayout::M68k; }));

constexpr qint64 TableOffset = Ti92::DataOffsetOffset;   // a group's first entry
constexpr qint64 EntrySize = 16;
constexpr qint64 EntryNameAt = 4;
constexpr qint64 EntryTypeAt = 12;
constexpr qint64 TableTrailer = 6;   // the file size and the marker after the table
// From a variable's data offset; every variable's data begins with four
// reserved bytes and its size, a picture's then with its rows and columns.
constexpr qint64 DataSizeAt = TiDataSizeAt;
constexpr qint64 RowsLowAt = Ti92::RowsOffset + 1 - Ti92::DataOffset;
constexpr qint64 ColsLowAt = Ti92::ColsOffset + 1 - Ti92::DataOffset;
constexpr qint64 BitmapAt = TiBitmapAt;
static_assert(DataSizeAt == Ti92::DataSizeOffset - Ti92::DataOffset && BitmapAt == Ti92::BitmapOffset - Ti92::DataOffset);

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

// A name field of 8 bytes, cut at its first 0x00, as it stands.
QString nameAt(const QByteArray &bytes, qint64 at)
{
    QByteArray name;
    for (int i = 0; i < Ti92::VarNameSize; ++i) {
        const int b = byteAt(bytes, at + i);
        if (b == 0)
            break;
        name += char(b);
    }
    return QString::fromLatin1(name);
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
    // any of them, and is not worth decoding entry by entry. A picture
    // ends where its reader stops: after its rows of bitmap, its tag and
    // checksum, whatever its data size says.
    for (qsizetype i = 0; i + 1 < file.variables.size(); ++i) {
        const TiVariable &var = file.variables.at(i);
        const TiVariable &next = file.variables.at(i + 1);
        const qint64 sizeAt = var.dataOffset + DataSizeAt;
        qint64 end = sizeAt + 2 + (byteAt(bytes, sizeAt) << 8 | byteAt(bytes, sizeAt + 1)) + 2;
        if (var.type == Ti92::PictureType) {
            const qint64 bitmap = qint64(Ti92::bytesPerRow(byteAt(bytes, var.dataOffset + ColsLowAt)))
                                * byteAt(bytes, var.dataOffset + RowsLowAt);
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

const char *m68kTypeName(int type)
{
    switch (type) {
    case 0x00: return "an expression";
    case 0x04: return "a list";
    case 0x06: return "a matrix";
    case 0x0A: return "a data variable";
    case 0x0B: return "a text";
    case 0x0C: return "a string";
    case 0x0D: return "a graph database";
    case 0x0E: return "a figure";
    case Ti92::PictureType: return "a picture";
    case 0x12: return "a program";
    case 0x13: return "a function";
    case 0x14: return "a macro";
    case 0x1C: return "a compressed variable";
    case 0x21: return "an assembly program";
    case TiFolderType: return "a folder";
    }
    return nullptr;
}

const char *z80TypeName(int type)
{
    switch (type) {
    case 0x00: return "a real number";
    case 0x01: return "a list";
    case 0x02: return "a matrix";
    case 0x03: return "an equation";
    case 0x04: return "a string";
    case 0x05: return "a program";
    case 0x06: return "a protected program";
    case Ti8x::PictureType: return "a picture";
    case 0x08: return "a graph database";
    case 0x0C: return "a complex number";
    case 0x15: return "an application variable";
    case 0x17: return "a group";
    case Ti8x::ImageType: return "an image";
    }
    return nullptr;
}

} // namespace

std::span<const TiModelFacts> TiModels()
{
    return std::span(Models).first(M68kModels);
}

std::span<const TiModelFacts> TiFamilyModels()
{
    return Models;
}

const TiModelFacts &TiModelFactsOf(TiModel model)
{
    for (const TiModelFacts &facts : Models) {
        if (facts.model == model)
            return facts;
    }
    return Models[0];
}

TiModel TiModelOfSignature(const QByteArray &bytes)
{
    const QByteArray signature = bytes.left(Ti92::SignatureSize);
    for (const TiModelFacts &facts : Models) {
        if (signature == facts.signature)
            return facts.model;
    }
    return TiModel::Unknown;
}

TiModel TiModelOfSuffix(const QString &suffix)
{
    for (const TiModelFacts &facts : Models) {
        if (suffix.compare(QLatin1String(facts.pictureSuffix), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String(facts.groupSuffix), Qt::CaseInsensitive) == 0
            || (facts.imageSuffix && suffix.compare(QLatin1String(facts.imageSuffix), Qt::CaseInsensitive) == 0))
            return facts.model;
    }
    return TiModel::Unknown;
}

TiModel TiModelOfFile(const QByteArray &bytes, const QString &fileName)
{
    const TiModel model = TiModelOfSignature(bytes);
    const TiModel named = TiModelOfSuffix(QFileInfo(fileName).suffix());
    if (model != TiModel::Unknown && named != TiModel::Unknown
        && qstrcmp(TiModelFactsOf(named).written, TiModelFactsOf(model).signature) == 0)
        return named;
    return model;
}

TiVariable FixedTiVariable(const QByteArray &bytes)
{
    return {nameAt(bytes, Ti92::VarNameOffset), nameAt(bytes, Ti92::FolderOffset),
            byteAt(bytes, Ti92::VarTypeOffset), Ti92::DataOffset};
}

bool IsTiPictureName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const TiModelFacts &facts : TiModels()) {
        if (suffix.compare(QLatin1String(facts.pictureSuffix), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsTiGroupName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const TiModelFacts &facts : Models) {
        if (suffix.compare(QLatin1String(facts.groupSuffix), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsTiPictureVariable(const TiVariable &var)
{
    if (var.layout == TiLayout::Z80)
        return var.type == Ti8x::PictureType || var.type == Ti8x::ImageType;
    return var.type == Ti92::PictureType;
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
    const int count = le16(bytes, Ti92::VarCountOffset);
    if (file.model == TiModel::Unknown)
        file.problems << QStringLiteral("unknown signature ") + quotedSignature(bytes);
    else if (IsTiPictureName(fileName) && count != 1)
        file.problems << QStringLiteral("variable count %1, expected 1").arg(count);
    else if (count > 1)
        return parseGroup(bytes, file);

    // The viewer's reader assumes the data at 0x52 whatever the table says.
    const quint32 dataOffset = le32(bytes, Ti92::DataOffsetOffset);
    if (dataOffset != quint32(Ti92::DataOffset))
        file.problems << QStringLiteral("data offset %1, expected %2").arg(hex(dataOffset, 8), hex(Ti92::DataOffset, 2));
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
    static_cast<TiPictureFields &>(facts) = ReadTiPictureFields(bytes, var);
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

QString TiTypeName(int type, TiLayout layout)
{
    const char *name = layout == TiLayout::Z80 ? z80TypeName(type) : m68kTypeName(type);
    const QString number = QStringLiteral("type ") + hex(unsigned(type), 2);
    return name ? QString::fromLatin1(name) + QStringLiteral(", ") + number : number;
}

namespace {

bool nameLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool nameCharacter(QChar c)
{
    return nameLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

CodecStatus CheckTiName(const QString &name)
{
    const auto invalid = [&name](const char *why) {
        return CodecStatus{CodecError::InvalidName,
                           QStringLiteral("\"%1\" is not a name a calculator takes: %2").arg(name, QLatin1String(why))};
    };
    if (name.isEmpty())
        return invalid("it is empty");
    if (name.size() > Ti92::VarNameSize)
        return invalid("it has more than 8 characters");
    if (!nameLetter(name.front()))
        return invalid("it must begin with a letter");
    for (const QChar c : name) {
        if (!nameCharacter(c))
            return invalid("it may hold only letters, digits and _");
    }
    if (name != name.toLower())
        return invalid("it must be in lower case");
    return {};
}

QString TiNameOfFile(const QString &fileName)
{
    const QString stem = QFileInfo(fileName).fileName().section(u'.', 0, 0);
    QString name;
    for (const QChar c : stem) {
        if (name.size() == Ti92::VarNameSize)
            break;
        // A name begins with a letter: digits and _ before the first are dropped.
        if (name.isEmpty() ? nameLetter(c) : nameCharacter(c))
            name += c.toLower();
    }
    return name.isEmpty() ? QStringLiteral("pic") : name;
}

QString TiFileNameOf(const QString &varName)
{
    QString name;
    for (const QChar c : varName) {
        if (nameCharacter(c))
            name += c;
    }
    return name.isEmpty() ? QStringLiteral("pic") : name;
}

CodecStatus CheckTiText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        if (c > 0xFF) {
            const QString character = QString::fromUcs4(&c, 1);
            return {CodecError::CannotHold,
                    QStringLiteral("the character \"%1\" (U+%2) of \"%3\"")
                        .arg(character, QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'), text)};
        }
    }
    return {};
}

CodecStatus CheckTiField(const QString &text, int size, CodecError tooLong)
{
    if (const CodecStatus held = CheckTiText(text); !held.ok())
        return held;
    if (text.size() > size)
        return {tooLong, QStringLiteral("\"%1\" has %2 characters, at most %3 fit")
                             .arg(text, QString::number(text.size()), QString::number(size))};
    return {};
}

QString TiPrintableName(const QString &name)
{
    QString printable;
    for (const QChar c : name)
        printable += c.unicode() < 0x20 || c.unicode() == 0x7F ? QStringLiteral("\\x") + HexText(c.unicode(), 2) : QString(c);
    return printable;
}
