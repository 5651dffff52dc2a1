#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/linkconsole.h"
#include "cli/report.h"
#include "cli/request.h"

#include <QFileInfo>
#include <QHash>

// corvane-convert send FILE...: TI files of the calculator's model as they
// are, images converted for it first with the usual rules. Every file is
// made ready, and every name it puts on the calculator checked, before
// the first is sent: no two files of the run write one variable, and none
// writes over one the calculator holds unless --replace says so.

namespace {

struct Outgoing
{
    QString label;        // the file, as messages name it
    QByteArray file;      // as the calculator takes it
    QStringList names;    // the variables it holds, as the calculator names them
};

// A variable's name as the calculator tells names apart: the 68k models
// know no case, a Z80 token is its own name.
QString NameKey(const QString &fullName, TiLayout layout)
{
    return layout == TiLayout::M68k ? fullName.toLower() : fullName;
}

QString FullName(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + u'\\' + name;
}

// The file as the calculator takes it, or nothing once the reporter knows why.
std::optional<QByteArray> forCalculator(const QByteArray &bytes, const QString &path, int imageIndex,
                                        const CalculatorLink &link, const Request &request, Reporter &reporter)
{
    const QString label = DisplayName(path);
    const TiModel calculator = *link.model();
    if (const std::optional<TiModel> model = TiModelOfFile(CoreBytes(bytes), CoreText(path))) {
        if (!link.takes(*model)) {
            const QString refusal = QStringLiteral("This is a %1 file; the calculator is a %2, which does not take it")
                                        .arg(QtText(std::string(TiModelRowOf(*model).name)), link.modelName());
            const QString command = ConvertCommandFor(path, ParseTiFile(CoreBytes(bytes), CoreText(path)).group, calculator);
            reporter.fail(label, command.isEmpty() ? refusal + u'.'
                                                   : QStringLiteral("%1; %2 makes a %3 file of it.")
                                                         .arg(refusal, command, link.modelName()));
            return std::nullopt;
        }
        return bytes;
    }
    const OutputKind kind{&TiPictureOfModel(calculator), ImageFile::None};
    const bool fitted = request.options.fit != ConvertOptions::Fit::None;
    const Source source(bytes, path, {fitted ? QSize() : LimitFor(kind, request.options),
                                      fitted ? LimitFor(kind, request.options) : QSize()});
    if (!source.status().ok() || source.pictureCount() != 1) {
        reporter.fail(label, source.status().ok() ? QStringLiteral("Not a picture.") : QtErrorText(source.status()));
        return std::nullopt;
    }
    const SourcePicture picture = source.picture(0);
    if (!picture.status.ok()) {
        reporter.fail(label, picture.status);
        return std::nullopt;
    }
    // A picture larger than the screen is fitted to it, as convert fits it.
    const PreparedPicture prepared = PreparePicture(picture, kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, prepared.status);
        return std::nullopt;
    }
    if (prepared.fittedTo.isValid())
        reporter.note(label, QStringLiteral("scaled down to fit: %1")
                                 .arg(QtText(SizeDetail(prepared.fittedTo.width(), prepared.fittedTo.height()))));
    VariableNames names;
    names.comment = request.options.comment;
    if (kind.tokens()) {
        // Each image its own picture: Pic1, Pic2 ...
        const std::vector<TiTokenName> all = TiTokenNames(*kind.ti);
        names.name = QtText(all[size_t(imageIndex) % all.size()].name);
    } else {
        names.folder = QString::fromLatin1(TiDefaultFolder);
        names.name = QtText(TiNameOfFile(CoreText(path)));
    }
    const Result<QByteArray> encoded = EncodePicture(prepared, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return std::nullopt;
    }
    reporter.note(label, QStringLiteral("sent as the %1 picture %2").arg(link.modelName(), names.name));
    return encoded.value;
}

// Every file of the run, ready to go; nothing once the reporter knows why
// one is not.
std::optional<QList<Outgoing>> prepare(const Request &request, const CalculatorLink &link, Reporter &reporter)
{
    QList<Outgoing> outgoing;
    int images = 0;
    for (const QString &path : request.files) {
        const std::optional<QByteArray> bytes = ReadWhole(path, reporter);
        if (!bytes)
            continue;
        const bool image = !TiModelOfFile(CoreBytes(*bytes), CoreText(path));
        const std::optional<QByteArray> file = forCalculator(*bytes, path, images, link, request, reporter);
        images += image;
        if (!file)
            continue;
        Outgoing next{DisplayName(path), *file, {}};
        for (const TiVariable &var : ParseTiFile(CoreBytes(*file)).variables)
            next.names << FullName(QtText(var.folder), QtText(var.name));
        outgoing << next;
    }
    if (reporter.failed())
        return std::nullopt;
    return outgoing;
}

// Two files of the run that write one variable: the second would replace
// the first on the calculator.
bool sameNames(const QList<Outgoing> &outgoing, TiLayout layout, Reporter &reporter)
{
    QHash<QString, QString> holder;
    bool clash = false;
    for (const Outgoing &file : outgoing) {
        for (const QString &name : file.names) {
            const QString key = NameKey(name, layout);
            const auto first = holder.constFind(key);
            if (first == holder.cend()) {
                holder.insert(key, file.label);
            } else if (*first != file.label) {
                reporter.fail(file.label, QStringLiteral("It holds %1, as %2 does: the calculator would keep only one "
                                                         "of them. Give one another name (convert --name).")
                                              .arg(QtText(TiPrintableName(CoreText(name))), *first));
                clash = true;
            }
        }
    }
    return clash;
}

// The names of the run the calculator holds already.
bool taken(const QList<Outgoing> &outgoing, CalculatorLink &link, TerminalProgress &progress, Reporter &reporter)
{
    QList<CalcVariable> held;
    const LinkResult listed = link.variables(held);
    progress.clear();
    if (!listed.ok) {
        reporter.fail(link.modelName(), QStringLiteral("%1 Nothing was sent, as the names the calculator holds are "
                                                       "not known.").arg(listed.message));
        return true;
    }
    const TiLayout layout = TiModelRowOf(*link.model()).layout();
    QHash<QString, QString> onCalculator;
    for (const CalcVariable &var : std::as_const(held))
        onCalculator.insert(NameKey(var.fullName(), layout), var.fullName());
    bool any = false;
    for (const Outgoing &file : outgoing) {
        for (const QString &name : file.names) {
            if (const auto there = onCalculator.constFind(NameKey(name, layout)); there != onCalculator.cend()) {
                reporter.fail(file.label, QStringLiteral("%1 is already on the calculator; --replace to write over it.")
                                              .arg(QtText(TiPrintableName(CoreText(*there)))));
                any = true;
            }
        }
    }
    return any;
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
    const std::optional<QList<Outgoing>> outgoing = prepare(request, *link, reporter);
    if (!outgoing)
        return Finished(out, ConverterFailed);
    const TiLayout layout = TiModelRowOf(*link->model()).layout();
    if (sameNames(*outgoing, layout, reporter) || (!request.replace && taken(*outgoing, *link, progress, reporter)))
        return Finished(out, ConverterFailed);

    QStringList reached;
    for (const Outgoing &file : *outgoing) {
        QStringList sent;
        const LinkResult result = link->send(file.file, sent);
        progress.clear();
        for (const QString &name : sent)
            out.print(QStringLiteral("%1: sent %2\n").arg(file.label, name));
        reached << sent;
        if (!result.ok) {
            const QString confirmed = reached.isEmpty()
                ? QStringLiteral("nothing of this run reached the calculator.")
                : QStringLiteral("the calculator confirmed %1; nothing after it.").arg(reached.join(QStringLiteral(", ")));
            reporter.fail(file.label, QStringLiteral("%1 Of this run, %2").arg(result.message, confirmed));
            break;
        }
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}
