#pragma once

#include <QImage>

// corvane-convert thumbnail: a picture as file managers show it.
inline constexpr int MinThumbnailSize = 16;
inline constexpr int MaxThumbnailSize = 1024;
inline constexpr int DefaultThumbnailSize = 128;

// The picture enlarged by the largest whole number that keeps both sides
// within size, every pixel a square; a picture larger than size is
// scaled down to fit instead, keeping its shape.
QImage ThumbnailImage(const QImage &picture, int size);
