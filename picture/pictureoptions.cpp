/*
 * Names the dither methods for display and turns a target and options into the arguments of
 * PlacePicture.
 */
#include "picture/pictureoptions.h"

const char *DitherMethodName(DitherMethod method)
{
    switch (method) {
    case DitherMethod::FloydSteinberg:
        return "Floyd-Steinberg";
    case DitherMethod::Atkinson:
        return "Atkinson";
    case DitherMethod::Ordered:
        return "ordered";
    case DitherMethod::BinarySearch:
        return "direct binary search";
    case DitherMethod::None:
        break;
    }
    return "none";
}

Placement PlaceFor(Size size, const CalculatorTarget &target, const PictureOptions &options)
{
    // Without a box the picture's own size stands in, and fixedSize then has no effect below.
    const Size box = target.box.value_or(size);
    return PlacePicture(size.width, size.height, box.width, box.height, options.scaled, options.shape,
                        target.fixedSize && target.box);
}
