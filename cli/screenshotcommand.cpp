#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/linkconsole.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "codec/packedbits.h"
#include "io/outputguard.h"

// corvane-convert screenshot OUT: the screen as an image as it is shown,
// or as a picture of the calculator's own model.

int RunScreenshot(const Request &request)
{
    const OutputKind kind = *request.kind;
    const std::string &output = request.output;
    const std::string label = DisplayName(output);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (const std::optional<std::string> refusal = guard.refusal(output)) {
        reporter.fail(label, *refusal);
        return Finished(out, ConverterFailed);
    }
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link)
        return ConverterFailed;
    if (kind.ti && !link->takes(kind.ti->model)) {
        reporter.fail(label, "A " + std::string(TiModelRowOf(kind.ti->model).name) + " picture cannot hold a "
                                 + link->modelName() + "'s screen; name OUT ."
                                 + std::string(TiPictureOfModel(*link->model()).id) + ", .png or .bmp.");
        return Finished(out, ConverterFailed);
    }
    CalcScreen shown;
    const LinkResult taken = link->screenshot(shown);
    progress.clear();
    if (!taken.ok) {
        reporter.fail(label, taken.message);
        return Finished(out, ConverterFailed);
    }
    SourcePicture screen;
    screen.image.raster = Raster::make(shown.width, shown.height, Raster::Format::Mono);
    if (screen.image.raster.isNull()
        || !DecodePackedBitmap(shown.bits, shown.height, shown.width, screen.image.raster.line(0), screen.image.raster.stride)) {
        reporter.fail(label, CodecStatus{CodecError::OutOfMemory, SizeDetail(shown.width, shown.height)});
        return Finished(out, ConverterFailed);
    }
    // A picture holds what the graph screen shows: the screen's top-left part.
    if (const std::optional<Size> most = kind.ti ? LimitFor(kind, ConvertOptions()) : std::nullopt)
        screen.image.raster = TopLeft(screen.image.raster, most->width, most->height);
    const PreparedPicture prepared = PreparePicture(screen, kind, ConvertOptions());
    VariableNames names;
    names.comment = TiDefaultComment;
    names.folder = TiDefaultFolder;
    names.name = kind.tokens() ? TiDefaultTokenName(*kind.ti) : TiNameOfFile(output);
    const Result<Bytes> encoded = prepared.status.ok() ? EncodePicture(prepared, kind, names) : Result<Bytes>(prepared.status);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return Finished(out, ConverterFailed);
    }
    Outputs(guard, reporter, out, false).write(output, encoded.value, label);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
