#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Windows bitmap (BMP) files, as the Load and Save commands use them.

enum class BitmapError {
    None,
    CannotOpen,   // detail holds the system's reason
    NotABitmap,   // not a Windows bitmap this program can read
    Truncated,    // the pixel data ends before the picture does
    TooLarge,     // larger than the limit the caller gave; nothing was decoded
    CannotWrite,  // detail holds the reason
};

struct BitmapResult
{
    BitmapError error = BitmapError::None;
    QString detail;
    QImage image;   // only on success
    QSize size;     // the size the file declares, when it could be read

    bool ok() const { return error == BitmapError::None; }
};

// Reads a BMP file by its content alone (a PNG named .bmp is not a bitmap).
// A picture wider or taller than limit is refused before it is decoded.
BitmapResult ReadBitmapFile(const QString &path, QSize limit);

// The same for bytes already in memory (the fuzzers feed this).
BitmapResult ReadBitmapData(const QByteArray &data, QSize limit);

// Writes the image as a 24-bit BMP; an existing file is replaced only by a
// complete new one (a device such as /dev/null is written to in place).
BitmapResult WriteBitmapFile(const QImage &image, const QString &path);

QString BitmapErrorText(const BitmapResult &result);
