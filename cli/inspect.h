#pragma once

#include "common/bytes.h"
#include "picture/resample.h"

#include <string>
#include <vector>

// What `corvane-convert info` prints for one file: its name, a TI file's
// model, the file's size ("File : empty" for nothing at all), then for
// every picture in it the viewer's five info lines and a "Check : " line,
// "ok" or each thing found wrong, a group's pictures an empty line apart;
// other variables of a group are named as skipped. An image file gets its
// kind, size and colours, and whether it reads as convert would read it.
struct InspectReport
{
    std::vector<std::string> lines;   // without line ends
    // info --short: a row per picture, as tar -tv lists a member: model,
    // name, folder, size in pixels, bytes and check; or a row of one cell,
    // what the file is.
    std::vector<std::vector<std::string>> shortRows;
    bool sound = false;  // a picture file, or a group of them, with nothing wrong; an image that reads
};

// Works on the bytes alone, touches no disk, and reads nothing outside them,
// whatever they hold.
InspectReport InspectTiFile(ByteView bytes, const std::string &name);

// What a picture's pixels hold, as info says it: "black and white",
// "12 greys", "16 colours", "more than 256 colours", with ", with
// transparency" where a pixel is not opaque.
std::string ColoursOf(const Rgba8View &pixels);
