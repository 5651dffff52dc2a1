#pragma once

// What a calculator's picture of each kind holds and where a picture goes
// in it: one rule for the converter and the viewer's import window, so
// that both make the same picture of the same settings.

#include "picture/pictureoptions.h"
#include "codec/tikinds.h"

// The target of a picture of the kind (nothing for an image file, which
// has no limit and no colours of its own). A picture of a size of its own
// is at most the kind's graph screen, fitted at its own size; one of the
// kinds of one size holds exactly its pixels, a smaller picture centred in
// a letterbox, as the calculator maker's software puts it.
CalculatorTarget CalculatorTargetOf(const TiKind *kind);

// The target scaled into a box of the caller's instead (--fit WxH): no
// letterbox, the kind's colours.
CalculatorTarget CalculatorTargetInBox(const CalculatorTarget &target, Size box);

// Whether the target's pictures can hold transparent pixels: the CE's
// colour picture, whose letterbox is transparent unless told otherwise.
inline bool HoldsTransparency(const CalculatorTarget &target)
{
    return target.colours == TargetColours::Palette;
}
