// How much like the picture a calculator picture looks. Photographs,
// documents and screenshots from Debian's packages and line art drawn
// here, each made into a TI-92 and a TI-84 Plus picture by the
// converter's default rule, by its other methods and by its peers at the
// same size: ImageMagick's Floyd-Steinberg, ordered and 50 % threshold,
// and the calculator maker's own software, which thresholds at 42 % of
// the histogram (the darkest 42 % of the pixels black). Each is scored
// under both models of the eye (qualitymeasures.h): blurred SSIM and
// the error seen through a contrast sensitivity model, on lightness and
// on light, and by how much darker or lighter it looks (mean L*). Line
// art is also scored by the share of pixels equal to its own two-tone
// drawing. Numbers can favour what they assume; the contact sheets are
// for looking.
//   bench_quality [--sheets DIR] [--blind DIR [--seed N]] [--only NAME]
//                 [--show VERSION,...]
// --sheets writes a contact sheet per picture (the source at the
// calculator's size, ours, each peer, 3 x) and the tables as scores.txt;
// --blind writes sheets for a blind ranking: the versions under letters
// shuffled per sheet, the key in key.txt beside them; --show names the
// versions both show, instead of ours, the earlier defaults and the peers.
#include "qualitymeasures.h"
#include "qualitypictures.h"
#include "qualitysheets.h"

#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "picture/calculatorpicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

namespace {

// Makes calculator pictures from each bench picture in many ways and scores them against the same
// picture resampled to the same size. For each picture and target, main works out where the
// picture lies on the screen, asks each version for that part, measures the results and prints a
// table. The scores are kept per version in the order of the picture and target pairs, and the
// kind of each pair is kept in a parallel list, from which the summaries by kind are made. Text
// printed with say is also gathered for scores.txt. Timings of the dithering and of a preview come
// last.
struct Target
{
    const char *name;
    QSize size;
    bool fixed;
};
// The first entry has a second use: the blind key is written only while it is being worked on.
const Target Targets[] = {{"TI-92", {239, 103}, false}, {"TI-84 Plus", {96, 63}, true}};

// One way of making a calculator picture.
struct Version
{
    // Also the key into the scores, the column heading and the word that --show matches, so names
    // must be unique. The summaries look up "ours" and "before" by these very strings.
    const char *name;
    // A peer gets a line in the summaries that counts how often ours is ahead of it.
    bool peer;
    bool shown;   // on the contact and blind sheets
    // Gets the source both as a file and as a ready maker, so that outside programs and the
    // converter's own code fit one signature. The image returned must have the size of part, or it
    // is not scored.
    std::function<QImage(const QString &file, const PictureMaker &, const CalculatorTarget &, const QRect &part)> make;
};

// Runs ImageMagick's convert and reads its result back; a null image means that it failed. The
// options come after the resize, and convert applies its operators in order, so dithering and
// thresholds work on the final pixels. Transparency is laid over white before that. The "!" makes
// the size exact, whatever the source's proportions, and the extension of out chooses the file
// format.
QImage magick(const QString &source, QSize size, const QStringList &options, const QString &out)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  QStringList{source, QStringLiteral("-background"), QStringLiteral("white"), QStringLiteral("-alpha"),
                              QStringLiteral("remove"), QStringLiteral("-alpha"), QStringLiteral("off"),
                              QStringLiteral("-resize"), QStringLiteral("%1x%2!").arg(size.width()).arg(size.height())}
                      + options + QStringList{out});
    // False as well when convert could not be started or took over a minute. Returning here also
    // matters because callers reuse the output name: a file left by an earlier call would
    // otherwise be read as this one's result.
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// The darkest 42 % black, of the picture scaled and made grey by ImageMagick.
QImage histogramThreshold(const QString &source, QSize size, const QString &folder)
{
    const QImage grey = magick(source, size, {QStringLiteral("-colorspace"), QStringLiteral("Gray")},
                               QDir(folder).filePath(QStringLiteral("grey.pgm")));
    if (grey.isNull())
        return {};
    std::array<int, 256> histogram{};
    // The three channels are equal here, so qGray gives back the grey level itself and it can
    // serve as the index.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[std::size_t(qGray(grey.pixel(x, y)))];
    // For 239 x 103 that is 0.42 x 24617 = 10339.14, so 10339 pixels.
    const int wanted = int(std::lround(0.42 * grey.width() * grey.height()));
    int level = 0;
    // Raises the level as long as the whole next bin still fits. With 10, 30 and 20 pixels at
    // levels 0, 1 and 2 and 42 wanted, it takes 10, then 40, and stops at level 2 because 60 is
    // too many: 40 pixels turn black. A bin is never split, so the black pixels can be fewer than
    // wanted but not more.
    for (int below = 0; level < 256 && below + histogram[std::size_t(level)] <= wanted; ++level)
        below += histogram[std::size_t(level)];
    QImage out(grey.size(), QImage::Format_RGB32);
    // The comparison is strict because the bin at the level itself was not counted among the dark
    // ones.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            out.setPixel(x, y, qGray(grey.pixel(x, y)) < level ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return out;
}

// Makes the converter's picture for the whole target and cuts out the part the source covers, so
// that it lines up with the reference pixel for pixel and any margin stays out of the scores.
QImage ours(const PictureMaker &maker, const CalculatorTarget &target, const QRect &part, PictureRule rule,
            DitherMethod method, DitherSpace space)
{
    PictureOptions options;
    options.scaled = true;
    options.rule = rule;
    options.method = method;
    options.space = space;
    return ImageOfRaster(maker.make(target, options).image).copy(part);
}

// Binary search with another model of the eye's blur, straight on the rules.
QImage searched(const QImage &source, const QRect &part, float sigma, float sharpen = 0, float radius = 1, float wide = 0)
{
    // The resampler is handed a bare pointer into this image, so the pixel format must be the
    // four-byte one and the image must stay alive through the call.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    PictureOptions options;
    options.scaled = true;
    // The part already has the proportions that the placement chose, so the source is simply
    // stretched onto it.
    options.shape = PictureShape::Stretch;
    const Placement place = PlaceFor(CoreSize(source.size()), {CoreSize(part.size()), false, TargetColours::BlackWhite}, options);
    const LinearPicture scaled = ResampleArea({rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine()},
                                              place.source, place.width, place.height);
    std::vector<float> values(std::size_t(place.width) * std::size_t(place.height));
    // Four values per pixel, hence the step of 4. Each pixel becomes one number: its luminance
    // over white, carried into the lightness space in which the search works.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = InDitherSpace(LuminanceOverWhite(&scaled.rgba[i * 4]), DitherSpace::Lightness);
    values = Sharpened(values, place.width, place.height, sharpen, radius);
    // A second sharpening at radius 6, applied to the result of the first; a wide of 0 leaves it
    // out.
    if (wide > 0)
        values = Sharpened(values, place.width, place.height, wide, 6.0F);
    // The search does not start from nothing: it refines a Floyd-Steinberg pattern of the same
    // values, with sigma as the width of the blur.
    const std::vector<std::uint8_t> dots = RefinedBySearch(
        values, place.width, place.height, DitherTwoTone(values, place.width, place.height, DitherMethod::FloydSteinberg),
        sigma);
    QImage out(place.width, place.height, QImage::Format_RGB32);
    // A dot that is not zero is white.
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x)
            out.setPixel(x, y, dots[std::size_t(y * place.width + x)] ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return out;
}

// Lists the ways to be compared; their order is the order of the table columns and of the sheets.
// The helpers below return functions that hold copies of their settings, because they are called
// long after this function has returned.
std::vector<Version> versions(const QString &folder)
{
    using R = PictureRule;
    using M = DitherMethod;
    using S = DitherSpace;
    const auto rule = [](R r, M m, S s) {
        return [r, m, s](const QString &, const PictureMaker &maker, const CalculatorTarget &target, const QRect &part) {
            return ours(maker, target, part, r, m, s);
        };
    };
    // These versions all write to the same im.pbm. That works because magick has read the image
    // into memory before the next version runs.
    const auto im = [folder](QStringList options) {
        return [folder, options](const QString &file, const PictureMaker &, const CalculatorTarget &, const QRect &part) {
            return magick(file, part.size(), options, QDir(folder).filePath(QStringLiteral("im.pbm")));
        };
    };
    // Reads the saved file instead of asking the maker, since the maker's options offer no sigma.
    const auto sigma = [](float s, float sharpen = 0, float radius = 1, float wide = 0) {
        return [s, sharpen, radius, wide](const QString &file, const PictureMaker &, const CalculatorTarget &, const QRect &part) {
            return searched(QImage(file), part, s, sharpen, radius, wide);
        };
    };
    // The default before photographs were made bolder and line art's
    // flat tones patterned: photographs at their own contrast, sharpened
    // and searched; documents by the adaptive threshold and line art by
    // the picture's threshold, each alone.
    const auto round1 = [](const QString &file, const PictureMaker &maker, const CalculatorTarget &target, const QRect &part) {
        // The maker's own judgement of the picture picks the branch. The order counts: a picture
        // that is both black and white and a document takes the first.
        const PictureLook &look = maker.look();
        if (look.blackAndWhite)
            return ours(maker, target, part, R::BlackOnly, M::None, S::Lightness);
        if (look.document)
            return ours(maker, target, part, R::Adaptive, M::None, S::Lightness);
        // Sharpened by 1.0 at radius 1.5 and then by 0.7 at the wide radius, before the search
        // with the converter's own sigma.
        if (look.photograph)
            return searched(QImage(file), part, BinarySearchSigma, 1.0F, 1.5F, 0.7F);
        // Spelled out instead of calling ours, which has no way to pass the threshold found for
        // this picture.
        PictureOptions options;
        options.scaled = true;
        options.rule = R::Threshold;
        options.threshold = look.threshold;
        return ImageOfRaster(maker.make(target, options).image).copy(part);
    };
    return {
        {"ours", false, true, rule(R::Auto, M::FloydSteinberg, S::Lightness)},
        {"round1", false, true, round1},
        {"before", false, true, rule(R::Dither, M::FloydSteinberg, S::Linear)},
        {"dbs", false, false, rule(R::Dither, M::BinarySearch, S::Lightness)},
        {"im-fs", true, true, im({QStringLiteral("-dither"), QStringLiteral("FloydSteinberg"), QStringLiteral("-monochrome")})},
        {"im-o8x8", true, true, im({QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-ordered-dither"), QStringLiteral("o8x8")})},
        {"im-50%", true, true, im({QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-threshold"), QStringLiteral("50%")})},
        {"maker-42%", true, true,
         [folder](const QString &file, const PictureMaker &, const CalculatorTarget &, const QRect &part) {
             return histogramThreshold(file, part.size(), folder);
         }},
        {"dbs-enc", false, false, rule(R::Dither, M::BinarySearch, S::Encoded)},
        {"dbs-lin", false, false, rule(R::Dither, M::BinarySearch, S::Linear)},
        {"dbs-s0.7", false, false, sigma(0.7F)},
        {"dbs-s1.4", false, false, sigma(1.4F)},
        {"dbs-strong", false, false, sigma(1.0F, 1.5F, 1.5F, 1.5F)},
        {"fs", false, false, rule(R::Dither, M::FloydSteinberg, S::Lightness)},
        {"fs-enc", false, false, rule(R::Dither, M::FloydSteinberg, S::Encoded)},
        {"atkinson", false, false, rule(R::Dither, M::Atkinson, S::Lightness)},
        {"ordered", false, false, rule(R::Dither, M::Ordered, S::Lightness)},
        {"thresh", false, false, rule(R::Threshold, M::None, S::Lightness)},
    };
}

// One version's results for one picture on one target. The L* fields compare lightness planes, the
// others compare planes of light.
struct Scores
{
    double ssimLightness = 0;
    double ssimLight = 0;
    double seenLightness = 0;
    double seenLight = 0;
    double darker = 0;   // mean L* below the picture's
    double lone = 0;     // the share of dots unlike all eight neighbours, in %
    // Below zero means that there is no drawing to compare with; shares themselves start at 0, so
    // the two cannot be confused.
    double same = -1;    // line art: share equal to its drawing
};

// The position in this list is the measure's number everywhere: in HigherIsBetter, coarse, measure
// and the loops in main. A new measure has to be entered in all of them, and in Measures.
constexpr const char *MeasureNames[] = {"SSIM L*", "SSIM light", "seen err L*", "seen err light", "mean L* off", "lone dots %",
                                        "same as drawing"};
constexpr bool HigherIsBetter[] = {true, true, false, false, false, false, true};
constexpr int Measures = 7;
constexpr int SameMeasure = 6;
// Measures with two decimals; the others have four.
bool coarse(int m)
{
    return m >= 2 && m <= 5;
}

// Gives a measure by its number. The lightness offset comes back without its sign, so that in a
// mean a picture 5 too dark and one 5 too light make 5 and not 0.
double measure(const Scores &s, int i)
{
    switch (i) {
    case 0: return s.ssimLightness;
    case 1: return s.ssimLight;
    case 2: return s.seenLightness;
    case 3: return s.seenLight;
    case 4: return std::abs(s.darker);
    case 5: return s.lone;
    default: return s.same;
    }
}

// Everything said so far, kept for scores.txt.
QString out;
void say(const QString &text)
{
    std::fputs(qPrintable(text), stdout);
    out += text;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made. It replaces any platform set from
    // outside, so the program never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = temporary.path();
    const QStringList arguments = app.arguments();
    // Gives the word after an option, or an empty string when the option is absent or stands last.
    // Position 0 is the program's name and does not count as an option.
    const auto valueOf = [&](const char *option) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    const QString sheets = valueOf("--sheets");
    const QString blind = valueOf("--blind");
    const unsigned seed = valueOf("--seed").isEmpty() ? 30u : valueOf("--seed").toUInt();
    // The folders are made first, since saving an image or a file does not create them.
    for (const QString &dir : {sheets, blind})
        if (!dir.isEmpty())
            QDir().mkpath(dir);

    std::vector<BenchPicture> pictures = BenchPictures();
    // The name has to match exactly. With no match no pictures are left, and the tables, summaries
    // and timings that need one are skipped.
    if (const QString only = valueOf("--only"); !only.isEmpty())
        std::erase_if(pictures, [&](const BenchPicture &p) { return p.name != only; });
    std::vector<Version> all = versions(folder);
    if (const QString show = valueOf("--show"); !show.isEmpty()) {
        const QStringList names = show.split(u',');
        // The list replaces the flags of all versions, so one that is normally shown disappears
        // unless it is named. It affects only the sheets: every version is still made and scored.
        for (Version &v : all)
            v.shown = names.contains(QLatin1String(v.name));
    }
    say(QStringLiteral("Measures (qualitymeasures.h): SSIM of both blurred (higher is better) and the error seen through\n"
                       "a contrast sensitivity model (lower is better), on lightness (L*, dots resolved) and on light\n"
                       "(dots unresolved); mean L* off: how much darker (+) or lighter (-) than the picture; lone\n"
                       "dots: the share of dots unlike all eight neighbours, grain where a person sees specks (a\n"
                       "threshold has none, and it is no score: read it beside the others).\n"
                       "ours: the converter's default; round1: the default before it (photographs at their own\n"
                       "contrast, flat tones by the threshold alone); before: the default for photographs before\n"
                       "that (Floyd-Steinberg in linear light).\n"));

    // scores[version][picture/target]
    std::map<std::string, std::vector<Scores>> scores;
    std::vector<PictureKind> kindOf;
    QString key;
    // One generator serves all pictures in turn, so the same seed gives the same letters only with
    // the same pictures and shown versions; a picture run alone with --only can get other letters
    // than in a full run.
    std::mt19937 shuffle(seed);
    for (const BenchPicture &picture : pictures) {
        const QString file = QDir(folder).filePath(picture.name + QStringLiteral(".png"));
        // PNG is lossless, so versions that read the file start from the same pixels as those that
        // use the maker.
        picture.image.save(file);
        // Made once per picture and used for both targets and all versions.
        const PictureMaker maker(RasterOfImage(picture.image));
        std::vector<std::vector<Tile>> rows, blindRows;
        std::vector<int> letters;
        for (const Version &v : all)
            if (v.shown)
                letters.push_back(int(letters.size()));
        // After this, letters[k] is the letter of the k-th shown version. With 2, 0, 1 the first
        // goes under C, the second under A and the third under B. It is drawn once per picture, so
        // a letter means the same version in both rows of a sheet.
        std::shuffle(letters.begin(), letters.end(), shuffle);
        for (const Target &target : Targets) {
            PictureOptions options;
            options.scaled = true;
            const CalculatorTarget calculator{CoreSize(target.size), target.fixed, TargetColours::BlackWhite};
            // Where the picture lies on this target's screen. Only this part is compared, in every
            // version.
            const Placement place = PlaceFor(CoreSize(picture.image.size()), calculator, options);
            const QRect part(place.x, place.y, place.width, place.height);
            // The picture at the part's size, the same source pixels in each.
            PictureOptions exact = options;
            exact.shape = PictureShape::Stretch;
            // The reference comes from the same resampling as the converter's pictures but in full
            // colour, so the scores show what the reduction to two tones does and not a difference
            // in scaling.
            const QImage reference = ImageOfRaster(maker.make({CoreSize(part.size()), false, TargetColours::FullColour}, exact).image);
            const Plane lightness = LightnessPlane(reference), light = LightPlane(reference);
            // Null for pictures without a drawing of their own, which leaves out the share of
            // equal pixels below.
            const QImage truth = picture.drawing ? Drawn(picture.drawing, part.size(), true) : QImage();
            say(QStringLiteral("\n%1 (%2, %3), %4 at %5 x %6\n")
                    .arg(picture.name, QLatin1String(KindName(picture.kind)), picture.what, QLatin1String(target.name))
                    .arg(part.width())
                    .arg(part.height()));
            QString header = QStringLiteral("  %1").arg(QString(), -16);
            for (const Version &v : all)
                header += QStringLiteral(" %1").arg(QLatin1String(v.name), 9);
            say(header + u'\n');
            std::vector<Scores> here;
            std::vector<Tile> row{{QStringLiteral("%1, %2").arg(picture.name, QLatin1String(target.name)), reference}};
            std::vector<Tile> blindRow{{QStringLiteral("%1, %2").arg(picture.name, QLatin1String(target.name)), reference}};
            // Given its full size at once, because the tiles arrive in the order of the versions
            // and go to shuffled places.
            std::vector<Tile> lettered(letters.size());
            int shownIndex = 0;
            for (const Version &v : all) {
                const QImage made = v.make(file, maker, calculator, part);
                Scores s;
                // Planes can be compared only at equal sizes. When an image is missing or has
                // another size, its scores keep their initial values.
                if (!made.isNull() && made.size() == part.size()) {
                    const Plane l = LightnessPlane(made), y = LightPlane(made);
                    s.ssimLightness = BlurredSsim(lightness, l, part.width(), part.height());
                    s.ssimLight = BlurredSsim(light, y, part.width(), part.height());
                    s.seenLightness = SeenError(lightness, l, part.width(), part.height());
                    s.seenLight = SeenError(light, y, part.width(), part.height());
                    // Positive when the version looks darker: a picture with a mean L* of 60 made
                    // into dots with a mean of 55 gives 5.
                    s.darker = MeanOf(lightness) - MeanOf(l);
                    if (!truth.isNull())
                        s.same = SameShare(made, truth);
                    s.lone = 100 * LoneDotShare(made);
                }
                here.push_back(s);
                // Pushed for every version, measured or not, so that the lists stay equally long
                // and their indexes agree with kindOf.
                scores[v.name].push_back(s);
                if (v.shown) {
                    row.push_back({QLatin1String(v.name), made});
                    // The index counts shown versions only, as letters has no entries for the
                    // hidden ones.
                    const int letter = letters[std::size_t(shownIndex++)];
                    lettered[std::size_t(letter)] = {QString(QChar(u'A' + letter)), made};
                    // Both targets share their letters, so the key is written for one of them. The
                    // comparison is of pointers, which holds because target refers to an element
                    // of the same array.
                    if (target.name == Targets[0].name)
                        key += QStringLiteral("%1 %2=%3").arg(picture.name).arg(QChar(u'A' + letter)).arg(QLatin1String(v.name)) + u'\n';
                }
            }
            for (int m = 0; m < Measures; ++m) {
                if (m == SameMeasure && truth.isNull())
                    continue;
                QString line = QStringLiteral("  %1").arg(QLatin1String(MeasureNames[m]), -16);
                // The table keeps the sign of the lightness offset, which measure would drop, so
                // that darker and lighter can be told apart.
                for (const Scores &s : here)
                    line += QStringLiteral(" %1").arg(m == 4 ? s.darker : measure(s, m), 9, 'f', coarse(m) ? 2 : 4);
                say(line + u'\n');
            }
            kindOf.push_back(picture.kind);
            rows.push_back(row);
            blindRow.insert(blindRow.end(), lettered.begin(), lettered.end());
            blindRows.push_back(blindRow);
        }
        if (!sheets.isEmpty())
            ContactSheet(QStringLiteral("%1: %2 (%3). Source at the calculator's size, ours, earlier defaults, peers; 3 x")
                             .arg(picture.name, QLatin1String(KindName(picture.kind)), picture.what),
                         rows)
                .save(QDir(sheets).filePath(picture.name + QStringLiteral(".png")));
        // One column more than there are letters, for the reference that opens each row.
        if (!blind.isEmpty())
            ContactSheet(QStringLiteral("%1: the picture, then versions A to %2; 3 x")
                             .arg(picture.name)
                             .arg(QChar(u'A' + int(letters.size()) - 1)),
                         blindRows, 3, int(letters.size()) + 1)
                .save(QDir(blind).filePath(picture.name + QStringLiteral(".png")));
    }

    // Summaries by kind: the mean of each measure, and how often ours is
    // ahead of each peer.
    for (const PictureKind kind : {PictureKind::Photograph, PictureKind::Document, PictureKind::Screenshot, PictureKind::LineArt}) {
        // The positions of this kind's pairs, which index the scores of every version alike.
        std::vector<std::size_t> of;
        for (std::size_t i = 0; i < kindOf.size(); ++i)
            if (kindOf[i] == kind)
                of.push_back(i);
        if (of.empty())
            continue;
        say(QStringLiteral("\n%1s, %2 pictures and targets: mean of each measure\n").arg(QLatin1String(KindName(kind))).arg(of.size()));
        QString header = QStringLiteral("  %1").arg(QString(), -16);
        for (const Version &v : all)
            header += QStringLiteral(" %1").arg(QLatin1String(v.name), 9);
        say(header + u'\n');
        for (int m = 0; m < Measures; ++m) {
            // The first pair speaks for the whole kind: without a drawing there, the measure is
            // left out of the summary.
            if (m == SameMeasure && scores["ours"][of.front()].same < 0)
                continue;
            QString line = QStringLiteral("  %1").arg(QLatin1String(MeasureNames[m]), -16);
            for (const Version &v : all) {
                double sum = 0;
                // Taken through measure, so the lightness offset is averaged by its size here,
                // unlike the signed figures in the tables above.
                for (const std::size_t i : of)
                    sum += measure(scores[v.name][i], m);
                line += QStringLiteral(" %1").arg(sum / double(of.size()), 9, 'f', coarse(m) ? 2 : 4);
            }
            say(line + u'\n');
        }
        for (const Version &v : all) {
            // Peers, and the one earlier default that is named here.
            if (!v.peer && QLatin1String(v.name) != QLatin1String("before"))
                continue;
            QString line = QStringLiteral("  ours ahead of %1:").arg(QLatin1String(v.name), -9);
            // The first five only: the share of lone dots is not a score, and the share of equal
            // pixels exists only for drawings.
            for (int m = 0; m < 5; ++m) {
                int ahead = 0;
                for (const std::size_t i : of) {
                    const double a = measure(scores["ours"][i], m), b = measure(scores[v.name][i], m);
                    // A tie counts for ours, in either direction of better.
                    ahead += (HigherIsBetter[m] ? a >= b : a <= b) ? 1 : 0;
                }
                line += QStringLiteral("  %1 %2/%3").arg(QLatin1String(MeasureNames[m])).arg(ahead).arg(of.size());
            }
            say(line + u'\n');
        }
        if (kind == PictureKind::Photograph) {
            double worst = 0;
            for (const std::size_t i : of)
                worst = std::max(worst, std::abs(scores["ours"][i].darker));
            say(QStringLiteral("  ours: the furthest a photograph's mean L* is off: %1 (goal at most 10)\n").arg(worst, 0, 'f', 1));
        }
    }

    // Binary search's time on one 239 x 103 photograph, and a preview as
    // the import window makes it.
    const auto median = [](std::vector<qint64> times) {
        std::sort(times.begin(), times.end());
        return double(times[times.size() / 2]) / 1e6;
    };
    const auto photo = std::find_if(pictures.begin(), pictures.end(),
                                    [](const BenchPicture &p) { return p.kind == PictureKind::Photograph; });
    if (photo != pictures.end()) {
        PictureOptions options;
        options.scaled = true;
        // Cover fills the whole 239 x 103, so the plane has exactly the number of values that the
        // dithering calls are told to expect.
        options.shape = PictureShape::Cover;
        const QImage full = ImageOfRaster(
            PictureMaker(RasterOfImage(photo->image)).make({Size{239, 103}, false, TargetColours::FullColour}, options).image);
        const Plane lightness = LightnessPlane(full);
        const std::vector<float> values(lightness.begin(), lightness.end());
        std::vector<qint64> dbs, fs;
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer timer;
            timer.start();
            DitherTwoTone(values, 239, 103, DitherMethod::BinarySearch);
            dbs.push_back(timer.nsecsElapsed());
            // Starting again resets the clock, so the second figure does not include the search.
            timer.start();
            DitherTwoTone(values, 239, 103, DitherMethod::FloydSteinberg);
            fs.push_back(timer.nsecsElapsed());
        }
        say(QStringLiteral("\nDithering a 239 x 103 photograph (%1), median: direct binary search %2 ms (target 100 ms), "
                           "Floyd-Steinberg %3 ms\n")
                .arg(photo->name)
                .arg(median(dbs), 0, 'f', 1)
                .arg(median(fs), 0, 'f', 2));
        std::vector<qint64> times;
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer timer;
            timer.start();
            // Built anew inside the timing, because the figure is to run from the image to the
            // finished preview and not from a ready maker.
            const PictureMaker maker(RasterOfImage(photo->image));
            // Another brightness for each run, 0 to 10, as if a slider were being moved.
            options.tone.brightness = run;
            maker.make({Size{239, 103}, true, TargetColours::BlackWhite}, options);
            times.push_back(timer.nsecsElapsed());
        }
        say(QStringLiteral("A preview of %1 (%2 x %3) onto 239 x 103, from the image: median %4 ms (target 50 ms)\n")
                .arg(photo->name)
                .arg(photo->image.width())
                .arg(photo->image.height())
                .arg(median(times), 0, 'f', 1));
    }
    // Written here, when all tables and timings have been said; the note on the blind sheets below
    // comes later and is only printed.
    if (!sheets.isEmpty()) {
        QFile scoresFile(QDir(sheets).filePath(QStringLiteral("scores.txt")));
        if (scoresFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            scoresFile.write(out.toUtf8());
    }
    // The key goes to a file and its contents are not printed, so reading the program's output
    // does not give the letters away.
    if (!blind.isEmpty()) {
        QFile keyFile(QDir(blind).filePath(QStringLiteral("key.txt")));
        if (keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            keyFile.write(key.toUtf8());
        say(QStringLiteral("Blind sheets in %1, their key in %1/key.txt\n").arg(blind));
    }
    return 0;
}
