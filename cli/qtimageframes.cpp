#include "cli/qtimageframes.h"

#include "picture/imagedamage.h"
#include "canvas/qtbridge.h"
#include "cli/quietstderr.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <optional>

namespace {

bool beyond(QSize size, QSize limit)
{
    return size.width() > limit.width() || size.height() > limit.height();
}

} // namespace

ImageHeader ReadImageHeader(const QByteArray &bytes)
{
    // Qt's own bitmap reader has nothing to say on stderr; other formats'
    // libraries may.
    std::optional<QuietStderr> quiet;
    if (!bytes.startsWith("BM"))
        quiet.emplace();
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    ImageHeader header;
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return header;
    header.kind = format.toUpper().toStdString() + " image";
    QSize size = reader.size();
    // A bitmap stored top down reports a negative height.
    if (size.height() < 0)
        size.setHeight(-size.height());
    if (size.isValid())
        header.size = CoreSize(size);
    header.frames = std::max(1, reader.imageCount());
    return header;
}

Result<QImage> ReadImageFrame(const QByteArray &bytes, QSize limit, int index)
{
    const QuietStderr quiet;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return CodecStatus{CodecError::UnknownFileType, {}};
    if (const QSize size = reader.size(); size.isValid() && beyond(size, limit))
        return CodecStatus{CodecError::TooLarge, SizeDetail(size.width(), size.height())};
    if (const CodecStatus damage = ImageDamage(CoreBytes(bytes)); !damage.ok())
        return damage;
    // Each frame is read over the ones before it, as the animation shows it.
    QImage image;
    for (int i = 0; i <= index; ++i) {
        image = reader.read();
        if (image.isNull()) {
            return CodecStatus{CodecError::CannotDecode,
                               "frame " + std::to_string(i + 1) + ": " + CoreText(reader.errorString())};
        }
    }
    if (beyond(image.size(), limit))
        return CodecStatus{CodecError::TooLarge, SizeDetail(image.width(), image.height())};
    return image;
}
