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
#include <QSet>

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
    if (status.error != CodecError::TooLarge)
        return text;
    if (kind == PbmKind) {
        return QStringLiteral("%1 A PBM file holds at most %2 x %2 pixels that can be read back; --fit WxH scales it down.")
            .arg(text, QString::number(MostPbmSide));
    }
    if (!kind.ti)
        return text;
    const QSize most = LimitFor(kind, ConvertOptions());
    // A picture of one size holds exactly its pixels; the CE's .8ca is an image.
    const QString holds = QStringLiteral("%1 A %2 %3 holds %4%5 x %6 pixels")
                              .arg(text, QtText(std::string(TiModelRowOf(kind.ti->model).name)),
                                   kind.ti->role == TiRole::Image ? QStringLiteral("image") : QStringLiteral("picture"),
                                   FixedSize(*kind.ti) ? QString() : QStringLiteral("at most "),
                                   QString::number(most.width()), QString::number(most.height()));
    // --fit none asked for the refusal; anything else could not fit.
    switch (options.fit) {
    case ConvertOptions::Fit::Box:
        return holds + QStringLiteral(", less than the --fit box of %1.")
                           .arg(QtText(SizeDetail(options.box.width(), options.box.height())));
    case ConvertOptions::Fit::None:
    case ConvertOptions::Fit::Auto:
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

// The names of one run's variables, each taken once as the calculator
// tells them apart: a folder and a name in any case on the 68k models, a
// token on the others (pictures and colour pictures share the Pic names).
// A calculator keeps one variable of a name, so that of two pictures of a
// run named alike only the one sent last would stay on it.
class RunNames
{
public:
    struct Taken
    {
        QString name;     // empty: refused
        QString holder;   // the picture that has the name asked for, when it was not free
    };

    // A 68k variable's name. One the converter made from a file's name
    // takes the smallest number that frees it, the name cut to keep 8
    // characters ("pic2", "holiday2"; after a digit behind a "_", as
    // "img_1_2" is no img_12), as a file manager numbers a copy:
    // a user converting photos named alike (2024-01.png, 2024-02.png, or
    // holiday_photo_1.png and _2, both "holiday_") means every one to
    // reach the calculator, and is told which is which. A variable's own
    // name (a group member's, --name) is its owner's, which a program may
    // use: a second one of it is refused, naming both.
    Taken take(const QString &folder, const QString &name, bool made, const QString &label)
    {
        const auto held = m_holders.constFind(keyOf(folder, name));
        if (held == m_holders.cend()) {
            m_holders.insert(keyOf(folder, name), label);
            return {name, {}};
        }
        if (!made)
            return {{}, *held};
        for (int n = 2;; ++n) {
            const QString number = QString::number(n);
            QString numbered = name.left(Ti92::VarNameSize - number.size());
            if (numbered.back().isDigit())
                numbered = numbered.left(Ti92::VarNameSize - number.size() - 1) + u'_';
            numbered += number;
            if (!m_holders.contains(keyOf(folder, numbered))) {
                m_holders.insert(keyOf(folder, numbered), label);
                return {numbered, *held};
            }
        }
    }

    // A Z80 picture's token: its own (a TI input's, --name) while no
    // picture of the run has it, else the first one left, in the order of
    // the inputs (Pic1, Pic2 ... Pic0), as a group's members are named;
    // nothing once the ten of its kind are taken. A batch writes as it
    // reads, so a picture's own token is kept only if no picture before it
    // took it.
    std::optional<QString> takeToken(const TiKind &kind, const QString &own)
    {
        if (const Result<TiToken> token = ParseTiTokenName(CoreText(own), kind);
            token.ok() && !m_tokens.contains(QtText(token->name))) {
            m_tokens.insert(QtText(token->name));
            return QtText(token->name);
        }
        for (const TiTokenName &token : TiTokenNames(kind)) {
            const QString name = QtText(token.name);
            if (!m_tokens.contains(name)) {
                m_tokens.insert(name);
                return name;
            }
        }
        return std::nullopt;
    }

    // A name taken for a picture that was then not written, free again.
    void release(const VariableNames &names, bool token)
    {
        if (token)
            m_tokens.remove(names.name);
        else
            m_holders.remove(keyOf(names.folder, names.name));
    }

private:
    static QString keyOf(const QString &folder, const QString &name) { return (folder + u'\\' + name).toLower(); }

    QHash<QString, QString> m_holders;   // folder\name -> the picture that has it
    QSet<QString> m_tokens;
};

// How a picture's variable is asked to be named, before the run makes the
// name its own: --name, a TI variable's own name (a group's member) or a
// valid one made from the file it came from.
struct WantedName
{
    VariableNames names;   // a Z80 picture's name is its token, or empty for the first one left
    bool made = false;     // made from nameSource's name
};

WantedName wantedName(const SourcePicture &picture, bool groupMember, const QString &nameSource, OutputKind kind,
                      const Request &request)
{
    WantedName wanted;
    VariableNames &names = wanted.names;
    names.comment = request.options.comment;
    if (kind.tokens()) {
        if (request.name)
            names.name = QtText(*request.name);
        else if (const Result<TiToken> own = ParseTiTokenName(CoreText(picture.varName), *kind.ti); own.ok())
            names.name = QtText(own->name);
        return wanted;
    }
    // An image file holds no variable to name.
    if (!kind.ti)
        return wanted;
    names.folder = request.options.folder.value_or(
        picture.folder.isEmpty() ? QString::fromLatin1(TiDefaultFolder) : picture.folder);
    if (request.name) {
        names.name = QtText(*request.name);
    } else if (groupMember) {
        names.name = picture.varName;
    } else {
        names.name = QtText(TiNameOfFile(CoreText(nameSource), kind.ti));
        wanted.made = true;
    }
    return wanted;
}

// The picture's names, unique in the run, and said where they are not its
// file's: tokens, when sayTokens, for each picture not named by its own.
// Nothing when the run refuses the name (notWritten begins the reason).
std::optional<VariableNames> namesInRun(const SourcePicture &picture, bool groupMember, const QString &nameSource,
                                        const QString &label, OutputKind kind, const Request &request,
                                        RunNames &run, bool sayTokens, const QString &notWritten, Reporter &reporter)
{
    WantedName wanted = wantedName(picture, groupMember, nameSource, kind, request);
    VariableNames &names = wanted.names;
    if (kind.tokens()) {
        const std::optional<QString> token = run.takeToken(*kind.ti, names.name);
        if (!token) {
            reporter.fail(label, QStringLiteral("%1: the calculator tells at most %2 pictures of this kind apart, %3, "
                                                "and this run has named them all.")
                                     .arg(notWritten, QString::number(kind.ti->nameCount),
                                          QtText(TiTokenRange(*kind.ti))));
            return std::nullopt;
        }
        if (*token != names.name && (sayTokens || !names.name.isEmpty()))
            reporter.note(label, QStringLiteral("the variable is named %1").arg(*token));
        names.name = *token;
        return names;
    }
    if (!kind.ti)
        return names;
    const RunNames::Taken taken = run.take(names.folder, names.name, wanted.made, label);
    if (taken.name.isEmpty()) {
        reporter.fail(label, QStringLiteral("%1: %2 and %3 would both be the variable %4\\%5.")
                                 .arg(notWritten, taken.holder, label, names.folder, names.name));
        return std::nullopt;
    }
    if (!taken.holder.isEmpty())
        reporter.note(label, QStringLiteral("the variable is named %1, as %2 is %3").arg(taken.name, taken.holder, names.name));
    else if (wanted.made)
        noteName(names.name, QFileInfo(nameSource).fileName().section(u'.', 0, 0), label, reporter);
    names.name = taken.name;
    return names;
}

// "92g, 8xg": the first group of each layout, as examples.
QString groupExamples()
{
    QStringList groups;
    QList<TiLayout> layouts;
    for (const OutputKind &kind : OutputKinds()) {
        if (kind.group() && !layouts.contains(LayoutOf(*kind.ti))) {
            layouts << LayoutOf(*kind.ti);
            groups << SuffixOf(kind);
        }
    }
    return groups.mid(0, 2).join(QStringLiteral(", "));
}

// A picture an input gives the run: a TI file's picture, or a frame of an
// image (index from 0); label names it in messages.
struct Taken
{
    qsizetype index;
    QString label;
};

// The pictures the run takes from an input: every picture of a TI file;
// of an animation its first frame, the one --frame names, or with
// everyFrame (a group) each frame. An animation whose other frames are
// left is said once. Nothing when --frame names none (the reporter knows).
QList<Taken> takenFrom(const Source &source, const QString &input, const Request &request, bool everyFrame,
                       Reporter &reporter)
{
    const QString shown = DisplayName(input);
    QList<Taken> taken;
    if (source.model()) {
        for (qsizetype i = 0; i < source.pictureCount(); ++i)
            taken.append({i, source.group() ? QStringLiteral("%1: %2").arg(shown, QtText(TiPrintableName(CoreText(source.pictureName(i)))))
                                            : shown});
        return taken;
    }
    const int frames = source.frames();
    if (request.frame) {
        if (*request.frame <= frames)
            return {{*request.frame - 1, shown}};
        reporter.fail(shown, frames == 1 ? QStringLiteral("The image has one frame; --frame takes 1.")
                                         : QStringLiteral("The image has %1 frames; --frame takes 1 to %1.")
                                               .arg(QString::number(frames)));
        return {};
    }
    if (everyFrame && frames > 1) {
        for (int f = 0; f < frames; ++f)
            taken.append({f, QStringLiteral("%1: frame %2").arg(shown, QString::number(f + 1))});
        return taken;
    }
    if (frames > 1) {
        reporter.note(shown, QStringLiteral("an animation of %1 frames: the first is converted; --frame N takes "
                                            "another, a group kind (--to %2 ...) every frame")
                                 .arg(QString::number(frames), groupExamples()));
    }
    return {{0, shown}};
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
    if (prepared.fittedTo.isValid())
        reporter.note(label, QStringLiteral("scaled down to fit: %1")
                                 .arg(QtText(SizeDetail(prepared.fittedTo.width(), prepared.fittedTo.height()))));
    if (prepared.centredOf.isValid())
        reporter.note(label, QStringLiteral("centred: the middle of %1")
                                 .arg(QtText(SizeDetail(prepared.centredOf.width(), prepared.centredOf.height()))));
    if (prepared.made.chosen)
        reporter.note(label, chosenRule(prepared.made, kind.ti && ColoursOf(*kind.ti) == TiColours::Palette));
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
    const QString input = QtText(request.files.front());
    const QString output = QtText(request.output);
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
    if (const std::optional<QString> refusal = RefusalOf(guard, output)) {
        reporter.fail(DisplayName(input), *refusal);
        return ConverterFailed;
    }
    const QList<Taken> taken = takenFrom(*source, input, request, false, reporter);
    if (taken.isEmpty())
        return ConverterFailed;
    const QString &label = taken.first().label;
    const SourcePicture picture = source->picture(taken.first().index);
    // The variable is named after the output file, or the input when that
    // is standard output.
    const QString nameSource = output != Standard ? output : input != Standard ? input : QString();
    RunNames run;
    const std::optional<VariableNames> names
        = namesInRun(picture, false, nameSource, label, kind, request, run, false, QStringLiteral("Not written"), reporter);
    if (!names)
        return ConverterFailed;
    if (const std::optional<QByteArray> bytes = encode(picture, kind, *names, label, request, reporter))
        Outputs(guard, reporter, out, false).write(output, *bytes, label);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// The guard of a group's run: every input protected, the output checked.
bool groupOutputRefused(const Request &request, OutputGuard &guard, Reporter &reporter, const QString &shown)
{
    for (const std::string &input : request.files)
        ProtectInput(guard, input);
    if (const std::optional<QString> refusal = RefusalOf(guard, QtText(request.output))) {
        reporter.fail(shown, *refusal);
        return true;
    }
    return false;
}

// Every picture of every input in one group file of the Z80 models. A
// picture of a kind the group holds keeps its kind (a CE picture in a
// .8xg), anything else becomes a picture of the group's model; the names
// are tokens, each taken once, a picture's own kept where it can be. All
// names are known before the first picture is encoded, so the inputs stay
// in memory: at most those of ten pictures of each kind of name.
int runZ80Group(const Request &request, const QString &shown)
{
    const TiKind &groupKind = *request.kind->ti;
    const OutputKind modelPicture{&TiPictureOfModel(groupKind.model), ImageFile::None};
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
    std::vector<std::pair<const TiKind *, std::string>> wanted;
    for (const QString &input : QtTexts(request.files)) {
        std::optional<Source> source = readSource(input, readLimitFor(modelPicture, request.options), reporter);
        if (!source)
            continue;
        for (const Taken &taken : takenFrom(*source, input, request, true, reporter)) {
            const TiKind *own = source->pictureKind(taken.index);
            const bool held = own && own->writes && own->group == groupKind.id;
            const OutputKind kind = held ? OutputKind{own, ImageFile::None} : modelPicture;
            members.append({qsizetype(sources.size()), taken.index, kind, taken.label});
            wanted.emplace_back(kind.ti, CoreText(source->pictureName(taken.index)));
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
    const Result<Bytes> group = EncodeTi8xFile(groupKind.model, CoreText(request.options.comment), entries);
    if (!group.ok()) {
        // The pictures fit one by one; together they are more than one file holds.
        if (group.status.error == CodecError::TooLargeForFile) {
            reporter.fail(shown, QStringLiteral("%1 Put fewer pictures in it, or each in a file of its own with --output-dir.")
                                     .arg(QtErrorText({CodecError::GroupTooLarge, group.status.detail})));
        } else {
            reporter.fail(shown, group.status);
        }
        return ConverterFailed;
    }
    Outputs(guard, reporter, out, false).write(QtText(request.output), QtBytes(group.value), shown);
    return Finished(out, reporter.failed() ? ConverterFailed : ConverterDone);
}

// Every picture of every input as one variable of one group file.
int runGroup(const Request &request)
{
    const QStringList inputs = QtTexts(request.files);
    const QString output = QtText(request.output);
    const QString shown = output == Standard ? QStringLiteral("standard output") : DisplayName(output);
    if (LayoutOf(*request.kind->ti) == TiLayout::Z80)
        return runZ80Group(request, shown);
    Reporter reporter;
    Output out;
    OutputGuard guard;
    if (groupOutputRefused(request, guard, reporter, shown))
        return ConverterFailed;
    const TiModel model = request.kind->ti->model;
    const OutputKind pictureKind{&TiPictureOfModel(model), ImageFile::None};
    std::vector<TiGroupEntry> entries;
    RunNames run;
    for (const QString &input : inputs) {
        const std::optional<Source> source = readSource(input, readLimitFor(pictureKind, request.options), reporter);
        if (!source)
            continue;
        for (const Taken &taken : takenFrom(*source, input, request, true, reporter)) {
            const SourcePicture picture = source->picture(taken.index);
            const std::optional<VariableNames> names = namesInRun(picture, source->group(), input, taken.label, pictureKind,
                                                                  request, run, false, QStringLiteral("Not put in the group"),
                                                                  reporter);
            if (!names)
                continue;
            const std::optional<QByteArray> bytes = encode(picture, pictureKind, *names, taken.label, request, reporter);
            if (!bytes) {
                run.release(*names, false);
                continue;
            }
            entries.push_back({CoreText(names->name), CoreText(names->folder), Ti92::PictureType,
                               TiPictureDataOf(CoreBytes(*bytes))});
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

// The folders that making path would create, deepest first.
QStringList missingFolders(const QString &path)
{
    QStringList missing;
    QString at = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(at)) {
        missing << at;
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return missing;
}

int runBatch(const Request &request)
{
    const QStringList inputs = QtTexts(request.files);
    const QString dirPath = QtText(request.output);
    const std::optional<OutputKind> &to = request.kind;
    const QDir dir(dirPath);
    // Made before the first input is read, so that a folder that cannot
    // be made is said once; taken away again when nothing went into it.
    const QStringList made = missingFolders(dirPath);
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
    RunNames run;
    for (const QString &input : inputs) {
        // An image becomes a TI-92 picture unless --to says otherwise.
        const ImageBounds readLimit = readLimitFor(to.value_or(DefaultKind()), request.options);
        if (const std::optional<Source> source = readSource(input, readLimit, reporter)) {
            // One picture at a time: decoded, written and let go.
            for (const Taken &taken : takenFrom(*source, input, request, false, reporter)) {
                const qsizetype i = taken.index;
                const QString &label = taken.label;
                const OutputKind kind = to ? *to : OwnKindOf(source->pictureKind(i));
                QString baseName = input == Standard ? QStringLiteral("pic") : QFileInfo(input).completeBaseName();
                if (source->group()) {
                    const QString member = source->pictureName(i);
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
                const std::optional<VariableNames> names = namesInRun(picture, source->group(), output, label, kind, request,
                                                                      run, true, QStringLiteral("Not written"), reporter);
                if (!names)
                    continue;
                if (const std::optional<QByteArray> bytes = encode(picture, kind, *names, label, request, reporter))
                    outputs.write(output, *bytes, label);
                else
                    run.release(*names, kind.tokens());
            }
        }
        bar.advance();
    }
    outputs.commit();
    bar.clear();
    if (reporter.conversions() == 0) {
        for (const QString &folder : made)
            QDir().rmdir(folder);
    }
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
