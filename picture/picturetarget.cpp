#include "picture/picturetarget.h"

CalculatorTarget CalculatorTargetOf(TiModel model, TiPictureKind kind)
{
    CalculatorTarget target;
    if (model == TiModel::Unknown)
        return target;
    if (kind == TiPictureKind::None) {
        target.box = TiModelFactsOf(model).graphScreen;
        return target;
    }
    target.box = TiPictureKindFactsOf(kind).size;
    target.fixedSize = true;
    target.colours = kind == TiPictureKind::Colour  ? TargetColours::Palette
                     : kind == TiPictureKind::Image ? TargetColours::FullColour
                                                    : TargetColours::BlackWhite;
    return target;
}

CalculatorTarget CalculatorTargetInBox(const CalculatorTarget &target, Size box)
{
    return {box, false, target.colours};
}
