#pragma once

// How small a photograph may be decoded for a picture of a given size. A
// JPEG decoder scales as it decodes, by M/8 for M from 1 to 8 (libjpeg's
// scale_num over scale_denom), at a fraction of the time and memory of
// the whole picture; the picture rules then make the target's size from
// what it gives.

struct DecodeSize
{
    int width = 0;
    int height = 0;
    int eighths = 8;   // M: the decoded size is the whole one times M/8, rounded up
};

// The smallest decode size at least the target's: the fewest eighths for
// which both sides of a width x height picture, scaled and rounded up as
// libjpeg rounds them, are still at least the target's sides, whatever
// the rule makes of them then (fit, cover or stretch). The whole picture
// when it is no larger, or when the target is empty.
DecodeSize SmallestDecodeSize(int width, int height, int targetWidth, int targetHeight);
