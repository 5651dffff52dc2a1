#pragma once

#include "picture/pictureoptions.h"
#include "cli/imaging.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "codec/ti8xfile.h"
#include "codec/ti92format.h"
#include "codec/tifile.h"

#include "common/bytes.h"
#include "common/size.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ImageFile { None, Bmp, Png, Pbm };

// What the converter writes, chosen by the output's extension or --to: a
// kind of the family's table that is written, or an image file.
struct OutputKind
{
    const TiKind *ti = nullptr;
    ImageFile image = ImageFile::None;

    // Qt's image format of an image file ("png"); nullptr for a TI kind.
    const char *format() const;
    bool group() const { return ti && ti->role == TiRole::Group; }
    // A picture named by a token (Pic1 ...), not by a name of its own.
    bool tokens() const { return ti && ti->nameCount > 0; }
    // Rows compare by their ids: the image module has a table of its own.
    friend bool operator==(const OutputKind &a, const OutputKind &b)
    {
        return a.image == b.image && (a.ti == b.ti || (a.ti && b.ti && a.ti->id == b.ti->id));
    }
};
inline constexpr OutputKind BmpKind{nullptr, ImageFile::Bmp};
inline constexpr OutputKind PngKind{nullptr, ImageFile::Png};
inline constexpr OutputKind PbmKind{nullptr, ImageFile::Pbm};

// Every kind the converter writes, in the order --help lists them: the
// family's pictures and groups, then the image files.
std::span<const OutputKind> OutputKinds();
// "92i, 9xi, v2i, 89i, 92g, ... or pbm", from the table.
std::string OutputKindList();

// "92i", "PNG" ... in any case; nothing for an extension it does not write.
std::optional<OutputKind> OutputKindOfSuffix(std::string_view suffix);
std::string SuffixOf(OutputKind kind);
// What a TI input's pictures become where they go where they came from:
// a picture's own kind, whatever the file around it says (a CE picture in
// a .8xg is a .8ci, a picture in a CE group a TI-83 Plus one); a PNG for
// a kind read only; the first kind of the table (92i) for a picture of no
// kind, as for an image.
OutputKind OwnKindOf(const TiKind *picture);
// What a batch makes of an image when --to does not say: the table's first kind.
OutputKind DefaultKind();
// Whether the kind holds colours (InColour of its row).
bool InColour(OutputKind kind);
// Whether --scale enlarges what the kind holds: the image files people
// look at (PNG and BMP).
bool Scalable(OutputKind kind);
inline constexpr int MaxScale = 32;

struct ConvertOptions
{
    // The rule, the tone and the shape; whether and how far to scale is
    // fit's.
    PictureOptions picture;
    // Without --fit, a picture too large for the target is scaled into its
    // graph screen and the converter says so (--fit none refuses it);
    // --fit: into the target's graph screen (the shape from picture), said
    // nothing of; --fit WxH: into that box.
    enum class Fit { None, Auto, Screen, Box } fit = Fit::Auto;
    Size box;
    std::string comment = TiDefaultComment;
    // Unset: a TI variable keeps its own folder, anything else gets main.
    std::optional<std::string> folder;
};

// The most a TI picture's rows and columns fields carry.
inline constexpr int LargestBox = Ti92::MaxFieldValue;
// The most rows and columns of a PBM file that can be read back.
inline constexpr int MostPbmSide = 32767;

// The size a picture going into this kind must fit, or nothing for no
// limit at all (an image file keeps its picture's own size).
std::optional<Size> LimitFor(OutputKind kind, const ConvertOptions &options);

struct SourcePicture
{
    Picture image;
    std::string varName;  // a TI variable's name; empty for an image file
    std::string folder;   // a TI variable's folder
    const TiKind *kind = nullptr;   // a TI picture's kind; nothing for an image file
    CodecStatus status;   // why this picture cannot be converted
    // What is wrong with a TI picture that is converted all the same, as
    // info lists it: a checksum, a tag, a data size ...
    std::vector<std::string> damage;
};

// An input, recognised by its content: a TI picture or group file of the
// TI-92 family, or any image Qt reads. A TI file's pictures are decoded
// one at a time, when asked for, so that a group of any size needs the
// memory of one picture.
class Source
{
public:
    // fileName is the input's name: a single TI file named as a picture
    // (.92i, .9xi ...) is read as one whatever its type field says, as the
    // viewer reads it. An image larger than bounds.most (when valid) is
    // refused by its header, before it is decoded. The bytes are kept
    // where they are needed again (a TI file, an animation).
    Source(ByteView bytes, const std::string &fileName, ImageBounds bounds);

    // A TI file's model; nothing for an image file.
    std::optional<TiModel> model() const { return m_model; }
    bool group() const { return m_file.group; }
    CodecStatus status() const { return m_status; }   // why nothing in it can be converted
    // What is wrong with a group's header or table, its pictures aside.
    std::vector<std::string> groupDamage() const;
    // A TI file's pictures; 1 for an image file, whatever its frames.
    std::size_t pictureCount() const;
    std::string pictureName(std::size_t index) const;   // a TI variable's name; empty for an image file
    const TiKind *pictureKind(std::size_t index) const;   // a TI picture's kind, known before it is decoded
    // The frames of an animated image; 1 for anything else.
    int frames() const { return m_frames; }
    // A TI file's picture, or an image file's frame index (from 0).
    SourcePicture picture(std::size_t index) const;

private:
    Bytes m_bytes;
    TiFile m_file;
    std::optional<TiModel> m_model;
    std::vector<TiVariable> m_pictures;   // a TI file's pictures in table order
    SourcePicture m_image;                // or the first picture of an image file
    int m_frames = 1;
    Size m_readLimit;
    CodecStatus m_status;
};

// The picture in black and white within the limit for its output, or why
// not. noBlack: nothing came out black although the picture shows dark
// content, which calls for another rule. A picture in colour (a CE
// picture) keeps its colours in an image file; one going into a kind it
// is centred in (CentredBetween) keeps its pixels, said as centred.
PreparedPicture PreparePicture(const SourcePicture &picture, OutputKind kind, const ConvertOptions &options);

// What a picture needs to be a TI variable.
struct VariableNames
{
    std::string name;
    std::string folder;
    std::string comment;
};

// The convert command that makes a TI file (a picture or a group) one
// of the model, as a refusal of it suggests: "corvane-convert convert
// pic.9xi pic.89i", quoted for a shell where it must be; empty for a
// model the converter writes no such file for.
std::string ConvertCommandFor(const std::string &path, bool group, TiModel model);

// Every pixel an N x N square; OutOfMemory ("W x H") when there is no
// room for that many.
PreparedPicture ScaledPicture(PreparedPicture picture, int factor);

// A prepared picture as the whole content of one output file (a TI
// picture or an image file; not a group). A Z80 picture's name is a token.
Result<Bytes> EncodePicture(const PreparedPicture &prepared, OutputKind kind, const VariableNames &names);
