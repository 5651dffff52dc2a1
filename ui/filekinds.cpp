#include "ui/filekinds.h"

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
        return {FileKind::Z80Picture, TiModel::Unknown};
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix))
        return {FileKind::Image, TiModel::Unknown};
    return {};
}

FileKindOf WriteKindOf(const QString &path)
{
    const QString kind = lastThree(path);
    if (kind == u"BMP")
        return {FileKind::Bitmap, TiModel::Unknown};
    if (kind == u"PNG")
        return {FileKind::Image, TiModel::Unknown};
    if (const TiModel model = modelOfLastThree(kind); model != TiModel::Unknown)
        return {FileKind::TiPicture, model};
    return {};
}

QString LoadFilter()
{
    // The first entry stays the one the Load command has always offered.
    QStringList names;
    QStringList patterns;
    for (const TiModelFacts &model : TiModels()) {
        if (model.model == TiModel::Ti92)
            continue;
        names << QLatin1String(model.name);
        patterns << tiPattern(model);
    }
    QStringList z80Names;
    QStringList z80Patterns;
    for (const TiModelFacts &model : TiFamilyModels()) {
        if (model.layout == TiLayout::Z80)
            z80Names << QLatin1String(model.name);
    }
    for (const QString &suffix : z80Suffixes())
        z80Patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("92I and BMP pictures|*.92I; *.BMP|%1 pictures|%2|%3 pictures|%4|Images|%5|All files|*")
        .arg(namesAndLast(names), patterns.join(QStringLiteral("; ")), namesAndLast(z80Names),
             z80Patterns.join(QStringLiteral("; ")), imagePatterns().join(QStringLiteral("; ")));
}

QString SaveFilter()
{
    // The TI-92's own first and bitmaps second, as they have always been.
    QStringList entries{QStringLiteral("TI-92 pictures (*.92I)|*.92I"), QStringLiteral("Bitmap pictures (*.BMP)|*.BMP")};
    for (const TiModelFacts &model : TiModels()) {
        if (model.model != TiModel::Ti92)
            entries << QStringLiteral("%1 pictures (%2)|%2").arg(QLatin1String(model.name), tiPattern(model));
    }
    entries << QStringLiteral("PNG pictures (*.PNG)|*.PNG");
    return entries.join(u'|');
}
