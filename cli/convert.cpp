#include "cli/convert.h"

#include "codec/ti92format.h"
#include "common/text.h"
#include "picture/calculatorpicture.h"
#include "picture/imagefiles.h"
#include "picture/packedraster.h"
#include "picture/picturetarget.h"
#include "picture/rasterfiles.h"
#include "picture/tiraster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

const std::vector<OutputKind> &kinds()
{
    static const std::vector<OutputKind> all = [] {
        std::vector<OutputKind> list;
        for (const TiKind &kind : TiKinds) {
            if (kind.writes)
                list.push_back({&kind, ImageFile::None});
        }
        list.insert(list.end(), {BmpKind, PngKind, PbmKind});
        return list;
    }();
    return all;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

SourcePicture decodeTiPicture(ByteView bytes, const TiVariable &var)
{
    SourcePicture picture;
    picture.varName = var.name;
    picture.folder = var.folder;
    const TiPictureFacts facts = CheckTiPicture(bytes, var);
    picture.damage = facts.problems;
    picture.kind = var.kind;
    if (var.layout != TiLayout::M68k) {
        Result<Raster> decoded = DecodeTiPictureRaster(bytes, var);
        picture.status = decoded.status;
        picture.image.raster = std::move(decoded.value);
        return picture;
    }
    if (!facts.decodable) {
        picture.status = {CodecError::DamagedPicture, Joined(facts.problems, "; ")};
        return picture;
    }
    Result<Raster> decoded = DecodePackedTiRaster(bytes, var, facts);
    picture.status = decoded.status;
    picture.image.raster = std::move(decoded.value);
    return picture;
}

// A picture black and white already, at its own size, comes out of the
// automatic rule (or black only) pixel for pixel as it is: the rules are
// not run for it, nor its pixels widened to 32 bits.
// The middle part of a raster of a byte or a word a pixel (a colour
// picture's: never the 1-bit Mono), pixel for pixel.
Raster middleOf(const Raster &raster, Size kept)
{
    const std::size_t bytes = raster.format == Raster::Format::CePalette ? 1 : 4;
    Raster part = Raster::make(kept.width, kept.height, raster.format);
    if (part.isNull())
        return part;
    const int left = (raster.width - kept.width) / 2, top = (raster.height - kept.height) / 2;
    for (int y = 0; y < kept.height; ++y)
        std::memcpy(part.line(y), raster.line(top + y) + std::size_t(left) * bytes, std::size_t(kept.width) * bytes);
    return part;
}

bool keepsItsPixels(const Picture &picture, const Placement &place, const PictureOptions &rules)
{
    if ((rules.rule != PictureRule::Auto && rules.rule != PictureRule::BlackOnly) || !rules.tone.neutral())
        return false;
    const Size size = picture.size();
    if (place.x != 0 || place.y != 0 || place.width != size.width || place.height != size.height
        || place.canvasWidth != size.width || place.canvasHeight != size.height)
        return false;
    return OnlyBlackAndWhite(picture.raster);
}

} // namespace

const char *OutputKind::format() const
{
    switch (image) {
    case ImageFile::Bmp: return "bmp";
    case ImageFile::Png: return "png";
    case ImageFile::Pbm: return "pbm";
    case ImageFile::None: break;
    }
    return nullptr;
}

std::span<const OutputKind> OutputKinds()
{
    return kinds();
}

std::string SuffixOf(OutputKind kind)
{
    return kind.ti ? std::string(kind.ti->id) : std::string(kind.format());
}

bool Scalable(OutputKind kind)
{
    return kind == PngKind || kind == BmpKind;
}

bool InColour(OutputKind kind)
{
    return kind.ti && InColour(*kind.ti);
}

std::string OutputKindList()
{
    std::vector<std::string> suffixes;
    for (const OutputKind &kind : kinds())
        suffixes.push_back(SuffixOf(kind));
    const std::string last = suffixes.back();
    suffixes.pop_back();
    return Joined(suffixes, ", ") + " or " + last;
}

std::optional<OutputKind> OutputKindOfSuffix(std::string_view suffix)
{
    for (const OutputKind &kind : kinds()) {
        if (EqualsIgnoringCase(suffix, SuffixOf(kind)))
            return kind;
    }
    return std::nullopt;
}

OutputKind OwnKindOf(const TiKind *picture)
{
    if (!picture)
        return DefaultKind();
    return picture->writes ? OutputKind{picture, ImageFile::None} : PngKind;
}

OutputKind DefaultKind()
{
    return kinds().front();
}

namespace {

// The kind's target, by the rule the viewer's import window shares.
CalculatorTarget TargetFor(OutputKind kind, const ConvertOptions &options)
{
    const CalculatorTarget target = CalculatorTargetOf(kind.group() ? nullptr : kind.ti);
    return options.fit == ConvertOptions::Fit::Box ? CalculatorTargetInBox(target, options.box) : target;
}

} // namespace

std::optional<Size> LimitFor(OutputKind kind, const ConvertOptions &options)
{
    return TargetFor(kind, options).box;
}

Source::Source(ByteView bytes, const std::string &fileName, ImageBounds bounds)
{
    if (bytes.empty()) {
        m_status = {CodecError::EmptyFile, {}};
        return;
    }
    if (!TiModelOfSignature(bytes)) {
        // No limit means as large as Qt's readers will go.
        const Size limit = bounds.most.value_or(Size{1 << 20, 1 << 20});
        // PNG, JPEG and the plain bitmaps a batch meets most are read
        // here; Qt's readers take every other image.
        if (std::optional<Result<DecodedRaster>> read = ReadCoreImage(bytes, {limit, bounds.atLeast})) {
            m_image.image.raster = std::move(read->value.raster);
            m_image.status = read->status;
            return;
        }
        const Imaging *work = ImagingModule();
        const Result<Picture> read = work ? work->readImage(bytes, {limit, bounds.atLeast}) : Result<Picture>(ImagingMissing());
        if (read.status.error == CodecError::UnknownFileType || !work) {
            m_status = read.status;
            return;
        }
        m_image.image = read.value;
        m_image.status = read.status;
        // Its other frames are read when asked for.
        m_frames = work->readHeader(bytes).frames;
        if (m_frames > 1) {
            m_bytes.assign(bytes.begin(), bytes.end());
            m_readLimit = limit;
        }
        return;
    }
    m_bytes.assign(bytes.begin(), bytes.end());
    const std::string &name = fileName;
    m_file = ParseTiFile(bytes, name);
    m_model = TiModelOfFile(bytes, name);
    for (TiVariable var : std::as_const(m_file.variables)) {
        // A single file named as a picture is one, as the viewer takes it.
        if (!m_file.group && var.layout == TiLayout::M68k && IsTiPictureName(name)) {
            var.type = Ti92::PictureType;
            var.kind = &TiPictureOfModel(*m_model);
        }
        if (IsTiPictureVariable(var))
            m_pictures.push_back(var);
        else if (!m_file.group)
            m_status = {CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
    }
    // A single file whose variable cannot be found is a damaged picture
    // (an Evo file cut short), not an empty group.
    if (!m_file.group && m_file.variables.empty()) {
        m_status = {CodecError::DamagedPicture, m_file.problems.empty() ? std::string("no variable in the file")
                                                                        : Joined(m_file.problems, "; ")};
    }
    if (m_file.group && m_pictures.empty()) {
        m_status = m_file.problems.empty() ? CodecStatus{CodecError::NoPictures, {}}
                                           : CodecStatus{CodecError::DamagedGroup, Joined(m_file.problems, "; ")};
    }
}

std::vector<std::string> Source::groupDamage() const
{
    return m_file.group ? m_file.problems : std::vector<std::string>();
}

std::size_t Source::pictureCount() const
{
    if (!m_status.ok())
        return 0;
    return !m_model ? 1 : m_pictures.size();
}

std::string Source::pictureName(std::size_t index) const
{
    return !m_model ? std::string() : m_pictures.at(index).name;
}

const TiKind *Source::pictureKind(std::size_t index) const
{
    return !m_model ? nullptr : m_pictures.at(index).kind;
}

SourcePicture Source::picture(std::size_t index) const
{
    if (!m_model && index > 0 && index < std::size_t(m_frames)) {
        const Imaging *work = ImagingModule();
        const Result<Picture> frame = work ? work->readFrame(m_bytes, m_readLimit, int(index)) : Result<Picture>(ImagingMissing());
        SourcePicture picture;
        picture.image = frame.value;
        picture.status = frame.status;
        return picture;
    }
    if (!m_model)
        return m_image;
    const TiVariable &var = m_pictures.at(index);
    SourcePicture picture = decodeTiPicture(m_bytes, var);
    // A single file's header belongs to its picture, and its variable is
    // checked as its type field says, as info reports them.
    if (!m_file.group && var.layout == TiLayout::M68k)
        picture.damage = m_file.problems + CheckTiPicture(m_bytes, m_file.variables.front()).problems;
    else if (!m_file.group)
        picture.damage = m_file.problems + picture.damage;
    return picture;
}

PreparedPicture PreparePicture(const SourcePicture &picture, OutputKind kind, const ConvertOptions &options)
{
    if (picture.image.isNull())
        return {{}, {CodecError::EmptyPicture, {}}};
    // A kind's picture in a kind it is centred in keeps its pixels: the
    // middle of a larger one, as a smaller one is placed in the middle.
    Picture image = picture.image;
    std::optional<Size> centredOf;
    if (picture.kind && kind.ti && CentredBetween(*picture.kind, *kind.ti) && options.fit == ConvertOptions::Fit::Auto) {
        const Size from = image.size(), to = StoredSize(*kind.ti);
        if (from.width > to.width || from.height > to.height) {
            image.raster = middleOf(image.raster, {std::min(from.width, to.width), std::min(from.height, to.height)});
            if (image.isNull())
                return {{}, {CodecError::OutOfMemory, SizeDetail(to.width, to.height)}};
            centredOf = from;
        }
    }
    const Size size = image.size();
    CalculatorTarget target = TargetFor(kind, options);
    const std::optional<Size> limit = target.box;
    const bool fits = !limit || (size.width <= limit->width && size.height <= limit->height);
    if (!fits && options.fit == ConvertOptions::Fit::None)
        return {{}, {CodecError::TooLarge, SizeDetail(size.width, size.height)}};
    // A picture that fits keeps its size unless --fit was given.
    const bool fitted = options.fit == ConvertOptions::Fit::Screen || options.fit == ConvertOptions::Fit::Box
                        || (options.fit == ConvertOptions::Fit::Auto && !fits);

    PictureOptions rules = options.picture;
    rules.scaled = fitted;

    // Colours stay colours: in the kinds in colour, mapped onto the CE's
    // palette for a colour picture, and in an image file when they came
    // from a picture in colour (a 1-bit PBM aside).
    const bool colourSource = picture.kind && InColour(*picture.kind);
    const bool colours = InColour(kind) || (colourSource && kind.format() && kind != PbmKind);
    if (colours && !InColour(kind))
        target.colours = TargetColours::FullColour;
    PreparedPicture prepared;
    if (!colours && !(kind.ti && FixedSize(*kind.ti)) && keepsItsPixels(image, PlaceFor(size, target, rules), rules)) {
        prepared.made.rule = PictureRule::BlackOnly;
        prepared.made.method = DitherMethod::FloydSteinberg;
        prepared.made.threshold = PictureLook().threshold;
        prepared.image = image;
        return prepared;
    }
    const CalculatorPicture made = PictureMaker(image.raster).make(target, rules);
    prepared.made = made;
    prepared.image.raster = made.image;
    prepared.noBlack = made.noBlack;
    prepared.colours = colours;
    prepared.centredOf = centredOf;
    if (!fits && options.fit == ConvertOptions::Fit::Auto) {
        const Placement place = PlaceFor(size, target, rules);
        prepared.fittedTo = Size{place.width, place.height};
    }
    if (prepared.status.ok() && prepared.image.isNull())
        prepared.status = {CodecError::OutOfMemory, {}};
    return prepared;
}

std::string ConvertCommandFor(const std::string &path, bool group, TiModel model)
{
    const TiKind *kind = group ? TiGroupOfModel(model) : &TiPictureOfModel(model);
    if (!kind || !kind->writes)
        return {};
    const std::string_view suffix = SuffixOf(FileNameOf(path));
    const std::string output = (suffix.empty() ? path : path.substr(0, path.size() - suffix.size() - 1)) + '.'
                               + SuffixOf(OutputKind{kind, ImageFile::None});
    // As a shell takes each word back: in single quotes unless plain.
    const auto quoted = [](const std::string &word) {
        const auto plain = [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || std::string_view("_./+,:@%-").find(char(c)) != std::string_view::npos;
        };
        const bool allPlain = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) { return plain(c); });
        if (allPlain)
            return word;
        std::string text = "'";
        for (const char c : word)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + '\'';
    };
    return "corvane-convert convert " + quoted(path) + " " + quoted(output);
}

PreparedPicture ScaledPicture(PreparedPicture picture, int factor)
{
    const Size size = picture.image.size();
    picture.image.raster = ScaledBy(picture.image.raster, factor);
    if (picture.image.isNull())
        picture.status = {CodecError::OutOfMemory, SizeDetail(std::int64_t(size.width) * factor, std::int64_t(size.height) * factor)};
    return picture;
}

Result<Bytes> EncodePicture(const PreparedPicture &prepared, OutputKind kind, const VariableNames &names)
{
    const Size size = prepared.image.size();
    // Qt's reader, this program's own, takes no PBM larger.
    if (kind == PbmKind && (size.width > MostPbmSide || size.height > MostPbmSide))
        return {{CodecError::TooLarge, SizeDetail(size.width, size.height)}, {}};
    const Raster &raster = prepared.image.raster;
    if (kind.ti && FixedSize(*kind.ti))
        return (EncodeTiPictureRaster(raster, *kind.ti, names.name, names.comment));
    // A colour picture as it is, transparency included, in a bitmap at 24
    // bits; anything else black and white, one bit a pixel.
    if (prepared.colours && kind == BmpKind)
        return (EncodeColourBitmapRaster(raster));
    if (prepared.colours && kind == PngKind)
        return (EncodePngRaster(raster));
    const Raster mono = BlackPixels(raster);
    if (mono.isNull() && !raster.isNull())
        return {{CodecError::OutOfMemory, SizeDetail(size.width, size.height)}, {}};
    switch (kind.image) {
    case ImageFile::Bmp:
        return (EncodeBlackWhiteBitmapRaster(mono));
    case ImageFile::Png:
        return (EncodePngRaster(mono));
    case ImageFile::Pbm:
        return (EncodePbmRaster(mono));
    case ImageFile::None:
        break;
    }
    return (EncodePackedTi92Raster(mono, names.name, names.folder, names.comment,
                                     kind.ti->model));
}
