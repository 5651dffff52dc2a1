#include "convert.h"

#include "bitmapfile.h"
#include "imagesurface.h"
#include "quietstderr.h"
#include "ti92format.h"
#include "ti92reader.h"
#include "ti92writer.h"

#include <QFileInfo>

namespace {

constexpr OutputKindFacts Kinds[] = {
    {OutputKind::Ti92, TiModel::Ti92, false, nullptr},
    {OutputKind::Ti92Plus, TiModel::Ti92Plus, false, nullptr},
    {OutputKind::V200, TiModel::V200, false, nullptr},
    {OutputKind::Ti89, TiModel::Ti89, false, nullptr},
    {OutputKind::Ti92Group, TiModel::Ti92, true, nullptr},
    {OutputKind::Ti92PlusGroup, TiModel::Ti92Plus, true, nullptr},
    {OutputKind::V200Group, TiModel::V200, true, nullptr},
    {OutputKind::Ti89Group, TiModel::Ti89, true, nullptr},
    {OutputKind::Bmp, TiModel::Unknown, false, "bmp"},
    {OutputKind::Png, TiModel::Unknown, false, "png"},
    {OutputKind::Pbm, TiModel::Unknown, false, "pbm"},
};

SourcePicture decodeTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    SourcePicture picture;
    picture.varName = var.name;
    picture.folder = var.folder;
    const TiPictureFacts facts = CheckTiPicture(bytes, var);
    if (!facts.decodable) {
        picture.status = {CodecError::DamagedPicture, facts.problems.join(QStringLiteral("; "))};
        return picture;
    }
    ImageSurface surface;
    const Ti92LoadResult loaded = DrawTiPicture(surface, bytes, var, facts);
    if (!loaded.ok())
        picture.status = loaded.status;
    else
        picture.image = surface.image();
    return picture;
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(QString::number(size.width()), QString::number(size.height()));
}

} // namespace

std::span<const OutputKindFacts> OutputKinds()
{
    return Kinds;
}

const OutputKindFacts &FactsOf(OutputKind kind)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (facts.kind == kind)
            return facts;
    }
    return Kinds[0];
}

QString SuffixOf(OutputKind kind)
{
    const OutputKindFacts &facts = FactsOf(kind);
    if (facts.format)
        return QLatin1String(facts.format);
    const TiModelFacts &model = TiModelFactsOf(facts.model);
    return QLatin1String(facts.group ? model.groupSuffix : model.pictureSuffix);
}

QString OutputKindList()
{
    QStringList suffixes;
    for (const OutputKindFacts &facts : Kinds)
        suffixes << SuffixOf(facts.kind);
    const QString last = suffixes.takeLast();
    return QStringLiteral("%1 or %2").arg(suffixes.join(QStringLiteral(", ")), last);
}

std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (suffix.compare(SuffixOf(facts.kind), Qt::CaseInsensitive) == 0)
            return facts.kind;
    }
    return std::nullopt;
}

OutputKind PictureKindOf(TiModel model)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (facts.model == model && model != TiModel::Unknown && !facts.group)
            return facts.kind;
    }
    return OutputKind::Ti92;
}

QSize LimitFor(OutputKind kind, const ConvertOptions &options)
{
    if (options.fit == ConvertOptions::Fit::Box)
        return options.box;
    const OutputKindFacts &facts = FactsOf(kind);
    if (facts.model == TiModel::Unknown)
        return {};
    return TiModelFactsOf(facts.model).graphScreen;
}

Source::Source(const QByteArray &bytes, const QString &fileName, QSize readLimit)
{
    if (TiModelOfSignature(bytes) == TiModel::Unknown) {
        // No limit means as large as Qt's readers will go.
        const QSize limit = readLimit.isValid() ? readLimit : QSize(1 << 20, 1 << 20);
        const BitmapResult read = [&] {
            const QuietStderr quiet;
            return ReadImageData(bytes, limit);
        }();
        if (read.status.error == CodecError::UnknownFileType) {
            m_status = read.status;
            return;
        }
        m_image.image = read.image;
        m_image.status = read.status;
        return;
    }
    m_bytes = bytes;
    m_file = ParseTiFile(bytes, fileName);
    m_model = TiModelOfFile(bytes, fileName);
    for (TiVariable var : std::as_const(m_file.variables)) {
        // A single file named as a picture is one, as the viewer takes it.
        if (!m_file.group && IsTiPictureName(fileName))
            var.type = Ti92::PictureType;
        if (var.type == Ti92::PictureType)
            m_pictures.append(var);
        else if (!m_file.group)
            m_status = {CodecError::NotAPicture, TiTypeName(var.type)};
    }
    if (m_file.group && m_pictures.isEmpty()) {
        m_status = m_file.problems.isEmpty() ? CodecStatus{CodecError::NoPictures, {}}
                                             : CodecStatus{CodecError::DamagedGroup, m_file.problems.join(QStringLiteral("; "))};
    }
}

qsizetype Source::pictureCount() const
{
    if (!m_status.ok())
        return 0;
    return m_model == TiModel::Unknown ? 1 : m_pictures.size();
}

QString Source::pictureName(qsizetype index) const
{
    return m_model == TiModel::Unknown ? QString() : m_pictures.at(index).name;
}

SourcePicture Source::picture(qsizetype index) const
{
    return m_model == TiModel::Unknown ? m_image : decodeTiPicture(m_bytes, m_pictures.at(index));
}

PreparedPicture PreparePicture(const QImage &image, OutputKind kind, const ConvertOptions &options)
{
    if (image.isNull())
        return {{}, {CodecError::EmptyPicture, {}}};
    const QImage onWhite = OnWhite(image);
    const QSize limit = LimitFor(kind, options);
    const bool fits = !limit.isValid() || (onWhite.width() <= limit.width() && onWhite.height() <= limit.height());
    if (!fits && options.fit == ConvertOptions::Fit::None)
        return {{}, {CodecError::TooLarge, sizeText(onWhite.size())}};

    QImage result;
    if (IsBlackAndWhite(onWhite)) {
        // Every rule leaves a black and white picture as it is; scaled, its
        // lines stay black.
        result = fits ? onWhite : ShrinkKeepingBlack(onWhite, limit);
    } else if (options.blackWhite.rule == BlackWhiteRule::BlackOnly) {
        // Which pixels are black is decided first: smooth scaling would
        // turn thin black lines grey, and grey is not black.
        const QImage blackWhite = ToBlackAndWhite(onWhite, options.blackWhite);
        result = fits ? blackWhite : ShrinkKeepingBlack(blackWhite, limit);
    } else {
        result = ToBlackAndWhite(fits ? onWhite : FitWithin(onWhite, limit), options.blackWhite);
    }
    return {result, {}, !HasBlack(result) && HasDarkContent(onWhite)};
}

EncodedPicture EncodePicture(const QImage &blackWhite, OutputKind kind, const VariableNames &names)
{
    const OutputKindFacts &facts = FactsOf(kind);
    if (kind == OutputKind::Bmp) {
        const EncodedImage encoded = EncodeImageFile(blackWhite.convertToFormat(QImage::Format_RGB888), "bmp");
        return {encoded.status, encoded.bytes};
    }
    if (facts.format) {
        const EncodedImage encoded =
            EncodeImageFile(blackWhite.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), facts.format);
        return {encoded.status, encoded.bytes};
    }
    const ImageSurface surface(blackWhite);
    NoProgress progress;
    const Ti92EncodeResult encoded = EncodeTi92Picture(surface, progress, names.name, names.folder,
                                                       names.comment, facts.model);
    return {encoded.status, encoded.bytes};
}
