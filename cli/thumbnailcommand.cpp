#include "cli/commands.h"

#include "canvas/qtbridge.h"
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
Result<QByteArray> thumbnailOf(const Picture &picture, int size)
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
    const Result<Bytes> png = EncodePngRaster(made);
    return {png.status, QtBytes(png.value)};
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
    const QString input = QtText(request.files.front());
    const QString output = QtText(request.output);
    const QString label = DisplayName(input);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    guard.protectInput(CoreText(input));
    if (const std::optional<std::string> refusal = guard.refusal(CoreText(output))) {
        reporter.fail(label, QtText(*refusal));
        return ConverterFailed;
    }
    const std::optional<QByteArray> bytes = ReadWhole(input, reporter);
    if (!bytes)
        return ConverterFailed;
    // An image file's picture is decoded only when its header says it is
    // no larger than a thumbnail could show at one pixel a pixel.
    const Source source(*bytes, input, {QSize(MaxThumbnailSize, MaxThumbnailSize), {}});
    if (!source.status().ok() || source.pictureCount() == 0) {
        reporter.fail(label, source.status().ok() ? QStringLiteral("The file holds no picture.")
                                                  : QtErrorText(source.status()));
        return ConverterFailed;
    }
    const SourcePicture picture = source.picture(0);
    if (!picture.status.ok() || picture.image.isNull()) {
        reporter.fail(label, picture.status.ok() ? QtErrorText({CodecError::EmptyPicture, {}})
                                                 : QtErrorText(picture.status));
        return ConverterFailed;
    }
    const Result<QByteArray> png = thumbnailOf(picture.image, request.thumbnailSize);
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
