#pragma once

#include "picture/pictureoptions.h"
#include "cli/imagework.h"
#include "common/codecerror.h"
#include "common/result.h"
#include "codec/ti8xfile.h"
#include "codec/ti92format.h"
#include "codec/tifile.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

// What the converter writes, chosen by the output's extension or --to.
enum class OutputKind {
    Ti92, Ti92Plus, V200, Ti89, Ti83, Ti83Plus, CeColour, CeImage,
    Ti92Group, Ti92PlusGroup, V200Group, Ti89Group, Ti83PlusGroup, Bmp, Png, Pbm
};

struct OutputKindFacts
{
    OutputKind kind;
    TiModel model;          // Unknown for image files
    bool group;             // a TI group file, holding every picture
    const char *format;     // Qt's image format; nullptr for TI files
    TiPictureKind picture;  // a Z80 model's kind of picture; None for the others
};

// Every kind the converter writes, in the order --help lists them.
std::span<const OutputKindFacts> OutputKinds();
const OutputKindFacts &FactsOf(OutputKind kind);
// "92i, 9xi, v2i, 89i, 92g, ... or pbm", from the table.
QString OutputKindList();

// "92i", "PNG" ... in any case; nothing for an extension it does not write.
std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix);
// The suffix of a kind: a TI model's from the family's table.
QString SuffixOf(OutputKind kind);
// The single-picture kind of a TI model, for a TI input's pictures that go
// where they came from. A Z80 picture's own kind decides, whatever the
// file around it says: a CE picture in a .8xg is a .8ci, a picture in a
// CE group a TI-83 Plus one.
OutputKind PictureKindOf(TiModel model, TiPictureKind picture = TiPictureKind::None);
// Whether the kind holds colours: the CE's pictures and images.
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
    QSize box;
    QString comment = QString::fromLatin1(TiDefaultComment);
    // Unset: a TI variable keeps its own folder, anything else gets main.
    std::optional<QString> folder;
};

// The most a TI picture's rows and columns fields carry.
inline constexpr int LargestBox = Ti92::MaxFieldValue;
// The most rows and columns of a PBM file that can be read back.
inline constexpr int MostPbmSide = 32767;

// The size a picture going into this kind must fit, or an invalid size
// for no limit at all (an image file keeps its picture's own size).
QSize LimitFor(OutputKind kind, const ConvertOptions &options);

struct SourcePicture
{
    Picture image;
    QString varName;      // a TI variable's name; empty for an image file
    QString folder;       // a TI variable's folder
    TiPictureKind kind = TiPictureKind::None;   // a Z80 picture's kind
    CodecStatus status;   // why this picture cannot be converted
    // What is wrong with a TI picture that is converted all the same, as
    // info lists it: a checksum, a tag, a data size ...
    QStringList damage;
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
    // refused by its header, before it is decoded.
    Source(const QByteArray &bytes, const QString &fileName, ImageBounds bounds);

    TiModel model() const { return m_model; }
    bool group() const { return m_file.group; }
    CodecStatus status() const { return m_status; }   // why nothing in it can be converted
    // What is wrong with a group's header or table, its pictures aside.
    QStringList groupDamage() const;
    // A TI file's pictures; 1 for an image file, whatever its frames.
    qsizetype pictureCount() const;
    QString pictureName(qsizetype index) const;   // a TI variable's name; empty for an image file
    TiPictureKind pictureKind(qsizetype index) const;   // a Z80 picture's kind, known before it is decoded
    // The frames of an animated image; 1 for anything else.
    int frames() const { return m_frames; }
    // A TI file's picture, or an image file's frame index (from 0).
    SourcePicture picture(qsizetype index) const;

private:
    QByteArray m_bytes;
    TiFile m_file;
    TiModel m_model = TiModel::Unknown;
    QList<TiVariable> m_pictures;   // a TI file's pictures in table order
    SourcePicture m_image;          // or the first picture of an image file
    int m_frames = 1;
    QSize m_readLimit;
    CodecStatus m_status;
};

// The picture in black and white within the limit for its output, or why
// not. noBlack: nothing came out black although the picture shows dark
// content, which calls for another rule. A picture in colour (a CE
// picture) keeps its colours in an image file.
PreparedPicture PreparePicture(const SourcePicture &picture, OutputKind kind, const ConvertOptions &options);

// What a picture needs to be a TI variable.
struct VariableNames
{
    QString name;
    QString folder;
    QString comment;
};

// The convert command that makes a TI file (a picture or a group) one
// of the model, as a refusal of it suggests: "corvane-convert convert
// pic.9xi pic.89i", quoted for a shell where it must be; empty for a
// model the converter writes nothing for.
QString ConvertCommandFor(const QString &path, bool group, TiModel model);

// Every pixel an N x N square; OutOfMemory ("W x H") when there is no
// room for that many.
PreparedPicture ScaledPicture(PreparedPicture picture, int factor);

// A prepared picture as the whole content of one output file (a TI
// picture or an image file; not a group). A Z80 picture's name is a token.
Result<QByteArray> EncodePicture(const PreparedPicture &prepared, OutputKind kind, const VariableNames &names);
