#pragma once

// What the converter reads through QtGui: the image files Qt's plugins
// know and the core does not read itself (GIF, WebP, TIFF, the bitmaps
// ReadPlainBitmap declines ...), and the frames of an animation. It lives
// in a module of its own, loaded the first time such a file needs it, so
// that TI pictures, PNG, JPEG and the plain bitmaps start and end without
// QtGui and its libraries.

#include "common/codecerror.h"
#include "common/result.h"
#include "picture/pictureoptions.h"
#include "picture/raster.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// A picture's pixels.
struct Picture
{
    Raster raster;

    QSize size() const { return {raster.width, raster.height}; }
    bool isNull() const { return raster.isNull(); }
};

// A picture as the rules left it for an output.
struct PreparedPicture
{
    Picture image;
    CodecStatus status;
    bool noBlack = false;
    bool colours = false;   // a CE picture's colours, kept
    PictureMade made{};     // how the rules made it
    // The size a picture too large was scaled down to, unasked (no --fit):
    // to be said. Invalid otherwise.
    QSize fittedTo{};
    // The middle of a picture larger than its kind's, kept pixel for
    // pixel (a TI-84 Evo picture made a CE one): to be said. Invalid otherwise.
    QSize centredOf{};
};

// What an image file's header says of it.
struct ImageHeader
{
    QString kind;     // "PNG image"; empty for no image Qt knows
    QSize size;       // invalid where the header does not say
    int frames = 1;   // the pictures of an animation
};

// The sizes an image input is read within: refused by its header past
// most (when valid); decoded no smaller than atLeast (when valid), which
// may be less than the whole where the decoder scales as it decodes
// (JPEG), so that a photograph far larger than its target is read in a
// fraction of the time and memory.
struct ImageBounds
{
    QSize most;
    QSize atLeast;
};

class ImageWork
{
public:
    virtual ~ImageWork() = default;

    // Any image Qt's readers decode, measured by its header first.
    // UnknownFileType for anything else.
    virtual Result<Picture> readImage(const QByteArray &bytes, ImageBounds bounds) const = 0;
    // What an image file is, as far as its header says: its kind, its
    // size and its frames, read without decoding a picture.
    virtual ImageHeader readHeader(const QByteArray &bytes) const = 0;
    // Frame index (from 0) of an animation as it is shown, each drawn over
    // those before; no larger than limit.
    virtual Result<Picture> readFrame(const QByteArray &bytes, QSize limit, int index) const = 0;
    // The formats Qt's readers take, in lower case.
    virtual QList<QByteArray> readableFormats() const = 0;
};

// The module, loaded on first use; null, with why in *why, when it
// cannot be.
const ImageWork *Imaging(QString *why = nullptr);

// The failure a picture meets when the module is not there.
CodecStatus ImagingMissing();
