#pragma once

// What the converter does with images through QtGui: reading the image
// files Qt's plugins know, the picture rules, the CE's colours, and
// writing what its own writers do not. It lives in a module of its own,
// loaded the first time a picture needs it, so that a TI picture going
// into a bitmap, PBM, PNG or another TI file starts and ends without
// QtGui and its libraries.

#include "canvas/pictureoptions.h"
#include "canvas/raster.h"
#include "codec/tifile.h"
#include "common/codecerror.h"
#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

struct OutputKind;
struct VariableNames;

// An image the module made and keeps in its own form; the converter only
// hands it back.
class HeldImage
{
public:
    virtual ~HeldImage() = default;
    virtual QSize size() const = 0;
};

// A picture's pixels: a raster of the converter's own, or an image the
// module holds.
struct Picture
{
    Raster raster;
    std::shared_ptr<const HeldImage> held;

    QSize size() const { return held ? held->size() : raster.size(); }
    bool isNull() const { return size().isEmpty(); }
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
    // A TI-84 Plus CE picture or image variable of a file.
    virtual Result<Picture> decodeTiPicture(const QByteArray &bytes, const TiVariable &var) const = 0;
    // Whether every pixel is opaque pure black or white, in a form that
    // holds only those two.
    virtual bool onlyBlackAndWhite(const Picture &picture) const = 0;
    // The rules' picture for the target (OutOfMemory when none came out).
    virtual PreparedPicture make(const Picture &picture, const CalculatorTarget &target,
                                 const PictureOptions &rules) const = 0;
    // Every pixel an N x N square.
    virtual Picture scaled(const Picture &picture, int factor) const = 0;
    // The part of the picture in area, pixel for pixel.
    virtual Picture cropped(const Picture &picture, QRect area) const = 0;
    // The whole output file of a prepared picture (not a group).
    virtual Result<QByteArray> encode(const PreparedPicture &prepared, OutputKind kind,
                                      const VariableNames &names) const = 0;
    // A PNG of the picture fitted into size x size, smoothly where it shrinks.
    virtual Result<QByteArray> thumbnail(const Picture &picture, int size) const = 0;
    // What an image file is, as far as its header says: its kind, its
    // size and its frames, read without decoding a picture.
    virtual ImageHeader readHeader(const QByteArray &bytes) const = 0;
    // Frame index (from 0) of an animation as it is shown, each drawn over
    // those before; no larger than limit.
    virtual Result<Picture> readFrame(const QByteArray &bytes, QSize limit, int index) const = 0;
    // What a picture's pixels hold, as ColoursOf (inspect.h) says it.
    virtual QString coloursOf(const Picture &picture) const = 0;
    // The formats Qt's readers take, in lower case.
    virtual QList<QByteArray> readableFormats() const = 0;
};

// The module, loaded on first use; null, with why in *why, when it
// cannot be.
const ImageWork *Imaging(QString *why = nullptr);

// The failure a picture meets when the module is not there.
CodecStatus ImagingMissing();
