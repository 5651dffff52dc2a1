#include "cli/commands.h"

#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/linkconsole.h"
#include "cli/report.h"
#include "cli/request.h"

#include <QFileInfo>

// corvane-convert send FILE...: TI files of the calculator's model as they
// are, images converted for it first with the usual rules.

namespace {

// The file as the calculator takes it, or nothing once the reporter knows why.
std::optional<QByteArray> forCalculator(const QByteArray &bytes, const QString &path, int imageIndex,
                                        const CalculatorLink &link, const Request &request, Reporter &reporter)
{
    const QString label = DisplayName(path);
    if (const TiModel model = TiModelOfFile(bytes, path); model != TiModel::Unknown) {
        if (!link.takes(model)) {
            const QString refusal = QStringLiteral("This is a %1 file; the calculator is a %2, which does not take it")
                                        .arg(QLatin1String(TiModelFactsOf(model).name), link.modelName());
            const QString command = ConvertCommandFor(path, ParseTiFile(bytes, path).group, link.model());
            reporter.fail(label, command.isEmpty() ? refusal + u'.'
                                                   : QStringLiteral("%1; %2 makes a %3 file of it.")
                                                         .arg(refusal, command, link.modelName()));
            return std::nullopt;
        }
        return bytes;
    }
    if (link.model() == TiModel::Unknown) {
        reporter.fail(label, QStringLiteral("This program writes no pictures for a %1.").arg(link.modelName()));
        return std::nullopt;
    }
    const OutputKind kind = PictureKindOf(link.model());
    const bool fitted = request.options.fit != ConvertOptions::Fit::None;
    const Source source(bytes, path, {fitted ? QSize() : LimitFor(kind, request.options),
                                      fitted ? LimitFor(kind, request.options) : QSize()});
    if (!source.status().ok() || source.pictureCount() != 1) {
        reporter.fail(label, source.status().ok() ? QStringLiteral("Not a picture.") : CodecErrorText(source.status()));
        return std::nullopt;
    }
    const PreparedPicture prepared = PreparePicture(source.picture(0), kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, prepared.status);
        return std::nullopt;
    }
    VariableNames names;
    names.comment = request.options.comment;
    if (const TiPictureKind tokens = FactsOf(kind).picture; tokens != TiPictureKind::None) {
        // Each image its own picture: Pic1, Pic2 ...
        const auto all = TiTokenNames(tokens);
        names.name = QLatin1String(all[size_t(imageIndex) % all.size()].name);
    } else {
        names.folder = QString::fromLatin1(TiDefaultFolder);
        names.name = TiNameOfFile(path);
    }
    const Result<QByteArray> encoded = EncodePicture(prepared, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return std::nullopt;
    }
    reporter.note(label, QStringLiteral("sent as the %1 picture %2").arg(link.modelName(), names.name));
    return encoded.value;
}

} // namespace

int RunSend(const Request &request)
{
    TerminalProgress progress;
    const std::unique_ptr<CalculatorLink> link = ConnectCalculator(request, progress);
    if (!link)
        return ConverterFailed;
    Reporter reporter;
    Output out;
    QStringList reached;
    int images = 0;
    for (const QString &path : request.files) {
        const std::optional<QByteArray> bytes = ReadWhole(path, reporter);
        if (!bytes)
            continue;
        const bool image = TiModelOfFile(*bytes, path) == TiModel::Unknown;
        const std::optional<QByteArray> file = forCalculator(*bytes, path, images, *link, request, reporter);
        images += image;
        if (!file)
            continue;
        QStringList sent;
        const LinkResult result = link->send(*file, sent);
        progress.clear();
        for (const QString &name : sent)
            out.print(QStringLiteral("%1: sent %2\n").arg(DisplayName(path), name));
        reached << sent;
        if (!result.ok) {
            const QString confirmed = reached.isEmpty()
                ? QStringLiteral("nothing of this run reached the calculator.")
                : QStringLiteral("the calculator confirmed %1; nothing after it.").arg(reached.join(QStringLiteral(", ")));
            reporter.fail(DisplayName(path), QStringLiteral("%1 Of this run, %2").arg(result.message, confirmed));
            break;
        }
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
