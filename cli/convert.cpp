#include "convert.h"

#include "bitmapfile.h"
#include "packedimage.h"
#include "ti92format.h"

#include <QFileInfo>

namespace {

constexpr OutputKindFacts Kinds[] = {
    {OutputKind::Ti92, "92i", TiModel::Ti92, nullptr},
    {OutputKind::Ti92Plus, "9xi", TiModel::Ti92Plus, nullptr},
    {OutputKind::V200, "v2i", TiModel::V200, nullptr},
    {OutputKind::Ti89, "89i", TiModel::Ti89, nullptr},
    {OutputKind::Bmp, "bmp", TiModel::Unknown, "bmp"},
    {OutputKind::Png, "png", TiModel::Unknown, "png"},
    {OutputKind::Pbm, "pbm", TiModel::Unknown, "pbm"},
};

const OutputKindFacts &factsOf(OutputKind kind)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (facts.kind == kind)
            return facts;
    }
    return Kinds[0];
}

const QSize Limit(Ti92::MaxWidth, Ti92::MaxHeight);
// With --fit any size is read and scaled down afterwards.
const QSize NoLimit(1 << 20, 1 << 20);

SourcePicture decodeTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    SourcePicture picture;
    picture.varName = var.name;
    const TiPictureFacts facts = CheckTiPicture(bytes, var);
    if (!facts.decodable) {
        picture.status = {CodecError::DamagedPicture, facts.problems.join(QStringLiteral("; "))};
        return picture;
    }
    PackedPicture decoded = DecodePackedTiPicture(bytes, var, facts);
    picture.status = decoded.status;
    picture.image = std::move(decoded.image);
    return picture;
}

} // namespace

std::span<const OutputKindFacts> OutputKinds()
{
    return Kinds;
}

QString OutputKindList()
{
    QStringList suffixes;
    for (const OutputKindFacts &facts : Kinds)
        suffixes << QLatin1String(facts.suffix);
    const QString last = suffixes.takeLast();
    return QStringLiteral("%1 or %2").arg(suffixes.join(QStringLiteral(", ")), last);
}

std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (suffix.compare(QLatin1String(facts.suffix), Qt::CaseInsensitive) == 0)
            return facts.kind;
    }
    return std::nullopt;
}

QString SuffixOf(OutputKind kind)
{
    return QLatin1String(factsOf(kind).suffix);
}

OutputKind PictureKindOf(TiModel model)
{
    for (const OutputKindFacts &facts : Kinds) {
        if (facts.model == model && model != TiModel::Unknown)
            return facts.kind;
    }
    return OutputKind::Ti92;
}

Source::Source(const QByteArray &bytes, const QString &fileName, const ConvertOptions &options)
{
    if (TiModelOfSignature(bytes) == TiModel::Unknown) {
        const BitmapResult read = ReadImageData(bytes, options.fit ? NoLimit : Limit);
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

PreparedPicture PreparePicture(const QImage &image, const ConvertOptions &options)
{
    if (image.isNull())
        return {{}, {CodecError::EmptyPicture, {}}};
    const bool tooLarge = Ti92::isTooLarge(image.width(), image.height());
    if (tooLarge && !options.fit)
        return {{}, {CodecError::TooLarge, QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())}};
    if (!tooLarge && AlreadyBlackAndWhite(image, options.blackWhite))
        return {image, {}};
    QImage picture = OnWhite(image);
    if (tooLarge)
        picture = FitWithin(picture, Limit);
    return {ToBlackAndWhite(picture, options.blackWhite), {}};
}

EncodedPicture EncodePicture(const QImage &blackWhite, OutputKind kind, const QString &path,
                             const ConvertOptions &options)
{
    const OutputKindFacts &facts = factsOf(kind);
    if (kind == OutputKind::Bmp) {
        const EncodedImage encoded = EncodeBlackWhiteBitmap(blackWhite);
        return {encoded.status, encoded.bytes};
    }
    if (facts.format) {
        const EncodedImage encoded = EncodeImageData(MonoBlackOnWhite(blackWhite), facts.format);
        return {encoded.status, encoded.bytes};
    }
    const QString varName = options.varName.isEmpty() ? QFileInfo(path).baseName() : options.varName;
    const Ti92EncodeResult encoded = EncodePackedTi92File(blackWhite, varName, options.folder,
                                                          options.comment, facts.model);
    return {encoded.status, encoded.bytes};
}
