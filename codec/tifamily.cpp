#include "codec/tifamily.h"

#include "codec/bitstrings.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The graph screen the family's pictures are made for: 239 x 103 on the
// TI-92 and its successors, 159 x 77 on the TI-89.
constexpr QSize LargeScreen(Ti92::MaxWidth, Ti92::MaxHeight);
constexpr QSize Ti89Screen(159, 77);

// The TI-83's and TI-84 Plus's graph screen shows 95 of a picture's 96
// columns; the CE's shows 265 of a colour picture's 266.
constexpr QSize MonoScreen(Ti8x::MonoShownWidth, Ti8x::MonoHeight);
constexpr QSize CeScreen(Ti8x::ColourShownWidth, Ti8x::ColourHeight);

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
    case Ti92::FolderType: return "a folder";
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

QString TiHex(unsigned value, int digits)
{
    return QStringLiteral("0x") + HexText(value, digits);
}

QString TiTypeName(int type, TiLayout layout)
{
    const char *name = layout == TiLayout::Z80 ? z80TypeName(type) : m68kTypeName(type);
    const QString number = QStringLiteral("type ") + TiHex(unsigned(type), 2);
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
    const auto invalid = [&name](const QString &why) {
        return CodecStatus{CodecError::InvalidName,
                           QStringLiteral("\"%1\" is not a name a calculator takes: %2").arg(name, why)};
    };
    if (name.isEmpty())
        return invalid(QStringLiteral("it is empty"));
    if (name.size() > TiNameLimit)
        return invalid(QStringLiteral("it has more than %1 characters").arg(TiNameLimit));
    if (!nameLetter(name.front()))
        return invalid(QStringLiteral("it must begin with a letter"));
    for (const QChar c : name) {
        if (!nameCharacter(c))
            return invalid(QStringLiteral("it may hold only letters, digits and _"));
    }
    if (name != name.toLower())
        return invalid(QStringLiteral("it must be in lower case"));
    return {};
}

QString TiNameOfFile(const QString &fileName)
{
    const QString stem = QFileInfo(fileName).fileName().section(u'.', 0, 0);
    QString name;
    for (const QChar c : stem) {
        if (name.size() == TiNameLimit)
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
