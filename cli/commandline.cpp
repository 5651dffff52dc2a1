#include "commandline.h"

#include "convert.h"
#include "inputfile.h"
#include "inspect.h"
#include "outputguard.h"
#include "progressbar.h"
#include "ti92format.h"
#include "wholefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

// Enough inputs to take a moment; fewer finish before a bar could be read.
constexpr int InputsForProgressBar = 20;

// The list of kinds comes from the table the converter writes by.
QString description()
{
    QStringList tiSuffixes;
    for (const TiModelFacts &model : TiModels())
        tiSuffixes << QLatin1String(model.pictureSuffix);
    return QStringLiteral(
        "Converts pictures of the TI-92 family to and from common image formats,\n"
        "and checks TI picture files.\n"
        "\n"
        "  corvane-convert info FILE...\n"
        "      Describes every picture in TI picture or group files and checks it.\n"
        "  corvane-convert convert INPUT OUTPUT\n"
        "  corvane-convert convert [--to FORMAT] --output-dir DIR INPUT...\n"
        "      Converts pictures; the output's extension gives its kind:\n"
        "      %1.\n"
        "      Inputs are TI picture and group files (%2,\n"
        "      %3 ...) and images Qt reads.\n"
        "\n"
        "Exit status: 0 when everything worked, 1 when a file failed or is damaged,\n"
        "2 for wrong usage.")
        .arg(OutputKindList(), tiSuffixes.join(QStringLiteral(", ")),
             QLatin1String(TiModelFactsOf(TiModel::Ti92).groupSuffix));
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

class Reporter
{
public:
    explicit Reporter(ProgressBar *bar = nullptr) : m_bar(bar) {}

    void fail(const QString &what, const CodecStatus &status) { fail(what, CodecErrorText(status)); }
    void fail(const QString &what, const QString &reason)
    {
        if (m_bar)
            m_bar->clear();
        print(stderr, QStringLiteral("corvane-convert: %1: %2\n").arg(what, reason));
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    ProgressBar *m_bar;
    bool m_failed = false;
};

int wrongUsage(const QString &reason)
{
    print(stderr, QStringLiteral("corvane-convert: %1\nTry 'corvane-convert --help'.\n").arg(reason));
    return ConverterWrongUsage;
}

std::optional<QByteArray> readWhole(const QString &path, Reporter &reporter)
{
    // Far above any picture or group file; a file larger than that is
    // refused without being read.
    constexpr qint64 MostRead = 64 * 1024 * 1024;
    const InputFile input = ReadInputFile(path, MostRead);
    if (!input.status.ok()) {
        reporter.fail(displayName(path), input.status);
        return std::nullopt;
    }
    if (!input.whole) {
        reporter.fail(displayName(path), CodecStatus{CodecError::FileTooLarge, {}});
        return std::nullopt;
    }
    return input.bytes;
}

int runInfo(const QStringList &paths)
{
    Reporter reporter;
    bool allSound = true;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::optional<QByteArray> bytes = readWhole(paths.at(i), reporter);
        if (!bytes)
            continue;
        const InspectReport report = InspectTiFile(*bytes, displayName(paths.at(i)));
        print(stdout, (i > 0 ? QStringLiteral("\n") : QString()) + report.lines.join(u'\n') + u'\n');
        allSound = allSound && report.sound;
    }
    return allSound && !reporter.failed() ? ConverterDone : ConverterFailed;
}

// Where a run's outputs go: each straight to its file, or staged in a
// batch and put in place a chunk at a time, all made durable together.
class Outputs
{
public:
    Outputs(OutputGuard &guard, Reporter &reporter, bool batched)
        : m_guard(guard)
        , m_reporter(reporter)
    {
        if (batched)
            m_batch.emplace();
    }

    void write(const QString &output, const QByteArray &bytes, const QString &label)
    {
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
        } else {
            m_reporter.fail(displayName(output), written);
            m_guard.dropped(output);
        }
    }

    OutputGuard &m_guard;
    Reporter &m_reporter;
    std::optional<OutputBatch> m_batch;
    QStringList m_labels;   // of the staged outputs, in order
};

// Converts one picture of an input for one output file, unless the file
// is one the run must not write over.
void convertPicture(const SourcePicture &picture, const QString &label, const QString &output,
                    OutputKind kind, const ConvertOptions &options, OutputGuard &guard, Reporter &reporter,
                    Outputs &outputs)
{
    if (!picture.status.ok()) {
        reporter.fail(label, picture.status);
        return;
    }
    if (const std::optional<QString> refusal = guard.refusal(output)) {
        reporter.fail(label, *refusal);
        return;
    }
    const PreparedPicture prepared = PreparePicture(picture.image, options);
    if (!prepared.status.ok()) {
        reporter.fail(label, prepared.status);
        return;
    }
    const EncodedPicture encoded = EncodePicture(prepared.image, kind, output, options);
    if (!encoded.status.ok()) {
        reporter.fail(displayName(output), encoded.status);
        return;
    }
    outputs.write(output, encoded.bytes, label);
}

std::optional<Source> readSource(const QString &path, const ConvertOptions &options, Reporter &reporter)
{
    const std::optional<QByteArray> bytes = readWhole(path, reporter);
    if (!bytes)
        return std::nullopt;
    Source source(*bytes, path, options);
    if (!source.status().ok()) {
        reporter.fail(displayName(path), source.status());
        return std::nullopt;
    }
    return source;
}

int runConvertOne(const QString &input, const QString &output, OutputKind kind, const ConvertOptions &options)
{
    Reporter reporter;
    OutputGuard guard;
    guard.protectInput(input);
    const std::optional<Source> source = readSource(input, options, reporter);
    if (!source)
        return ConverterFailed;
    if (source->pictureCount() != 1) {
        reporter.fail(displayName(input), QStringLiteral("The group holds %1 pictures; convert it with --output-dir.")
                                              .arg(source->pictureCount()));
        return ConverterFailed;
    }
    Outputs outputs(guard, reporter, false);
    convertPicture(source->picture(0), displayName(input), output, kind, options, guard, reporter, outputs);
    return reporter.failed() ? ConverterFailed : ConverterDone;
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
             const ConvertOptions &options)
{
    const QDir dir(dirPath);
    if (!QDir().mkpath(dirPath)) {
        print(stderr, QStringLiteral("corvane-convert: %1: The folder cannot be created.\n").arg(displayName(dirPath)));
        return ConverterFailed;
    }
    ProgressBar bar(stderr, inputs.size(), isatty(fileno(stderr)) && inputs.size() >= InputsForProgressBar);
    Reporter reporter(&bar);
    // Every input is known before the first output is written, so that no
    // output of the batch replaces an input still to be read.
    OutputGuard guard;
    for (const QString &input : inputs)
        guard.protectInput(input);

    Outputs outputs(guard, reporter, true);
    for (const QString &input : inputs) {
        if (const std::optional<Source> source = readSource(input, options, reporter)) {
            const OutputKind kind = to ? *to : PictureKindOf(source->model());
            // One picture at a time: decoded, written and let go.
            for (qsizetype i = 0; i < source->pictureCount(); ++i) {
                QString label = displayName(input);
                ConvertOptions pictureOptions = options;
                QString baseName = QFileInfo(input).completeBaseName();
                if (source->group()) {
                    const QString varName = source->pictureName(i);
                    label += QStringLiteral(": ") + varName;
                    baseName = fileNameOf(varName);
                    if (pictureOptions.varName.isEmpty())
                        pictureOptions.varName = varName;
                }
                if (baseName.isEmpty()) {
                    reporter.fail(label, QStringLiteral("The picture has no name to give its file."));
                    continue;
                }
                const QString output = dir.filePath(baseName + u'.' + SuffixOf(kind));
                convertPicture(source->picture(i), label, output, kind, pictureOptions, guard, reporter, outputs);
            }
        }
        bar.advance();
    }
    outputs.commit();
    return reporter.failed() ? ConverterFailed : ConverterDone;
}

std::optional<QString> checkLength(const QString &option, const QString &value, int minimum, int maximum)
{
    if (value.size() < minimum || value.size() > maximum) {
        return QStringLiteral("--%1 takes %2 to %3 characters; \"%4\" has %5")
            .arg(option, QString::number(minimum), QString::number(maximum), value, QString::number(value.size()));
    }
    return std::nullopt;
}

} // namespace

int RunConverter(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption toOption(QStringLiteral("to"),
        QStringLiteral("Kind of the batch's outputs: %1 (default: a TI input's own kind, else %2).")
            .arg(OutputKindList(), SuffixOf(PictureKindOf(TiModel::Ti92))),
        QStringLiteral("FORMAT"));
    const QCommandLineOption outputDirOption({QStringLiteral("o"), QStringLiteral("output-dir")},
        QStringLiteral("Converts every INPUT into DIR, each named after its input."), QStringLiteral("DIR"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
        QStringLiteral("TI variable name, 1 to 8 characters (default: the output's name up to its first \".\")."),
        QStringLiteral("VAR"));
    const ConvertOptions defaults;
    const QCommandLineOption folderOption(QStringLiteral("folder"),
        QStringLiteral("TI folder name, up to 8 characters (default: %1).").arg(defaults.folder),
        QStringLiteral("FOLDER"), defaults.folder);
    const QCommandLineOption commentOption(QStringLiteral("comment"),
        QStringLiteral("TI file comment, up to 40 characters (default: \"%1\").").arg(defaults.comment),
        QStringLiteral("TEXT"), defaults.comment);
    const QCommandLineOption thresholdOption(QStringLiteral("threshold"),
        QStringLiteral("A pixel becomes black when its luminance is below N, 0 to 255 (default 128)."),
        QStringLiteral("N"));
    const QCommandLineOption ditherOption(QStringLiteral("dither"),
        QStringLiteral("Dithers grey and colour pictures (Floyd-Steinberg)."));
    const QCommandLineOption blackOnlyOption(QStringLiteral("black-only"),
        QStringLiteral("Only pure black pixels become black, as the viewer saves."));
    const QCommandLineOption fitOption(QStringLiteral("fit"),
        QStringLiteral("Scales pictures larger than %1 x %2 down to fit, keeping their shape.")
            .arg(QString::number(Ti92::MaxWidth), QString::number(Ti92::MaxHeight)));
    const QList<QCommandLineOption> convertOptions = {toOption, outputDirOption, nameOption, folderOption,
                                                      commentOption, thresholdOption, ditherOption,
                                                      blackOnlyOption, fitOption};
    parser.addOptions(convertOptions);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info or convert."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files to check or convert."),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(arguments))
        return wrongUsage(parser.errorText());
    if (parser.isSet(helpOption)) {
        print(stdout, parser.helpText());
        return ConverterDone;
    }
    if (parser.isSet(versionOption)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
        return ConverterDone;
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

    ConvertOptions options;
    options.fit = parser.isSet(fitOption);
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

    options.folder = parser.value(folderOption);
    options.comment = parser.value(commentOption);
    std::optional<QString> lengthError;
    if (parser.isSet(nameOption)) {
        options.varName = parser.value(nameOption);
        lengthError = checkLength(QStringLiteral("name"), options.varName, 1, Ti92::VarNameSize);
    }
    if (!lengthError)
        lengthError = checkLength(QStringLiteral("folder"), options.folder, 0, Ti92::FolderSize);
    if (!lengthError)
        lengthError = checkLength(QStringLiteral("comment"), options.comment, 0, Ti92::CommentSize);
    if (lengthError)
        return wrongUsage(*lengthError);

    if (parser.isSet(outputDirOption)) {
        std::optional<OutputKind> to;
        if (parser.isSet(toOption)) {
            to = OutputKindOfSuffix(parser.value(toOption));
            if (!to)
                return wrongUsage(QStringLiteral("--to does not know \"%1\"; use %2")
                                      .arg(parser.value(toOption), OutputKindList()));
        }
        if (files.isEmpty())
            return wrongUsage(QStringLiteral("convert --output-dir needs at least one INPUT"));
        return runBatch(files, parser.value(outputDirOption), to, options);
    }

    if (parser.isSet(toOption))
        return wrongUsage(QStringLiteral("--to goes with --output-dir; otherwise OUTPUT's extension gives the kind"));
    if (files.size() != 2)
        return wrongUsage(QStringLiteral("convert takes INPUT and OUTPUT, or --output-dir DIR and INPUT..."));
    const std::optional<OutputKind> kind = OutputKindOfSuffix(QFileInfo(files.at(1)).suffix());
    if (!kind) {
        return wrongUsage(QStringLiteral("%1: cannot write \"%2\" files; use %3")
                              .arg(displayName(files.at(1)), QFileInfo(files.at(1)).suffix(), OutputKindList()));
    }
    return runConvertOne(files.at(0), files.at(1), *kind, options);
}
