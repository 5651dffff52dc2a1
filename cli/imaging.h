#pragma once

// What the converter reads through QtGui: the image files Qt's plugins
// know and the core does not read itself (GIF, WebP, TIFF, the bitmaps
// ReadPlainBitmap declines ...), and the frames of an animation. It lives
// in a module of its own, loaded the first time such a file needs it, so
// that TI pictures, PNG, JPEG and the plain bitmaps start and end without
// QtGui and its libraries.

#include "common/bytes.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "common/size.h"
#include "picture/pictureoptions.h"
#include "picture/raster.h"

#include <optional>
#include <string>

// A picture's pixels.
struct Picture
{
    Raster raster;

    Size size() const { return {raster.width, raster.height}; }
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
    // to be said. Nothing otherwise.
    std::optional<Size> fittedTo{};
    // The middle of a picture larger than its kind's, kept pixel for
    // pixel (a TI-84 Evo picture made a CE one): to be said. Nothing otherwise.
    std::optional<Size> centredOf{};
};

// What an image file's header says of it.
struct ImageHeader
{
    std::string kind;           // "PNG image"; empty for no image Qt knows
    std::optional<Size> size;   // nothing where the header does not say
    int frames = 1;   // the pictures of an animation
};

// The sizes an image input is read within: refused by its header past
// most (when given); decoded no smaller than atLeast (when given), which
// may be less than the whole where the decoder scales as it decodes
// (JPEG), so that a photograph far larger than its target is read in a
// fraction of the time and memory.
struct ImageBounds
{
    std::optional<Size> most;
    std::optional<Size> atLeast;
};

class Imaging
{
public:
    virtual ~Imaging() = default;

    // Any image Qt's readers decode, measured by its header first.
    // UnknownFileType for anything else.
    virtual Result<Picture> readImage(ByteView bytes, ImageBounds bounds) const = 0;
    // What an image file is, as far as its header says: its kind, its
    // size and its frames, read without decoding a picture.
    virtual ImageHeader readHeader(ByteView bytes) const = 0;
    // Frame index (from 0) of an animation as it is shown, each drawn over
    // those before; no larger than limit.
    virtual Result<Picture> readFrame(ByteView bytes, Size limit, int index) const = 0;
};

// The module, loaded on first use; null, with why in *why, when it
// cannot be.
const Imaging *ImagingModule(std::string *why = nullptr);

// The failure a picture meets when the module is not there.
CodecStatus ImagingMissing();
