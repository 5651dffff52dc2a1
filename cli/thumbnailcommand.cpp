#include "cli/commands.h"

#include "picture/rasterfiles.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "cli/thumbnail.h"
#include "io/outputguard.h"

#include <algorithm>

#include <sys/resource.h>

// corvane-convert thumbnail -s SIZE INPUT OUTPUT.png, as a file manager
// runs it: the first picture of a TI file (a group's first), as a PNG.

namespace {

// The picture enlarged by the largest whole number that keeps both sides
// within size, every pixel a square; a picture larger than size is
// shrunk to fit instead, keeping its shape.
Result<Bytes> thumbnailOf(const Picture &picture, int size)
{
    const Raster &raster = picture.raster;
    const int longest = std::max(raster.width, raster.height);
    Raster made;
    if (longest > size) {
        const std::vector<std::uint8_t> rgba = Rgba8Of(raster);
        made = ShrunkToFit({rgba.data(), raster.width, raster.height, std::ptrdiff_t(raster.width) * 4}, size);
    } else {
        made = ScaledBy(raster, size / longest);
    }
    if (made.isNull())
        return CodecStatus{CodecError::OutOfMemory, {}};
    return EncodePngRaster(made, PngPacking::Fast);
}

// A file manager runs the thumbnailer on every file of its kinds, one
// after another: whatever a decoder meets, no file holds the queue for
// longer than this much processor time. SIGXCPU ends the run as any
// other signal does, its temporary removed.
constexpr rlim_t MostProcessorSeconds = 5;

void LimitProcessorTime()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > MostProcessorSeconds)
        limit.rlim_cur = MostProcessorSeconds;
    // The hard limit, a second later, is SIGKILL for a process that outlives the first.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > limit.rlim_cur + 1)
        limit.rlim_max = limit.rlim_cur + 1;
    setrlimit(RLIMIT_CPU, &limit);
}

} // namespace

int RunThumbnail(const Request &request)
{
    LimitProcessorTime();
    const std::string &input = request.files.front();
    const std::string &output = request.output;
    const std::string label = DisplayName(input);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    guard.protectInput(input);
    if (const std::optional<std::string> refusal = guard.refusal(output)) {
        reporter.fail(label, *refusal);
        return ConverterFailed;
    }
    const std::optional<Bytes> bytes = ReadWhole(input, reporter);
    if (!bytes)
        return ConverterFailed;
    // An image file's picture is decoded only when its header says it is
    // no larger than a thumbnail could show at one pixel a pixel.
    const Source source(*bytes, input, {Size{MaxThumbnailSize, MaxThumbnailSize}, {}});
    if (!source.status().ok() || source.pictureCount() == 0) {
        reporter.fail(label, source.status().ok() ? std::string("The file holds no picture.")
                                                  : CodecErrorText(source.status()));
        return ConverterFailed;
    }
    const SourcePicture picture = source.picture(0);
    if (!picture.status.ok() || picture.image.isNull()) {
        reporter.fail(label, picture.status.ok() ? CodecErrorText({CodecError::EmptyPicture, {}})
                                                 : CodecErrorText(picture.status));
        return ConverterFailed;
    }
    const Result<Bytes> png = thumbnailOf(picture.image, request.thumbnailSize);
    if (!png.status.ok()) {
        reporter.fail(label, png.status);
        return ConverterFailed;
    }
    {
        // A file manager's cache: whole, but not waited onto the disk.
        Outputs outputs(guard, reporter, out, false);
        outputs.asCache();
        outputs.write(output, png.value, label);
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
