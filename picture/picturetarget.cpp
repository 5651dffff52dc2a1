/*
 * Turns the traits of a calculator's kind into the limits a picture is made for: colours, box and
 * whether the size is fixed; a null kind keeps the defaults.
 */
#include "picture/picturetarget.h"

CalculatorTarget CalculatorTargetOf(const TiKind *kind)
{
    CalculatorTarget target;
    if (!kind)
        return target;
    switch (ColoursOf(*kind)) {
    case TiColours::BlackWhite: target.colours = TargetColours::BlackWhite; break;
    case TiColours::Palette: target.colours = TargetColours::Palette; break;
    case TiColours::Rgb565:
    case TiColours::OwnPalette: target.colours = TargetColours::FullColour; break;
    }
    // Both branches set a box, but only the second marks it fixed.
    if (!FixedSize(*kind)) {
        target.box = kind->shown;
        return target;
    }
    target.box = StoredSize(*kind);
    target.fixedSize = true;
    return target;
}

CalculatorTarget CalculatorTargetInBox(const CalculatorTarget &target, Size box)
{
    return {box, false, target.colours};
}
