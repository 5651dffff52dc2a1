#include "cli/commands.h"

#include "canvas/qtbridge.h"
#include "cli/commandline.h"
#include "cli/convert.h"
#include "cli/outputs.h"
#include "cli/progressbar.h"
#include "cli/report.h"
#include "cli/request.h"
#include "codec/ti92format.h"
#include "codec/ti8xgroup.h"
#include "codec/tigroupwriter.h"
#include "io/outputguard.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <unistd.h>

// corvane-convert convert: one picture into one file, every picture into
// one group file, or each into a file of its own in a folder.

namespace {

// Enough inputs to take a moment; fewer finish before a bar could be read.
constexpr int InputsForProgressBar = 20;

// Why a picture cannot go into the kind, said so that the way out shows.
QString reasonFor(const CodecStatus &status, OutputKind kind, const ConvertOptions &options)
{
    const QString text = QtErrorText(status);
    const OutputKindFacts &facts = FactsOf(kind);
    if (status.error != CodecError::TooLarge)
        return text;
    if (kind == OutputKind::Pbm) {
        return QStringLiteral("%1 A PBM file holds at most %2 x %2 pixels that can be read back; --fit WxH scales it down.")
            .arg(text, QString::number(MostPbmSide));
    }
    if (facts.model == TiModel::Unknown)
        return text;
    const QSize most = LimitFor(kind, ConvertOptions());
    // A Z80 picture holds exactly its kind's pixels; the CE's .8ca is an image.
    const QString holds = QStringLiteral("%1 A %2 %3 holds %4%5 x %6 pixels")
                              .arg(text, QLatin1String(TiModelFactsOf(facts.model).name),
                                   facts.picture == TiPictureKind::Image ? QStringLiteral("image") : QStringLiteral("picture"),
                                   facts.picture == TiPictureKind::None ? QStringLiteral("at most ") : QString(),
                                   QString::number(most.width()), QString::number(most.height()));
    switch (options.fit) {
    case ConvertOptions::Fit::None:
        return holds + QStringLiteral("; --fit scales it down.");
    case ConvertOptions::Fit::Box:
        return holds + QStringLiteral(", less than the --fit box of %1.")
                           .arg(QtText(SizeDetail(options.box.width(), options.box.height())));
    case ConvertOptions::Fit::Screen:
        break;
    }
    return holds + u'.';
}

QString noBlackAdvice(const PictureMade &made)
{
    switch (made.rule) {
    case PictureRule::BlackOnly:
        return QStringLiteral("nothing came out black, as only pure black stays black with --black-only; "
                              "try --threshold or --dither.");
    case PictureRule::Threshold:
        return QStringLiteral("nothing came out black, as nothing is darker than the threshold of %1; "
                              "try --dither or a higher --threshold.").arg(QString::number(made.threshold));
    case PictureRule::Auto:
    case PictureRule::Dither:
    case PictureRule::Adaptive:
        break;
    }
    return QStringLiteral("nothing came out black; try --threshold.");
}

// Which rule the picture chose, and the option for the other.
QString chosenRule(const PictureMade &made, bool palette)
{
    const QString method = QLatin1String(DitherMethodName(made.method));
    if (palette) {
        return made.photograph ? QStringLiteral("photograph: dithered onto the palette (%1); --dither=none for flat colours")
                                     .arg(method)
                               : QStringLiteral("flat colours: the nearest of the palette; --dither for shades");
    }
    if (made.document)
        return QStringLiteral("document: adaptive threshold; --dither for shades");
    return made.photograph ? QStringLiteral("photograph: dithered (%1); --threshold to keep lines").arg(method)
                           : QStringLiteral("line art: thresholded at %1; --dither for shades")
                                 .arg(QString::number(made.threshold));
}

// Says how a variable's name differs from the file's that gave it: the
// rules every name follows (lower case, 8 characters) once a run, any
// other difference for each file.
void noteName(const QString &name, const QString &stem, const QString &label, Reporter &reporter)
{
    if (name == stem)
        return;
    const QString lower = stem.toLower();
    if (name == lower) {
        reporter.noteOnce(QStringLiteral("variable names are in lower case, as the calculator types them"));
    } else if (lower.size() > Ti92::VarNameSize && name == lower.left(Ti92::VarNameSize)) {
        if (stem != lower)
            reporter.noteOnce(QStringLiteral("variable names are in lower case, as the calculator types them"));
        reporter.noteOnce(QStringLiteral("variable names are shortened to %1 characters").arg(Ti92::VarNameSize));
    } else {
        reporter.note(label, QStringLiteral("the variable is named %1").arg(name));
    }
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
        else if (const Result<TiToken> own = ParseTiTokenName(CoreText(picture.varName), tokens); own.ok())
            names.name = QtText(own->name);
        else
            names.name = QtText(TiDefaultTokenName(tokens));
        return names;
    }
    // An image file holds no variable to name.
    if (FactsOf(kind).model == TiModel::Unknown)
        return names;
    names.folder = request.options.folder.value_or(
        picture.folder.isEmpty() ? QString::fromLatin1(TiDefaultFolder) : picture.folder);
    if (request.name) {
        names.name = *request.name;
    } else if (groupMember) {
        names.name = picture.varName;
    } else {
        names.name = QtText(TiNameOfFile(CoreText(nameSource)));
        noteName(names.name, QFileInfo(nameSource).fileName().section(u'.', 0, 0), label, reporter);
    }
    return names;
}

// The picture, ready for the kind; nothing when the reporter was told why.
std::optional<QByteArray> encode(const SourcePicture &picture, OutputKind kind, const VariableNames &names,
                                 const QString &label, const Request &request, Reporter &reporter)
{
    if (!picture.status.ok()) {
        reporter.fail(label, reasonFor(picture.status, kind, request.options));
        return std::nullopt;
    }
    reporter.damaged(label, picture.damage);
    const PreparedPicture prepared = PreparePicture(picture, kind, request.options);
    if (!prepared.status.ok()) {
        reporter.fail(label, reasonFor(prepared.status, kind, request.options));
        return std::nullopt;
    }
    if (prepared.made.chosen)
        reporter.note(label, chosenRule(prepared.made, FactsOf(kind).picture == TiPictureKind::Colour));
    if (prepared.noBlack)
        reporter.note(label, noBlackAdvice(prepared.made));
    const PreparedPicture ready = request.scale > 1 ? ScaledPicture(prepared, request.scale) : prepared;
    if (!ready.status.ok()) {
        reporter.fail(label, reasonFor(ready.status, kind, request.options));
        return std::nullopt;
    }
    const Result<QByteArray> encoded = EncodePicture(ready, kind, names);
    if (!encoded.status.ok()) {
        reporter.fail(label, reasonFor(encoded.status, kind, request.options));
        return std::nullopt;
    }
    return encoded.value;
}

// The size an image input may be before it is decoded: the target's,
// unless it is to be scaled down (then decoded no smaller than the target
// needs) or is going into an image file.
ImageBounds readLimitFor(OutputKind kind, const ConvertOptions &options)
{
    const bool fitted = options.fit != ConvertOptions::Fit::None;
    return {fitted ? QSize() : LimitFor(kind, options), fitted ? LimitFor(kind, options) : QSize()};
}

std::optional<Source> readSource(const QString &path, ImageBounds readLimit, Reporter &reporter)
{
    const std::optional<QByteArray> bytes = ReadWhole(path, reporter);
    if (!bytes)
        return std::nullopt;
    Source source(*bytes, path == Standard ? QString() : path, readLimit);
    if (!source.status().ok()) {
        reporter.fail(DisplayName(path), source.status());
        return std::nullopt;
    }
    reporter.damaged(DisplayName(path), source.groupDamage());
    return source;
}

// One input of one picture into one output file (or standard output).
int runConvertOne(const Request &request)
{
    const QString &input = request.files.first();
    const QString &output = request.output;
    const OutputKind kind = *request.kind;
    Reporter reporter;
    Output out;
    OutputGuard guard;
    ProtectInput(guard, input);
    const std::optional<Source> source = readSource(input, readLimitFor(kind, request.options), reporter);
    if (!source)
        return ConverterFailed;
    if (source->pictureCount() != 1) {
        reporter.fail(DisplayName(input), QStringLiteral("The group holds %1 pictures; convert it with --output-dir.")
                                              .arg(QString::number(source->pictureCount())));
        return ConverterFailed;
    }
    const QString label = DisplayName(input);
    if (const std::optional<QString> refusal = RefusalOf(guard, output)) {
        reporter.fail(label, *refusal);
        return ConverterFailed;
    }
    const SourcePicture picture = source->picture(0);
    // The variable is named after the output file, or the input when that
    // is standard output.
    const QString nameSource = output != Standard ? output : input != Standard ? input : QString();
    const VariableNames names = namesFor(picture, false, nameSource, label, kind, request, reporter);
    if (const std::optional<QByteArray> bytes = encode(picture, kind, names, label, request, reporter))
        Outputs(guard, reporter, out, false).write(output, *bytes, label);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// The guard of a group's run: every input protected, the output checked.
bool groupOutputRefused(const Request &request, OutputGuard &guard, Reporter &reporter, const QString &shown)
{
    for (const QString &input : request.files)
        ProtectInput(guard, input);
    if (const std::optional<QString> refusal = RefusalOf(guard, request.output)) {
        reporter.fail(shown, *refusal);
        return true;
    }
    return false;
}

// Every picture of every input in one group file of the Z80 models. A Z80
// picture keeps its kind, anything else becomes a TI-83 Plus picture; the
// names are tokens, each taken once, a picture's own kept where it can be.
// All names are known before the first picture is encoded, so the inputs
// stay in memory: at most those of ten pictures of each kind of name.
int runZ80Group(const Request &request, const QString &shown)
{
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (groupOutputRefused(request, guard, reporter, shown))
        return ConverterFailed;
    struct Member
    {
        qsizetype source;
        qsizetype index;
        OutputKind kind;
        QString label;
    };
    std::vector<Source> sources;
    QList<Member> members;
    std::vector<std::pair<TiPictureKind, std::string>> wanted;
    for (const QString &input : request.files) {
        std::optional<Source> source = readSource(input, readLimitFor(OutputKind::Ti83Plus, request.options), reporter);
        if (!source)
            continue;
        for (qsizetype i = 0; i < source->pictureCount(); ++i) {
            const TiPictureKind own = source->pictureKind(i);
            const OutputKind kind = own == TiPictureKind::None ? OutputKind::Ti83Plus : PictureKindOf(source->model(), own);
            QString label = DisplayName(input);
            if (source->group())
                label += QStringLiteral(": ") + QtText(TiPrintableName(CoreText(source->pictureName(i))));
            members.append({qsizetype(sources.size()), i, kind, label});
            wanted.emplace_back(FactsOf(kind).picture, CoreText(source->pictureName(i)));
        }
        sources.push_back(std::move(*source));
        // Refused as soon as the names run out, before more is read.
        if (const Result<std::vector<std::string>> names = TiGroupTokenNames(wanted); !names.ok()) {
            reporter.fail(shown, names.status);
            return ConverterFailed;
        }
    }
    const std::vector<std::string> names = TiGroupTokenNames(wanted).value;
    std::vector<Ti8xEntry> entries;
    for (qsizetype m = 0; m < members.size(); ++m) {
        const Member &member = members.at(m);
        const SourcePicture picture = sources.at(std::size_t(member.source)).picture(member.index);
        const VariableNames variable{QtText(names.at(std::size_t(m))), {}, request.options.comment};
        if (const std::optional<QByteArray> bytes = encode(picture, member.kind, variable, member.label, request, reporter)) {
            std::vector<Ti8xEntry> made = Ti8xEntriesOf(CoreBytes(*bytes));
            entries.insert(entries.end(), made.begin(), made.end());
        }
    }
    if (entries.empty()) {
        reporter.fail(shown, QStringLiteral("Not written: no picture to put in the group."));
        return ConverterFailed;
    }
    const Result<Bytes> group = EncodeTi8xFile(TiModel::Ti83Plus, CoreText(request.options.comment), entries);
    if (!group.ok()) {
        reporter.fail(shown, group.status);
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(request.output, QtBytes(group.value), shown);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// Every picture of every input as one variable of one group file.
int runGroup(const Request &request)
{
    const QStringList &inputs = request.files;
    const QString &output = request.output;
    const QString shown = output == Standard ? QStringLiteral("standard output") : DisplayName(output);
    if (TiModelFactsOf(FactsOf(*request.kind).model).layout == TiLayout::Z80)
        return runZ80Group(request, shown);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (groupOutputRefused(request, guard, reporter, shown))
        return ConverterFailed;
    const TiModel model = FactsOf(*request.kind).model;
    const OutputKind pictureKind = PictureKindOf(model);
    std::vector<TiGroupEntry> entries;
    QHash<QString, QString> madeFrom;   // folder\name, as the calculator tells them apart -> label

    for (const QString &input : inputs) {
        const std::optional<Source> source = readSource(input, readLimitFor(pictureKind, request.options), reporter);
        if (!source)
            continue;
        for (qsizetype i = 0; i < source->pictureCount(); ++i) {
            QString label = DisplayName(input);
            if (source->group())
                label += QStringLiteral(": ") + QtText(TiPrintableName(CoreText(source->pictureName(i))));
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
            entries.push_back({CoreText(names.name), CoreText(names.folder), Ti92::PictureType, TiPictureDataOf(CoreBytes(*bytes))});
        }
    }
    if (entries.empty()) {
        reporter.fail(shown, QStringLiteral("Not written: no picture to put in the group."));
        return ConverterFailed;
    }
    const Result<Bytes> group = EncodeTiGroup(model, CoreText(request.options.comment), entries);
    if (!group.status.ok()) {
        reporter.fail(shown, group.status);
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(output, QtBytes(group.value), shown);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

int runBatch(const Request &request)
{
    const QStringList &inputs = request.files;
    const QString &dirPath = request.output;
    const std::optional<OutputKind> &to = request.kind;
    const QDir dir(dirPath);
    if (!QDir().mkpath(dirPath)) {
        PrintError(QStringLiteral("corvane-convert: %1: The folder cannot be created.\n").arg(DisplayName(dirPath)));
        return ConverterFailed;
    }
    ProgressBar bar(stderr, inputs.size(), !Quiet() && isatty(fileno(stderr)) && inputs.size() >= InputsForProgressBar);
    Reporter reporter(&bar);
    Output out;
    // Every input is known before the first output is written, so that no
    // output of the batch replaces an input still to be read.
    OutputGuard guard;
    for (const QString &input : inputs)
        ProtectInput(guard, input);
    Outputs outputs(guard, reporter, out, true);

    for (const QString &input : inputs) {
        // An image becomes a TI-92 picture unless --to says otherwise.
        const ImageBounds readLimit = readLimitFor(to.value_or(OutputKind::Ti92), request.options);
        if (const std::optional<Source> source = readSource(input, readLimit, reporter)) {
            // One picture at a time: decoded, written and let go.
            for (qsizetype i = 0; i < source->pictureCount(); ++i) {
                const OutputKind kind = to ? *to : PictureKindOf(source->model(), source->pictureKind(i));
                QString label = DisplayName(input);
                QString baseName = input == Standard ? QStringLiteral("pic") : QFileInfo(input).completeBaseName();
                if (source->group()) {
                    const QString member = source->pictureName(i);
                    label += QStringLiteral(": ") + QtText(TiPrintableName(CoreText(member)));
                    baseName = QtText(TiFileNameOf(CoreText(member)));
                    if (baseName != member)
                        reporter.note(label, QStringLiteral("the file is named %1").arg(baseName + u'.' + SuffixOf(kind)));
                }
                const QString output = dir.filePath(baseName + u'.' + SuffixOf(kind));
                if (const std::optional<std::string> refusal = guard.refusal(CoreText(output))) {
                    reporter.fail(label, QtText(*refusal));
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
    if (inputs.size() > 1 && !Quiet()) {
        PrintError(QStringLiteral("corvane-convert: %1 converted, %2 failed\n")
                       .arg(QString::number(reporter.conversions()), QString::number(reporter.failures())));
    }
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}


} // namespace

int RunConvert(const Request &request)
{
    switch (request.target) {
    case Request::Target::Folder:
        return runBatch(request);
    case Request::Target::Group:
        return runGroup(request);
    case Request::Target::File:
        break;
    }
    return runConvertOne(request);
}
