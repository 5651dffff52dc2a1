#pragma once

// The image module's answers about an image file as a whole: its header
// and the frames of an animation.

#include "cli/imaging.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

ImageHeader ReadImageHeader(const QByteArray &bytes);
// Frame index (from 0), as it is shown; TooLarge past limit.
Result<QImage> ReadImageFrame(const QByteArray &bytes, QSize limit, int index);
