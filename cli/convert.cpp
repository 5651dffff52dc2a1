#include "convert.h"

#include "bitmapfile.h"
#include "picturecanvas.h"
#include "ti92format.h"
#include "ti92reader.h"
#include "ti92writer.h"
#include "wholefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

struct KindName
{
    OutputKind kind;
    const char *suffix;
};
constexpr KindName KindNames[] = {
    {OutputKind::Ti92, "92i"}, {OutputKind::Ti92Plus, "9xi"}, {OutputKind::V200, "v2i"},
    {OutputKind::Ti89, "89i"}, {OutputKind::Bmp, "bmp"},      {OutputKind::Png, "png"},
    {OutputKind::Pbm, "pbm"},
};

const QSize Limit(Ti92::MaxWidth, Ti92::MaxHeight);
// With --fit any size is read and scaled down afterwards.
const QSize NoLimit(1 << 20, 1 << 20);

QString tooLarge(QSize size)
{
    return QStringLiteral("This picture is too large (%1 x %2).").arg(size.width()).arg(size.height());
}

// The Voyage 200 is written with the TI-92 Plus signature, as the link software does.
const char *signatureOf(OutputKind kind)
{
    switch (kind) {
    case OutputKind::Ti92Plus:
    case OutputKind::V200:
        return "**TI92P*";
    case OutputKind::Ti89:
        return "**TI89**";
    default:
        return Ti92::Signature;
    }
}

SourcePicture decodeTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    SourcePicture picture;
    picture.varName = var.name;
    const TiPictureFacts facts = CheckTiPicture(bytes, var);
    if (!facts.decodable) {
        picture.error = QStringLiteral("The picture cannot be read: %1.").arg(facts.problems.join(QStringLiteral("; ")));
        return picture;
    }
    QByteArray standalone = StandaloneTiPicture(bytes, var);
    QBuffer buffer(&standalone);
    buffer.open(QIODevice::ReadOnly);
    PictureCanvas canvas;
    const Ti92LoadResult loaded = LoadTi92Picture(canvas, buffer);
    if (!loaded.ok())
        picture.error = CodecErrorText(loaded.status);
    else
        picture.image = canvas.image();
    return picture;
}

SourcePicture readImage(const QByteArray &bytes, bool fit, QString &error)
{
    SourcePicture picture;
    if (bytes.startsWith("BM")) {
        // The bitmap reader also catches pixel data cut short.
        const BitmapResult bitmap = ReadBitmapData(bytes, fit ? NoLimit : Limit);
        if (bitmap.error == BitmapError::TooLarge)
            picture.error = tooLarge(bitmap.size);
        else if (!bitmap.ok())
            picture.error = BitmapErrorText(bitmap);
        picture.image = bitmap.image;
        return picture;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        error = QStringLiteral("The filetype of this file is unknown.");
        return picture;
    }
    const QSize size = reader.size();
    if (!fit && size.isValid() && (size.width() > Limit.width() || size.height() > Limit.height())) {
        picture.error = tooLarge(size);
    } else {
        picture.image = reader.read();
        if (picture.image.isNull())
            picture.error = QStringLiteral("The image cannot be read (%1).").arg(reader.errorString());
    }
    return picture;
}

QString writeBytes(const QByteArray &bytes, const QString &path)
{
    const CodecStatus written = WriteWholeFile(path, bytes);
    return written.ok() ? QString() : CodecErrorText(written);
}

// Encoded in memory first, so that the file is replaced only by a whole image.
QString writeImage(const QImage &image, const char *format, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return QStringLiteral("The file cannot be written (%1).").arg(writer.errorString());
    return writeBytes(bytes, path);
}

} // namespace

std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix)
{
    for (const KindName &entry : KindNames) {
        if (suffix.compare(QLatin1String(entry.suffix), Qt::CaseInsensitive) == 0)
            return entry.kind;
    }
    return std::nullopt;
}

QString SuffixOf(OutputKind kind)
{
    for (const KindName &entry : KindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.suffix);
    }
    return {};
}

OutputKind PictureKindOf(TiModel model, const QString &inputPath)
{
    switch (model) {
    case TiModel::Ti92Plus:
        // The TI-92 Plus and the Voyage 200 share a signature; the name tells them apart.
        return QFileInfo(inputPath).suffix().startsWith(QLatin1String("v2"), Qt::CaseInsensitive)
                   ? OutputKind::V200 : OutputKind::Ti92Plus;
    case TiModel::V200:
        return OutputKind::V200;
    case TiModel::Ti89:
        return OutputKind::Ti89;
    default:
        return OutputKind::Ti92;
    }
}

Source::Source(const QByteArray &bytes, const ConvertOptions &options)
{
    if (TiModelOfSignature(bytes) == TiModel::Unknown) {
        m_image = readImage(bytes, options.fit, m_error);
        return;
    }
    m_bytes = bytes;
    m_file = ParseTiFile(bytes);
    for (const TiVariable &var : std::as_const(m_file.variables)) {
        if (var.type == TiPictureType)
            m_pictures.append(var);
        else if (!m_file.group)
            m_error = QStringLiteral("The file holds %1, not a picture.").arg(TiTypeName(var.type));
    }
    if (m_file.group && m_pictures.isEmpty()) {
        m_error = m_file.problems.isEmpty() ? QStringLiteral("The group holds no pictures.")
                                            : QStringLiteral("The group cannot be read: %1.").arg(m_file.problems.join(QStringLiteral("; ")));
    }
}

qsizetype Source::pictureCount() const
{
    if (!m_error.isEmpty())
        return 0;
    return m_file.model == TiModel::Unknown ? 1 : m_pictures.size();
}

QString Source::pictureName(qsizetype index) const
{
    return m_file.model == TiModel::Unknown ? QString() : m_pictures.at(index).name;
}

SourcePicture Source::picture(qsizetype index) const
{
    return m_file.model == TiModel::Unknown ? m_image : decodeTiPicture(m_bytes, m_pictures.at(index));
}

PreparedPicture PreparePicture(const QImage &image, const ConvertOptions &options)
{
    if (image.isNull())
        return {{}, QStringLiteral("The picture is empty.")};
    QImage picture = OnWhite(image);
    if (Ti92::isTooLarge(picture.width(), picture.height())) {
        if (!options.fit)
            return {{}, tooLarge(picture.size())};
        picture = FitWithin(picture, Limit);
    }
    return {ToBlackAndWhite(picture, options.blackWhite), {}};
}

QString WritePicture(const QImage &blackWhite, OutputKind kind, const QString &path,
                     const ConvertOptions &options)
{
    switch (kind) {
    case OutputKind::Bmp: {
        const BitmapResult written = WriteBitmapFile(blackWhite, path);
        return written.ok() ? QString() : BitmapErrorText(written);
    }
    case OutputKind::Png:
        return writeImage(blackWhite.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "png", path);
    case OutputKind::Pbm:
        return writeImage(blackWhite.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "pbm", path);
    case OutputKind::Ti92:
    case OutputKind::Ti92Plus:
    case OutputKind::V200:
    case OutputKind::Ti89:
        break;
    }

    PictureCanvas canvas;
    if (!canvas.setBitmap(blackWhite))
        return CodecErrorText({CodecError::OutOfMemory, {}});
    NoProgress progress;
    const QString varName = options.varName.isEmpty() ? QFileInfo(path).baseName() : options.varName;
    Ti92EncodeResult encoded = EncodeTi92Picture(canvas, progress, varName, options.folder, options.comment);
    if (!encoded.status.ok())
        return CodecErrorText(encoded.status);
    // The checksum starts after the header, so the signature can change freely.
    encoded.bytes.replace(Ti92::SignatureOffset, Ti92::SignatureSize, signatureOf(kind), Ti92::SignatureSize);
    return writeBytes(encoded.bytes, path);
}
