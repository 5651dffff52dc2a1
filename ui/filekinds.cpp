#include "ui/filekinds.h"

#include "canvas/qtbridge.h"
#include "codec/ti92format.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace {

QString upper(std::string_view id)
{
    return QString::fromLatin1(id.data(), qsizetype(id.size())).toUpper();
}

QString patternOf(const TiKind &kind)
{
    return QStringLiteral("*.") + upper(kind.id);
}

// The kind a name ends in: its suffix, or a 68k picture's by the last
// three characters, as the viewer has always taken them.
const TiKind *tiKindOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (const TiKind *kind = TiKindOfSuffix(CoreText(QFileInfo(path).suffix())))
        return kind;
    const TiKind *kind = TiKindOfSuffix(CoreText(name.right(3)));
    return kind && kind->layout == TiPictureLayout::Packed68k ? kind : nullptr;
}

// The patterns of every image kind Qt reads here, bitmaps aside.
QStringList imagePatterns()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toUpper();
        if (suffix != u"BMP")
            patterns << QStringLiteral("*.") + suffix;
    }
    return patterns;
}

QString modelName(TiModel model)
{
    return QtText(std::string(TiModelRowOf(model).name));
}

QString namesAndLast(QStringList names)
{
    const QString last = names.takeLast();
    return names.isEmpty() ? last : QStringLiteral("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

} // namespace

FileKindOf ReadKindOf(const QString &path)
{
    if (QFileInfo(path).fileName().right(3).toUpper() == u"BMP")
        return {FileKind::Bitmap, nullptr};
    if (const TiKind *kind = tiKindOf(path)) {
        if (kind->role == TiRole::Group)
            return {FileKind::TiGroup, kind};
        return {kind->layout == TiPictureLayout::Packed68k ? FileKind::TiPicture : FileKind::FixedPicture, kind};
    }
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix))
        return {FileKind::Image, nullptr};
    return {};
}

FileKindOf WriteKindOf(const QString &path)
{
    if (QFileInfo(path).fileName().right(3).toUpper() == u"PNG")
        return {FileKind::Image};
    const FileKindOf read = ReadKindOf(path);
    if (read.kind == FileKind::Bitmap || ((read.kind == FileKind::TiPicture || read.kind == FileKind::FixedPicture)
                                          && read.ti->writes))
        return read;
    return {};
}

QSize WriteLimit(const FileKindOf &kind)
{
    if (kind.kind == FileKind::Image)
        return {};
    if (kind.kind == FileKind::FixedPicture)
        return QtSize(StoredSize(*kind.ti));
    return {Ti92::MaxWidth, Ti92::MaxHeight};
}

QList<FileFilter> LoadFilter()
{
    // The first entry stays the one the Load command has always offered.
    const TiKind &first = TiKinds[0];
    QList<FileFilter> filter{{QStringLiteral("%1 and BMP pictures").arg(upper(first.id)), {patternOf(first), QStringLiteral("*.BMP")}}};
    QStringList names;
    QStringList patterns;
    QStringList fixedNames;
    QStringList fixedPatterns;
    QStringList groupPatterns;
    for (const TiKind &kind : TiKinds) {
        const QString name = modelName(kind.model);
        if (kind.role == TiRole::Group) {
            groupPatterns << patternOf(kind);
        } else if (kind.layout == TiPictureLayout::Packed68k) {
            if (&kind == &first)
                continue;
            if (!names.contains(name))
                names << name;
            patterns << patternOf(kind);
        } else {
            if (!fixedNames.contains(name))
                fixedNames << name;
            fixedPatterns << patternOf(kind);
        }
    }
    const QStringList images = imagePatterns();
    filter << FileFilter{QStringLiteral("All pictures"), QStringList{patternOf(first)} + patterns + fixedPatterns
                                                             + groupPatterns + QStringList{QStringLiteral("*.BMP")} + images}
           << FileFilter{namesAndLast(names) + QStringLiteral(" pictures"), patterns}
           << FileFilter{namesAndLast(fixedNames) + QStringLiteral(" pictures"), fixedPatterns}
           << FileFilter{QStringLiteral("Group files"), groupPatterns}
           << FileFilter{QStringLiteral("Images"), images}
           << FileFilter{QStringLiteral("All files"), {QStringLiteral("*")}};
    return filter;
}

QList<FileFilter> SaveFilter()
{
    // The TI-92's own first and bitmaps second, as they have always been.
    const TiKind &first = TiKinds[0];
    QList<FileFilter> filter{{modelName(first.model) + QStringLiteral(" pictures"), {patternOf(first)}},
                             {QStringLiteral("Bitmap pictures"), {QStringLiteral("*.BMP")}}};
    for (const TiKind &kind : TiKinds) {
        if (&kind == &first || kind.role == TiRole::Group || !kind.writes)
            continue;
        filter << FileFilter{modelName(kind.model) + (kind.role == TiRole::Image ? QStringLiteral(" images") : QStringLiteral(" pictures")),
                             {patternOf(kind)}};
    }
    filter << FileFilter{QStringLiteral("PNG pictures"), {QStringLiteral("*.PNG")}};
    return filter;
}
