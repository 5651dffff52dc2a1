/*
 * Works out what a picture has to fit for a calculator: the box in pixels, whether its size is
 * fixed, and which colours it may use.
 */
#include "canvas/picturetarget.h"

#include "canvas/qtbridge.h"

CalculatorTarget CalculatorTargetOf(TiModel model, TiPictureKind kind)
{
    CalculatorTarget target;
    if (model == TiModel::Unknown)
        return target;
    // With no kind chosen the graph screen is just a box: fixedSize and colours keep their
    // defaults.
    if (kind == TiPictureKind::None) {
        target.box = QtSize(TiModelFactsOf(model).graphScreen);
        return target;
    }
    target.box = QtSize(TiPictureKindFactsOf(kind).size);
    target.fixedSize = true;
    target.colours = kind == TiPictureKind::Colour  ? TargetColours::Palette
                     : kind == TiPictureKind::Image ? TargetColours::FullColour
                                                    : TargetColours::BlackWhite;
    return target;
}

CalculatorTarget CalculatorTargetInBox(const CalculatorTarget &target, QSize box)
{
    return {box, false, target.colours};
}
