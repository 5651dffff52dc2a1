#include "cli/commandline.h"

#include "cli/convert.h"
#include "io/inputfile.h"
#include "cli/inspect.h"
#include "io/outputguard.h"
#include "cli/progressbar.h"
#include "codec/ti92format.h"
#include "codec/tigroupwriter.h"
#include "io/wholefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Enough inputs to take a moment; fewer finish before a bar could be read.
constexpr int InputsForProgressBar = 20;
// Standard input as an input, standard output as an output.
const QString Standard = QStringLiteral("-");

// The list of kinds comes from the table the converter writes by.
QString description()
{
    QStringList tiSuffixes;
    for (const TiModelFacts &model : TiFamilyModels()) {
        tiSuffixes << QLatin1String(model.pictureSuffix);
        if (model.imageSuffix)
            tiSuffixes << QLatin1String(model.imageSuffix);
    }
    return QStringLiteral(
        "Converts pictures of the TI-92 family to and from common image formats,\n"
        "and checks TI picture files.\n"
        "\n"
        "  corvane-convert info FILE...\n"
        "      Describes every picture in TI picture or group files and checks it.\n"
        "  corvane-convert convert INPUT OUTPUT\n"
        "  corvane-convert convert [--to FORMAT] --output FILE INPUT...\n"
        "  corvane-convert convert [--to FORMAT] --output-dir DIR INPUT...\n"
        "      Converts pictures; the output's extension or --to gives its kind:\n"
        "      %1.\n"
        "      A group kind (%3 ...) puts every input's pictures into one file.\n"
        "      Inputs are TI picture and group files (%2,\n"
        "      %3 ...) and images Qt reads. \"-\" reads standard input, and\n"
        "      --output - writes one picture to standard output.\n"
        "\n"
        "Exit status: 0 when everything worked, 1 when a file failed or is damaged,\n"
        "2 for wrong usage.")
        .arg(OutputKindList(), tiSuffixes.join(QStringLiteral(", ")),
             QLatin1String(TiModelFactsOf(TiModel::Ti92).groupSuffix));
}

// Standard output, which can fail too: a full disk behind a redirection
// is an error, not a report that went nowhere.
class Output
{
public:
    void write(const QByteArray &bytes)
    {
        if (!m_failure.isEmpty())
            return;
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
            m_failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    void print(const QString &text) { write(text.toLocal8Bit()); }
    // Empty when everything reached its destination.
    QString finish()
    {
        if (m_failure.isEmpty() && (std::fflush(stdout) != 0 || std::ferror(stdout)))
            m_failure = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
        return m_failure;
    }

private:
    QString m_failure;
};

void printError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString displayName(const QString &path)
{
    return path == Standard ? QStringLiteral("standard input") : QDir::toNativeSeparators(path);
}

class Reporter
{
public:
    explicit Reporter(ProgressBar *bar = nullptr) : m_bar(bar) {}

    void fail(const QString &what, const CodecStatus &status) { fail(what, CodecErrorText(status)); }
    void fail(const QString &what, const QString &reason)
    {
        note(what, reason);
        ++m_failures;
    }
    // Said on stderr without being a failure.
    void note(const QString &what, const QString &text)
    {
        if (m_bar)
            m_bar->clear();
        printError(QStringLiteral("corvane-convert: %1: %2\n").arg(what, text));
    }
    void converted() { ++m_converted; }
    bool failed() const { return m_failures > 0; }
    int failures() const { return m_failures; }
    int conversions() const { return m_converted; }

private:
    ProgressBar *m_bar;
    int m_failures = 0;
    int m_converted = 0;
};

int wrongUsage(const QString &reason)
{
    printError(QStringLiteral("corvane-convert: %1\nTry 'corvane-convert --help'.\n").arg(reason));
    return ConverterWrongUsage;
}

// The exit status once the report has gone out, or 1 when it could not.
int finished(Output &out, int status)
{
    if (const QString failure = out.finish(); !failure.isEmpty()) {
        printError(QStringLiteral("corvane-convert: the output cannot be written (%1).\n").arg(failure));
        return ConverterFailed;
    }
    return status;
}

std::optional<QByteArray> readWhole(const QString &path, Reporter &reporter)
{
    const InputFile input = path == Standard ? ReadStandardInput(MostPictureFileBytes) : ReadInputFile(path, MostPictureFileBytes);
    if (!input.status.ok()) {
        reporter.fail(displayName(path), input.status);
        return std::nullopt;
    }
    if (!input.whole) {
        reporter.fail(displayName(path), FileTooLargeStatus());
        return std::nullopt;
    }
    return input.bytes;
}

int runInfo(const QStringList &paths)
{
    Reporter reporter;
    Output out;
    bool allSound = true;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::optional<QByteArray> bytes = readWhole(paths.at(i), reporter);
        if (!bytes)
            continue;
        const InspectReport report = InspectTiFile(*bytes, displayName(paths.at(i)));
        out.print((i > 0 ? QStringLiteral("\n") : QString()) + report.lines.join(u'\n') + u'\n');
        allSound = allSound && report.sound;
    }
    return finished(out, allSound && !reporter.failed() ? ConverterDone : ConverterFailed);
}

// What the command line asked of every conversion.
struct Request
{
    ConvertOptions options;
    std::optional<QString> name;   // --name
};

// Why a picture cannot go into the kind, said so that the way out shows.
QString reasonFor(const CodecStatus &status, OutputKind kind)
{
    const QString text = CodecErrorText(status);
    const OutputKindFacts &facts = FactsOf(kind);
    if (status.error != CodecError::TooLarge || facts.model == TiModel::Unknown)
        return text;
    const QSize most = LimitFor(kind, ConvertOptions());
    return QStringLiteral("%1 A %2 picture holds at most %3 x %4 pixels; --fit scales it down.")
        .arg(text, QLatin1String(TiModelFactsOf(facts.model).name), QString::number(most.width()),
             QString::number(most.height()));
}

QString noBlackAdvice(const BlackWhiteOptions &rule)
{
    switch (rule.rule) {
    case BlackWhiteRule::BlackOnly:
        return QStringLiteral("nothing came out black, as only pure black stays black with --black-only; "
                              "try --threshold or --dither.");
    case BlackWhiteRule::Threshold:
        return QStringLiteral("nothing came out black, as nothing is darker than the threshold of %1; "
                              "try --dither or a higher --threshold.").arg(QString::number(rule.threshold));
    case BlackWhiteRule::Dither:
        break;
    }
    return QStringLiteral("nothing came out black; try --threshold.");
}

// The picture's names as a TI variable: --name, a TI variable's own
// name (group members) or a valid one made from the file it came from.
VariableNames namesFor(const SourcePicture &picture, bool groupMember, const QString &nameSource,
                       const QString &label, OutputKind kind, const Request &request, Reporter &reporter)
{
    VariableNames names;
    names.comment = request.options.comment;
    // A Z80 picture is named by a token of its kind: its own, or the first.
    if (const TiPictureKind tokens = FactsOf(kind).picture; tokens != TiPictureKind::None) {
        if (request.name)
            names.name = *request.name;
        else if (const Result<TiToken> own = ParseTiTokenName(picture.varName, tokens); own.ok())
            names.name = own->name;
        else
            names.name = TiDefaultTokenName(tokens);
        return names;
    }
    names.folder = request.options.folder.value_or(
        picture.folder.isEmpty() ? QString::fromLatin1(TiDefaultFolder) : picture.folder);
    if (request.name) {
        names.name = *request.name;
    } else if (groupMember) {
        names.name = picture.varName;
    } else {
        names.name = TiNameOfFile(nameSource);
        if (names.name != QFileInfo(nameSource).fileName().section(u'.', 0, 0))
            reporter.note(label, QStringLiteral("the variable is named %1").arg(names.name));
    }
    return names;
}

// The picture, ready for the kind; nothing when the reporter was told why.
std::optional<QByteArray> encode(const SourcePicture &picture, OutputKind kind, const VariableNames &names,
                                 const QString &label, const Request &request, Reporter &reporter)
{
    if (!picture.status.ok()) {
        reporter.fail(label, reasonFor(picture.status, kind));
        return std::nullopt;
    }
    const PreparedPicture prepared = PreparePicture(picture, kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, reasonFor(prepared.status, kind));
        return std::nullopt;
    }
    if (prepared.noBlack)
        reporter.note(label, noBlackAdvice(request.options.blackWhite));
    const EncodedPicture encoded = EncodePicture(prepared, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, encoded.status);
        return std::nullopt;
    }
    return encoded.bytes;
}

// Where a run's outputs go: standard output, each file straight to its
// place, or staged in a batch and put in place a chunk at a time, all made
// durable together. Every file is one the guard allowed.
class Outputs
{
public:
    Outputs(OutputGuard &guard, Reporter &reporter, Output &out, bool batched)
        : m_guard(guard)
        , m_reporter(reporter)
        , m_out(out)
    {
        if (batched)
            m_batch.emplace();
    }
    ~Outputs() { commit(); }
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    void write(const QString &output, const QByteArray &bytes, const QString &label)
    {
        if (output == Standard) {
            m_out.write(bytes);
            m_reporter.converted();
            return;
        }
        if (!m_batch) {
            m_guard.staged(output, label);
            settle(output, WriteWholeFile(output, bytes), label);
            return;
        }
        if (const CodecStatus staged = m_batch->stage(output, bytes); !staged.ok()) {
            m_reporter.fail(displayName(output), staged);
            return;
        }
        m_guard.staged(output, label);
        m_labels.append(label);
        if (m_batch->full())
            commit();
    }

    void commit()
    {
        if (!m_batch)
            return;
        const QList<OutputBatch::Outcome> outcomes = m_batch->commit();
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            settle(outcomes.at(i).path, outcomes.at(i).status, m_labels.at(i));
        m_labels.clear();
    }

private:
    void settle(const QString &output, const CodecStatus &written, const QString &label)
    {
        if (written.ok()) {
            m_guard.written(output, label);
            m_reporter.converted();
        } else {
            m_reporter.fail(displayName(output), written);
            m_guard.dropped(output);
        }
    }

    OutputGuard &m_guard;
    Reporter &m_reporter;
    Output &m_out;
    std::optional<OutputBatch> m_batch;
    QStringList m_labels;   // of the staged outputs, in order
};

// The size an image input may be before it is decoded: the target's,
// unless it is to be scaled down or is going into an image file.
QSize readLimitFor(OutputKind kind, const ConvertOptions &options)
{
    return options.fit == ConvertOptions::Fit::None ? LimitFor(kind, options) : QSize();
}

std::optional<Source> readSource(const QString &path, QSize readLimit, Reporter &reporter)
{
    const std::optional<QByteArray> bytes = readWhole(path, reporter);
    if (!bytes)
        return std::nullopt;
    Source source(*bytes, path == Standard ? QString() : path, readLimit);
    if (!source.status().ok()) {
        reporter.fail(displayName(path), source.status());
        return std::nullopt;
    }
    return source;
}

// One input of one picture into one output file (or standard output).
int runConvertOne(const QString &input, const QString &output, OutputKind kind, const Request &request)
{
    Reporter reporter;
    Output out;
    OutputGuard guard;
    guard.protectInput(input);
    const std::optional<Source> source = readSource(input, readLimitFor(kind, request.options), reporter);
    if (!source)
        return ConverterFailed;
    if (source->pictureCount() != 1) {
        reporter.fail(displayName(input), QStringLiteral("The group holds %1 pictures; convert it with --output-dir.")
                                              .arg(QString::number(source->pictureCount())));
        return ConverterFailed;
    }
    const QString label = displayName(input);
    if (output != Standard) {
        if (const std::optional<QString> refusal = guard.refusal(output)) {
            reporter.fail(label, *refusal);
            return ConverterFailed;
        }
    }
    const SourcePicture picture = source->picture(0);
    // The variable is named after the output file, or the input when that
    // is standard output.
    const QString nameSource = output != Standard ? output : input != Standard ? input : QString();
    const VariableNames names = namesFor(picture, false, nameSource, label, kind, request, reporter);
    if (const std::optional<QByteArray> bytes = encode(picture, kind, names, label, request, reporter))
        Outputs(guard, reporter, out, false).write(output, *bytes, label);
    return finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// Every picture of every input as one variable of one group file.
int runGroup(const QStringList &inputs, const QString &output, OutputKind groupKind, const Request &request)
{
    Reporter reporter;
    Output out;
    OutputGuard guard;
    for (const QString &input : inputs)
        guard.protectInput(input);
    if (output != Standard) {
        if (const std::optional<QString> refusal = guard.refusal(output)) {
            reporter.fail(displayName(output), *refusal);
            return ConverterFailed;
        }
    }
    const TiModel model = FactsOf(groupKind).model;
    const OutputKind pictureKind = PictureKindOf(model);
    QList<TiGroupEntry> entries;
    QHash<QString, QString> madeFrom;   // folder\name, as the calculator tells them apart -> label

    for (const QString &input : inputs) {
        const std::optional<Source> source = readSource(input, readLimitFor(pictureKind, request.options), reporter);
        if (!source)
            continue;
        for (qsizetype i = 0; i < source->pictureCount(); ++i) {
            QString label = displayName(input);
            if (source->group())
                label += QStringLiteral(": ") + TiPrintableName(source->pictureName(i));
            const SourcePicture picture = source->picture(i);
            const VariableNames names = namesFor(picture, source->group(), input, label, pictureKind, request, reporter);
            // The calculator knows no difference of case in names.
            const QString key = (names.folder + u'\\' + names.name).toLower();
            if (const auto it = madeFrom.constFind(key); it != madeFrom.cend()) {
                reporter.fail(label, QStringLiteral("Not put in the group: %1 and %2 would both be the variable %3\\%4.")
                                         .arg(*it, label, names.folder, names.name));
                continue;
            }
            const std::optional<QByteArray> bytes = encode(picture, pictureKind, names, label, request, reporter);
            if (!bytes)
                continue;
            madeFrom.insert(key, label);
            entries.append({names.name, names.folder, Ti92::PictureType, TiPictureDataOf(*bytes)});
        }
    }
    if (entries.isEmpty()) {
        reporter.fail(displayName(output), QStringLiteral("Not written: no picture to put in the group."));
        return ConverterFailed;
    }
    const Result<QByteArray> group = EncodeTiGroup(model, request.options.comment, entries);
    if (!group.status.ok()) {
        reporter.fail(displayName(output), group.status);
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(output, group.value, displayName(output));
    return finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// A variable's name as a file name: calculator names hold no separators,
// damaged tables might.
QString fileNameOf(const QString &varName)
{
    QString name = varName;
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return name;
}

int runBatch(const QStringList &inputs, const QString &dirPath, std::optional<OutputKind> to,
             const Request &request)
{
    const QDir dir(dirPath);
    if (!QDir().mkpath(dirPath)) {
        printError(QStringLiteral("corvane-convert: %1: The folder cannot be created.\n").arg(displayName(dirPath)));
        return ConverterFailed;
    }
    ProgressBar bar(stderr, inputs.size(), isatty(fileno(stderr)) && inputs.size() >= InputsForProgressBar);
    Reporter reporter(&bar);
    Output out;
    // Every input is known before the first output is written, so that no
    // output of the batch replaces an input still to be read.
    OutputGuard guard;
    for (const QString &input : inputs)
        guard.protectInput(input);
    Outputs outputs(guard, reporter, out, true);

    for (const QString &input : inputs) {
        // An image becomes a TI-92 picture unless --to says otherwise.
        const QSize readLimit = readLimitFor(to.value_or(OutputKind::Ti92), request.options);
        if (const std::optional<Source> source = readSource(input, readLimit, reporter)) {
            // One picture at a time: decoded, written and let go.
            for (qsizetype i = 0; i < source->pictureCount(); ++i) {
                const OutputKind kind = to ? *to : PictureKindOf(source->model(), source->pictureKind(i));
                QString label = displayName(input);
                QString baseName = input == Standard ? QStringLiteral("pic") : QFileInfo(input).completeBaseName();
                if (source->group()) {
                    label += QStringLiteral(": ") + TiPrintableName(source->pictureName(i));
                    baseName = fileNameOf(source->pictureName(i));
                }
                if (baseName.isEmpty()) {
                    reporter.fail(label, QStringLiteral("The picture has no name to give its file."));
                    continue;
                }
                const QString output = dir.filePath(baseName + u'.' + SuffixOf(kind));
                if (const std::optional<QString> refusal = guard.refusal(output)) {
                    reporter.fail(label, *refusal);
                    continue;
                }
                const SourcePicture picture = source->picture(i);
                const VariableNames names = namesFor(picture, source->group(), output, label, kind, request, reporter);
                if (const std::optional<QByteArray> bytes = encode(picture, kind, names, label, request, reporter))
                    outputs.write(output, *bytes, label);
            }
        }
        bar.advance();
    }
    outputs.commit();
    bar.clear();
    if (inputs.size() > 1) {
        printError(QStringLiteral("corvane-convert: %1 converted, %2 failed\n")
                       .arg(QString::number(reporter.conversions()), QString::number(reporter.failures())));
    }
    return finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

std::optional<QString> checkLength(const QString &option, const QString &value, int minimum, int maximum)
{
    if (value.size() < minimum || value.size() > maximum) {
        return QStringLiteral("--%1 takes %2 to %3 characters; \"%4\" has %5")
            .arg(option, QString::number(minimum), QString::number(maximum), value, QString::number(value.size()));
    }
    if (const CodecStatus held = CheckTiText(value); !held.ok())
        return QStringLiteral("--%1: %2").arg(option, CodecErrorText(held));
    return std::nullopt;
}

// "--fit WxH" and "--fit=WxH" take a box; a bare "--fit" takes none. The
// parser knows no optional values, so the box gets an option of its own.
QStringList withFitBoxes(QStringList arguments)
{
    static const QRegularExpression box(QStringLiteral(R"(^\d+x\d+$)"));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--")
            break;
        if (arguments.at(i).startsWith(QLatin1String("--fit="))) {
            arguments[i] = QStringLiteral("--fit-box=") + arguments.at(i).mid(6);
        } else if (arguments.at(i) == u"--fit" && i + 1 < arguments.size() && box.match(arguments.at(i + 1)).hasMatch()) {
            arguments[i] = QStringLiteral("--fit-box");
            ++i;
        }
    }
    return arguments;
}

} // namespace

int RunConverter(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption toOption(QStringLiteral("to"),
        QStringLiteral("Kind of the outputs: %1 (default: the output's extension; in a batch, a TI input's "
                       "own kind, else %2).").arg(OutputKindList(), SuffixOf(PictureKindOf(TiModel::Ti92))),
        QStringLiteral("FORMAT"));
    const QCommandLineOption outputOption(QStringLiteral("output"),
        QStringLiteral("Writes one output FILE (\"-\": standard output): one picture, or with a group kind "
                       "every INPUT's pictures in one group."), QStringLiteral("FILE"));
    const QCommandLineOption outputDirOption({QStringLiteral("o"), QStringLiteral("output-dir")},
        QStringLiteral("Converts every INPUT into DIR, each named after its input."), QStringLiteral("DIR"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
        QStringLiteral("TI variable name: 1 to 8 letters, digits or _, a lower-case letter first (default: "
                       "made from the output's name, or a group's own names); for the TI-83 and TI-84 Plus "
                       "one of Pic1 ... Pic0, Image1 ... Image0 for a CE image (default: Pic1, Image1)."),
        QStringLiteral("VAR"));
    const ConvertOptions defaults;
    const QCommandLineOption folderOption(QStringLiteral("folder"),
        QStringLiteral("TI folder name, up to 8 characters (default: a TI variable's own folder, else %1).")
            .arg(QLatin1String(TiDefaultFolder)),
        QStringLiteral("FOLDER"));
    const QCommandLineOption commentOption(QStringLiteral("comment"),
        QStringLiteral("TI file comment, up to 40 characters (default: \"%1\").").arg(defaults.comment),
        QStringLiteral("TEXT"), defaults.comment);
    const QCommandLineOption thresholdOption(QStringLiteral("threshold"),
        QStringLiteral("A pixel becomes black when its luminance is below N, 0 to 255 (default 128)."),
        QStringLiteral("N"));
    const QCommandLineOption ditherOption(QStringLiteral("dither"),
        QStringLiteral("Dithers grey and colour pictures (Floyd-Steinberg); for a TI-84 Plus CE picture, onto "
                       "its palette."));
    const QCommandLineOption blackOnlyOption(QStringLiteral("black-only"),
        QStringLiteral("Only pure black pixels become black, as the viewer saves."));
    const QCommandLineOption fitOption(QStringLiteral("fit"),
        QStringLiteral("Scales pictures too large for the target's screen (%1 x %2, the TI-89's %3 x %4) down "
                       "to fit, keeping their shape; --fit WxH scales into another box, up to %5 x %5.")
            .arg(QString::number(Ti92::MaxWidth), QString::number(Ti92::MaxHeight),
                 QString::number(TiModelFactsOf(TiModel::Ti89).graphScreen.width()),
                 QString::number(TiModelFactsOf(TiModel::Ti89).graphScreen.height()),
                 QString::number(LargestBox)));
    QCommandLineOption fitBoxOption(QStringLiteral("fit-box"), QString(), QStringLiteral("WxH"));
    fitBoxOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QList<QCommandLineOption> convertOptions = {toOption, outputOption, outputDirOption, nameOption,
                                                      folderOption, commentOption, thresholdOption, ditherOption,
                                                      blackOnlyOption, fitOption, fitBoxOption};
    parser.addOptions(convertOptions);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info or convert."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files to check or convert."),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(withFitBoxes(arguments)))
        return wrongUsage(parser.errorText());
    if (parser.isSet(helpOption)) {
        Output out;
        out.print(parser.helpText());
        return finished(out, ConverterDone);
    }
    if (parser.isSet(versionOption)) {
        Output out;
        out.print(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion()));
        return finished(out, ConverterDone);
    }

    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return wrongUsage(QStringLiteral("no command given; use info or convert"));
    const QString command = files.takeFirst();

    if (command == QLatin1String("info")) {
        for (const QCommandLineOption &option : convertOptions) {
            if (parser.isSet(option))
                return wrongUsage(QStringLiteral("--%1 is an option of convert").arg(option.names().constLast()));
        }
        if (files.isEmpty())
            return wrongUsage(QStringLiteral("info needs at least one FILE"));
        return runInfo(files);
    }
    if (command != QLatin1String("convert"))
        return wrongUsage(QStringLiteral("unknown command \"%1\"; use info or convert").arg(command));

    Request request;
    ConvertOptions &options = request.options;
    if (parser.isSet(fitBoxOption)) {
        const QStringList sides = parser.value(fitBoxOption).split(u'x');
        const int width = sides.value(0).toInt();
        const int height = sides.value(1).toInt();
        if (width < 1 || height < 1 || width > LargestBox || height > LargestBox)
            return wrongUsage(QStringLiteral("--fit takes a box from 1x1 to %1x%1; \"%2\" is none")
                                  .arg(QString::number(LargestBox), parser.value(fitBoxOption)));
        options.fit = ConvertOptions::Fit::Box;
        options.box = QSize(width, height);
    } else if (parser.isSet(fitOption)) {
        options.fit = ConvertOptions::Fit::Screen;
    }
    const int rules = int(parser.isSet(thresholdOption)) + int(parser.isSet(ditherOption))
                    + int(parser.isSet(blackOnlyOption));
    if (rules > 1)
        return wrongUsage(QStringLiteral("choose one of --threshold, --dither and --black-only"));
    if (parser.isSet(thresholdOption)) {
        bool number = false;
        options.blackWhite.threshold = parser.value(thresholdOption).toInt(&number);
        if (!number || options.blackWhite.threshold < 0 || options.blackWhite.threshold > 255)
            return wrongUsage(QStringLiteral("--threshold takes a number from 0 to 255"));
    } else if (parser.isSet(ditherOption)) {
        options.blackWhite.rule = BlackWhiteRule::Dither;
    } else if (parser.isSet(blackOnlyOption)) {
        options.blackWhite.rule = BlackWhiteRule::BlackOnly;
    }

    options.comment = parser.value(commentOption);
    std::optional<QString> lengthError;
    if (parser.isSet(nameOption)) {
        request.name = parser.value(nameOption);
        lengthError = checkLength(QStringLiteral("name"), *request.name, 1, Ti92::VarNameSize);
    }
    if (parser.isSet(folderOption)) {
        options.folder = parser.value(folderOption);
        if (!lengthError)
            lengthError = checkLength(QStringLiteral("folder"), *options.folder, 0, Ti92::FolderSize);
    }
    if (!lengthError)
        lengthError = checkLength(QStringLiteral("comment"), options.comment, 0, Ti92::CommentSize);
    if (lengthError)
        return wrongUsage(*lengthError);

    std::optional<OutputKind> to;
    if (parser.isSet(toOption)) {
        to = OutputKindOfSuffix(parser.value(toOption));
        if (!to)
            return wrongUsage(QStringLiteral("--to does not know \"%1\"; use %2").arg(parser.value(toOption), OutputKindList()));
    }
    const auto groupKind = [](std::optional<OutputKind> kind) { return kind && FactsOf(*kind).group; };
    // Several inputs under one --name would each be the same variable.
    const auto oneNameForMany = [&](qsizetype inputs, std::optional<OutputKind> kind) {
        return request.name && inputs > 1 && !groupKind(kind);
    };
    // What the kind asks of the options: a name a calculator takes, or a
    // token for the Z80 models' pictures; colours take no black-and-white
    // rule (a colour picture may be dithered).
    const auto unfitFor = [&](std::optional<OutputKind> kind) -> std::optional<QString> {
        const TiPictureKind tokens = kind ? FactsOf(*kind).picture : TiPictureKind::None;
        if (request.name) {
            const Result<TiToken> token = ParseTiTokenName(*request.name, tokens);
            const CodecStatus name = CheckTiName(*request.name);
            // In a batch without --to, each picture's kind decides.
            const bool fits = !kind ? token.ok() || name.ok() : tokens != TiPictureKind::None ? token.ok() : name.ok();
            if (!fits)
                return QStringLiteral("--name: %1").arg(CodecErrorText(tokens != TiPictureKind::None ? token.status : name));
        }
        if (kind && InColour(*kind) && (parser.isSet(thresholdOption) || parser.isSet(blackOnlyOption)
                                         || (tokens == TiPictureKind::Image && parser.isSet(ditherOption)))) {
            return QStringLiteral("a %1 keeps its colours: %2").arg(QLatin1String(TiPictureKindFactsOf(tokens).name),
                tokens == TiPictureKind::Colour ? QStringLiteral("--dither maps them onto the palette, no other rule applies")
                                                : QStringLiteral("no black-and-white rule applies"));
        }
        return std::nullopt;
    };

    if (parser.isSet(outputDirOption)) {
        if (parser.isSet(outputOption))
            return wrongUsage(QStringLiteral("choose one of --output and --output-dir"));
        if (files.isEmpty())
            return wrongUsage(QStringLiteral("convert --output-dir needs at least one INPUT"));
        if (groupKind(to))
            return wrongUsage(QStringLiteral("a group kind goes with --output FILE, which it fills with every INPUT"));
        if (oneNameForMany(files.size(), to))
            return wrongUsage(QStringLiteral("--name goes with one INPUT: each file would be the same variable"));
        if (const std::optional<QString> unfit = unfitFor(to))
            return wrongUsage(*unfit);
        return runBatch(files, parser.value(outputDirOption), to, request);
    }

    QString output;
    if (parser.isSet(outputOption)) {
        if (files.isEmpty())
            return wrongUsage(QStringLiteral("convert --output needs at least one INPUT"));
        output = parser.value(outputOption);
    } else {
        if (files.size() != 2)
            return wrongUsage(QStringLiteral("convert takes INPUT and OUTPUT, or --output FILE or --output-dir DIR "
                                             "and INPUT..."));
        output = files.takeLast();
        if (to && output != Standard)
            return wrongUsage(QStringLiteral("--to goes with --output-dir or --output; otherwise OUTPUT's extension "
                                             "gives the kind"));
    }
    std::optional<OutputKind> kind = to;
    if (!kind && output == Standard)
        return wrongUsage(QStringLiteral("standard output needs --to to say the kind"));
    if (!kind) {
        kind = OutputKindOfSuffix(QFileInfo(output).suffix());
        if (!kind) {
            return wrongUsage(QStringLiteral("%1: cannot write \"%2\" files; use %3")
                                  .arg(displayName(output), QFileInfo(output).suffix(), OutputKindList()));
        }
    }
    if (oneNameForMany(files.size(), kind))
        return wrongUsage(QStringLiteral("--name goes with one INPUT: each file would be the same variable"));
    if (const std::optional<QString> unfit = unfitFor(kind))
        return wrongUsage(*unfit);
    if (FactsOf(*kind).group)
        return runGroup(files, output, *kind, request);
    if (files.size() != 1)
        return wrongUsage(QStringLiteral("one output file holds one picture; use a group kind or --output-dir"));
    return runConvertOne(files.first(), output, *kind, request);
}
