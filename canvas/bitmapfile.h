#pragma once

#include "common/codecerror.h"
#include "common/result.h"

#include <QImage>
#include <QSize>
#include <QString>

// Windows bitmap (BMP) files, as the Load and Save commands use them, and
// the other image files: the core's readers for what they read (PNG,
// JPEG, the plain bitmaps: picture/imagefiles.h), Qt's for the rest (GIF,
// WebP, TIFF, the bitmaps the core's reader declines ...).

struct DecodedImage
{
    QImage image;   // only on success
    QSize size;     // the size the file declares, when it could be read
};

// A BMP file's bytes by Qt's reader, by their content alone (a PNG named
// .bmp is not a bitmap). A picture wider or taller than limit is refused
// before it is decoded.
Result<DecodedImage> ReadBitmapData(const QByteArray &data, QSize limit);

// Any image file the core or Qt reads, a bitmap included, recognised by
// its content and measured by its header before it is decoded. Anything
// else is CodecError::UnknownFileType. A JPEG is decoded at the smallest
// size no smaller than atLeast (when valid) that its decoder gives, which
// may be less than the whole picture.
Result<DecodedImage> ReadImageData(const QByteArray &data, QSize limit, QSize atLeast = QSize());

// An image file's bytes, encoded in memory, or why it could not be: the
// image in one of Qt's formats ("png", "pbm" ...).
Result<QByteArray> EncodeImageData(const QImage &image, const char *format);

// The opaque pure black pixels of a picture as a 1-bit BMP: one bit a
// pixel and a two-colour table, white then black. The converter's bitmaps,
// whose pictures are black and white.
Result<QByteArray> EncodeBlackWhiteBitmap(const QImage &image);

// Writes the image as a 24-bit BMP; an existing file is replaced only by a
// complete new one (a device such as /dev/null is written to in place).
CodecStatus WriteBitmapFile(const QImage &image, const QString &path);

// Writes the image in one of Qt's formats ("png", "pbm" ...), encoded in
// memory first so that a file is replaced only by a whole image.
CodecStatus WriteImageFile(const QImage &image, const char *format, const QString &path);

