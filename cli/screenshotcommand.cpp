#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/linkconsole.h"
#include "cli/outputs.h"
#include "cli/report.h"
#include "cli/request.h"
#include "io/outputguard.h"

// corvane-convert screenshot OUT: the screen as an image as it is shown,
// or as a picture of the calculator's own model.

int RunScreenshot(const Request &request)
{
    const OutputKind kind = *request.kind;
    const QString label = DisplayName(request.output);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (const std::optional<std::string> refusal = guard.refusal(CoreText(request.output))) {
        reporter.fail(label, QtText(*refusal));
        return Finished(out, ConverterFailed);
    }
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link)
        return ConverterFailed;
    if (kind.ti && !link->takes(kind.ti->model)) {
        reporter.fail(label, QStringLiteral("A %1 picture cannot hold a %2's screen; name OUT .%3, .png or .bmp.")
                                 .arg(QtText(std::string(TiModelRowOf(kind.ti->model).name)), link->modelName(),
                                      QtText(std::string(TiPictureOfModel(*link->model()).id))));
        return Finished(out, ConverterFailed);
    }
    SourcePicture screen;
    const LinkResult taken = link->screenshot(screen.image.raster);
    progress.clear();
    if (!taken.ok) {
        reporter.fail(label, taken.message);
        return Finished(out, ConverterFailed);
    }
    // A picture holds what the graph screen shows: the screen's top-left part.
    if (kind.ti) {
        const QSize most = LimitFor(kind, ConvertOptions());
        screen.image.raster = TopLeft(screen.image.raster, most.width(), most.height());
    }
    const PreparedPicture prepared = PreparePicture(screen, kind, ConvertOptions());
    VariableNames names;
    names.comment = QString::fromLatin1(TiDefaultComment);
    names.folder = QString::fromLatin1(TiDefaultFolder);
    names.name = QtText(kind.tokens() ? TiDefaultTokenName(*kind.ti) : TiNameOfFile(CoreText(request.output)));
    const Result<QByteArray> encoded = prepared.status.ok() ? EncodePicture(prepared, kind, names)
                                                            : Result<QByteArray>(prepared.status);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return Finished(out, ConverterFailed);
    }
    Outputs(guard, reporter, out, false).write(request.output, encoded.value, label);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
