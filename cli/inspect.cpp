#include "cli/inspect.h"

#include "picture/raster.h"
#include "cli/convert.h"
#include "cli/imaging.h"
#include "codec/tifile.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "common/text.h"
#include "picture/imagefiles.h"
#include "picture/rasterfiles.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

using Texts = std::vector<std::string>;

Texts operator+(Texts a, const Texts &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string checkLine(const Texts &problems)
{
    return "Check : " + (problems.empty() ? std::string("ok") : Joined(problems, "; "));
}

std::string printable(const std::string &name)
{
    return TiPrintableName(name);
}

// A Check line's reason: a sentence of the converter's without its full stop.
std::string reasonOf(const CodecStatus &status)
{
    std::string text = CodecErrorText(status);
    if (text.ends_with('.'))
        text.pop_back();
    return text;
}

std::string coloursOfPicture(const Picture &picture)
{
    const std::vector<std::uint8_t> rgba = Rgba8Of(picture.raster);
    return ColoursOf({rgba.data(), picture.raster.width, picture.raster.height, std::ptrdiff_t(picture.raster.width) * 4});
}

// The header of an image the core reads: a PNG or a JPEG by its own, a
// plain bitmap or PBM (which says its size alone) once the core's reader
// takes it. Nothing for the images the module reads.
std::optional<ImageFileHeader> coreHeader(ByteView bytes)
{
    if (std::optional<ImageFileHeader> header = ReadCoreImageHeader(bytes))
        return header;
    // As large as convert reads one.
    constexpr Size Most{1 << 20, 1 << 20};
    if (const std::optional<Raster> plain = ReadPlainBitmap(bytes, Most))
        return ImageFileHeader{"BMP", plain->size()};
    if (const std::optional<Raster> plain = ReadPlainPbm(bytes, Most))
        return ImageFileHeader{"PBM", plain->size()};
    return std::nullopt;
}

// A file that is no TI file: an image as convert reads it (its kind and
// size from its header, its colours from its first picture), or what it
// is not. Reports whether it reads.
bool describeOther(ByteView bytes, const Texts &signature, const std::string &fileLine, InspectReport &report)
{
    // The core's own formats by the core, the others by the module.
    const std::optional<ImageFileHeader> core = coreHeader(bytes);
    const Imaging *work = core ? nullptr : ImagingModule();
    ImageHeader header;
    if (core) {
        header.kind = std::string(core->format) + " image";
        header.size = core->size;
    } else if (work) {
        header = work->readHeader(bytes);
    }
    const Source source(bytes, {}, ImageBounds());
    if ((!core && !work) || header.kind.empty() || !source.status().ok()) {
        const std::string kind = core || work ? "not a picture file" : CodecErrorText(ImagingMissing());
        report.lines.insert(report.lines.end(), {fileLine, "Kind : " + kind,
                                                 checkLine(Texts(signature.begin(), signature.begin() + std::min<std::size_t>(signature.size(), 1)))});
        report.shortRows.push_back({kind});
        return false;
    }
    const SourcePicture picture = source.picture(0);
    Texts kind{header.kind};
    const auto empty = [](Size size) { return size.width <= 0 || size.height <= 0; };
    const Size size = header.size && !empty(*header.size) ? *header.size : picture.image.size();
    if (!empty(size))
        kind.push_back(SizeDetail(size.width, size.height));
    if (picture.status.ok() && !picture.image.isNull())
        kind.push_back(coloursOfPicture(picture.image));
    if (header.frames > 1)
        kind.push_back(std::to_string(header.frames) + " frames");
    const std::string what = Joined(kind, ", ");
    const bool reads = picture.status.ok();
    report.lines.insert(report.lines.end(), {fileLine, "Kind : " + what,
                                             checkLine(reads ? Texts() : Texts{reasonOf(picture.status)})});
    report.shortRows.push_back({reads ? what : what + "; " + reasonOf(picture.status)});
    return reads;
}

std::string modelName(TiModel model)
{
    return std::string(TiModelRowOf(model).name);
}

Texts shortRow(TiModel model, const TiVariable &var, const TiPictureFacts &facts, const Texts &problems)
{
    return {modelName(model), printable(var.name), var.layout != TiLayout::M68k ? std::string("-") : printable(var.folder),
            std::to_string(facts.cols) + "x" + std::to_string(facts.rows),
            std::to_string(facts.size),
            problems.empty() ? std::string("ok") : Joined(problems, "; ")};
}

} // namespace

InspectReport InspectTiFile(ByteView bytes, const std::string &name)
{
    InspectReport report;
    report.lines.push_back(name);
    // The file's own size, beside the variable's that the Size line gives.
    if (bytes.empty()) {
        report.lines.insert(report.lines.end(), {"File : empty", checkLine({"empty"})});
        report.shortRows.push_back({"empty"});
        return report;
    }
    const std::string fileLine = "File : " + std::to_string(bytes.size()) + " bytes";
    const TiFile file = ParseTiFile(bytes, name);
    const Texts &fileProblems = file.problems;

    // Neither a TI file nor, named otherwise, a picture: what it is, and
    // no rows or columns read from places that hold something else.
    if (!file.model) {
        report.sound = describeOther(bytes, fileProblems, fileLine, report);
        return report;
    }
    // The name tells apart models that share a signature (the Voyage 200's
    // files carry the TI-92 Plus's).
    const TiModel model = TiModelRowOf(*file.model).layout() == TiLayout::M68k ? *TiModelOfFile(bytes, name)
                                                                               : *file.model;
    report.lines.insert(report.lines.end(), {"Model : " + modelName(model), fileLine});
    // A name with its folder, as the calculator lists it; the others have none.
    const auto fullName = [](const TiVariable &var) {
        return var.layout != TiLayout::M68k ? printable(var.name) : printable(var.folder) + '\\' + printable(var.name);
    };
    const bool picture = IsTiPictureName(name);
    if (!file.group && !picture && !file.variables.empty() && !IsTiPictureVariable(file.variables.front())) {
        const TiVariable &var = file.variables.front();
        const std::string type = TiTypeName(var.type, var.layout);
        const std::string kind = modelName(*file.model) + " variable " + fullName(var) + ", " + type;
        report.lines.insert(report.lines.end(),
                            {"Kind : " + kind, checkLine(fileProblems + Texts{"not a picture variable (" + type + ")"})});
        report.shortRows.push_back({kind});
        return report;
    }

    bool sound = file.problems.empty();
    for (const TiVariable &var : file.variables) {
        const std::string varName = TiPrintableName(var.name);
        const std::string folder = TiPrintableName(var.folder);
        // A group's entries an empty line apart, as the viewer's info of each.
        if (file.group)
            report.lines.emplace_back();
        if (file.group && !IsTiPictureVariable(var)) {
            report.lines.push_back("Skipped : " + fullName(var) + " (" + TiTypeName(var.type, var.layout) + ")");
            continue;
        }
        const TiPictureFacts facts = CheckTiPicture(bytes, var);
        // The Size line counts a 68k picture's checksum with its data, as
        // the viewer does; a Z80 variable's is its data's length.
        const std::string info = Ti92InfoText(varName, folder, facts.rows, facts.cols, facts.size);
        for (std::size_t at = 0;;) {
            const std::size_t end = info.find("\r\n", at);
            report.lines.push_back(info.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
        // A single file's header belongs to its picture; a group's is reported apart.
        const Texts problems = file.group ? facts.problems : fileProblems + facts.problems;
        report.lines.push_back(checkLine(problems));
        report.shortRows.push_back(shortRow(*file.model, var, facts, problems));
        sound = sound && facts.problems.empty();
    }
    // A single file whose variable cannot be found still says why.
    if (!file.group && file.variables.empty()) {
        const Texts problems = fileProblems.empty() ? Texts{"no variable in the file"} : fileProblems;
        report.lines.push_back(checkLine(problems));
        report.shortRows.push_back({Joined(problems, "; ")});
        sound = false;
    }
    if (file.group && !file.problems.empty()) {
        report.lines.insert(report.lines.end(), {std::string(), checkLine(fileProblems)});
        report.shortRows.push_back({"group: " + Joined(fileProblems, "; ")});
    }
    report.sound = sound;
    return report;
}

std::string ColoursOf(const Rgba8View &pixels)
{
    // Past this many, a count says nothing more to a person.
    constexpr std::size_t MostCounted = 256;
    std::unordered_set<std::uint32_t> colours;
    bool grey = true;
    bool transparent = false;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t *p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 4) {
            if (p[3] < 255) {
                transparent = true;
                // A pixel that shows nothing has no colour.
                if (p[3] == 0)
                    continue;
            }
            grey = grey && p[0] == p[1] && p[1] == p[2];
            if (colours.size() <= MostCounted)
                colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
    }
    const std::size_t count = colours.size();
    const std::string tones = grey ? "greys" : "colours";
    std::string text;
    if (count == 0)
        return "transparent";
    if (count == 2 && colours.contains(0) && colours.contains(0xFFFFFF))
        text = "black and white";
    else if (count == 1)
        text = "one colour";
    else if (count > MostCounted)
        text = "more than " + std::to_string(MostCounted) + " " + tones;
    else
        text = std::to_string(count) + " " + tones;
    return transparent ? text + ", with transparency" : text;
}
