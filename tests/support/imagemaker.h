#pragma once

// The picture rules on QImages, as the tests draw their sources and look
// at the results: the core's PictureMaker, its rasters seen as the viewer
// shows them (canvas/rasterimage.h).

#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "picture/calculatorpicture.h"

#include <QImage>
#include <QSize>

#include <optional>

struct ImageTarget
{
    std::optional<QSize> box;
    bool fixedSize = false;
    TargetColours colours = TargetColours::BlackWhite;
};

struct ImagePicture : PictureMade
{
    QImage image;   // RGB32 black and white, Indexed8 in the CE's colours, ARGB32
};

class ImageMaker
{
public:
    explicit ImageMaker(const QImage &source) : m_maker(RasterOfImage(source)) {}

    const PictureLook &look() const { return m_maker.look(); }

    ImagePicture make(const ImageTarget &target, const PictureOptions &options) const
    {
        CalculatorTarget calculator{std::nullopt, target.fixedSize, target.colours};
        if (target.box)
            calculator.box = CoreSize(*target.box);
        const CalculatorPicture made = m_maker.make(calculator, options);
        ImagePicture picture;
        static_cast<PictureMade &>(picture) = made;
        picture.image = ImageOfRaster(made.image);
        return picture;
    }

private:
    PictureMaker m_maker;
};
