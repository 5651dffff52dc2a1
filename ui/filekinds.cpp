#include "ui/filekinds.h"

#include "canvas/qtbridge.h"
#include "codec/ti92format.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace {

QString lastThree(const QString &path)
{
    return QFileInfo(path).fileName().right(3).toUpper();
}

TiModel modelOfLastThree(const QString &lastThree)
{
    for (const TiModelFacts &model : TiModels()) {
        if (lastThree == QString::fromLatin1(model.pictureSuffix).toUpper())
            return model.model;
    }
    return TiModel::Unknown;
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

QString tiPattern(const TiModelFacts &model)
{
    return QStringLiteral("*.") + QString::fromLatin1(model.pictureSuffix).toUpper();
}

// The Z80 models' picture and image files, as the viewer reads them.
QStringList z80Suffixes()
{
    QStringList suffixes;
    for (const TiModelFacts &model : TiFamilyModels()) {
        if (model.layout != TiLayout::Z80)
            continue;
        suffixes << QString::fromLatin1(model.pictureSuffix).toUpper();
        if (model.imageSuffix)
            suffixes << QString::fromLatin1(model.imageSuffix).toUpper();
    }
    return suffixes;
}

QString namesAndLast(QStringList names)
{
    const QString last = names.takeLast();
    return names.isEmpty() ? last : QStringLiteral("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

} // namespace

FileKindOf ReadKindOf(const QString &path)
{
    const QString kind = lastThree(path);
    if (kind == u"BMP")
        return {FileKind::Bitmap, TiModel::Unknown};
    if (const TiModel model = modelOfLastThree(kind); model != TiModel::Unknown)
        return {FileKind::TiPicture, model};
    if (z80Suffixes().contains(kind))
        return {FileKind::Z80Picture, TiModelOfSuffix(CoreText(kind)), TiPictureKindOfSuffix(CoreText(kind))};
    if (IsTiGroupName(CoreText(path)))
        return {FileKind::TiGroup, TiModelOfSuffix(CoreText(QFileInfo(path).suffix()))};
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix))
        return {FileKind::Image, TiModel::Unknown};
    return {};
}

FileKindOf WriteKindOf(const QString &path)
{
    const QString kind = lastThree(path);
    if (kind == u"PNG")
        return {FileKind::Image};
    const FileKindOf read = ReadKindOf(path);
    if (read.kind == FileKind::Bitmap || read.kind == FileKind::TiPicture || read.kind == FileKind::Z80Picture)
        return read;
    return {};
}

QSize WriteLimit(const FileKindOf &kind)
{
    if (kind.kind == FileKind::Image)
        return {};
    if (kind.kind == FileKind::Z80Picture)
        return QtSize(TiPictureKindFactsOf(kind.picture).size);
    return {Ti92::MaxWidth, Ti92::MaxHeight};
}

QList<FileFilter> LoadFilter()
{
    // The first entry stays the one the Load command has always offered.
    QList<FileFilter> filter{{QStringLiteral("92I and BMP pictures"), {QStringLiteral("*.92I"), QStringLiteral("*.BMP")}}};
    QStringList names;
    QStringList patterns;
    for (const TiModelFacts &model : TiModels()) {
        if (model.model == TiModel::Ti92)
            continue;
        names << QLatin1String(model.name);
        patterns << tiPattern(model);
    }
    QStringList z80Names;
    for (const TiModelFacts &model : TiFamilyModels()) {
        if (model.layout == TiLayout::Z80)
            z80Names << QLatin1String(model.name);
    }
    QStringList z80Patterns;
    for (const QString &suffix : z80Suffixes())
        z80Patterns << QStringLiteral("*.") + suffix;
    QStringList groupPatterns;
    for (const TiModelFacts &model : TiFamilyModels()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(model.groupSuffix).toUpper();
        if (!groupPatterns.contains(pattern))
            groupPatterns << pattern;
    }
    const QStringList images = imagePatterns();
    filter << FileFilter{QStringLiteral("All pictures"), QStringList{QStringLiteral("*.92I")} + patterns + z80Patterns
                                                             + groupPatterns + QStringList{QStringLiteral("*.BMP")} + images}
           << FileFilter{namesAndLast(names) + QStringLiteral(" pictures"), patterns}
           << FileFilter{namesAndLast(z80Names) + QStringLiteral(" pictures"), z80Patterns}
           << FileFilter{QStringLiteral("Group files"), groupPatterns}
           << FileFilter{QStringLiteral("Images"), images}
           << FileFilter{QStringLiteral("All files"), {QStringLiteral("*")}};
    return filter;
}

QList<FileFilter> SaveFilter()
{
    // The TI-92's own first and bitmaps second, as they have always been.
    QList<FileFilter> filter{{QStringLiteral("TI-92 pictures"), {QStringLiteral("*.92I")}},
                             {QStringLiteral("Bitmap pictures"), {QStringLiteral("*.BMP")}}};
    for (const TiModelFacts &model : TiFamilyModels()) {
        if (model.model != TiModel::Ti92)
            filter << FileFilter{QLatin1String(model.name) + QStringLiteral(" pictures"), {tiPattern(model)}};
        if (model.imageSuffix)
            filter << FileFilter{QLatin1String(model.name) + QStringLiteral(" images"),
                                 {QStringLiteral("*.") + QString::fromLatin1(model.imageSuffix).toUpper()}};
    }
    filter << FileFilter{QStringLiteral("PNG pictures"), {QStringLiteral("*.PNG")}};
    return filter;
}
