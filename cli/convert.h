#pragma once

#include "blackwhite.h"
#include "codecerror.h"
#include "tifile.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <span>

// What the converter writes, chosen by the output's extension.
enum class OutputKind { Ti92, Ti92Plus, V200, Ti89, Bmp, Png, Pbm };

struct OutputKindFacts
{
    OutputKind kind;
    const char *suffix;     // "92i"
    TiModel model;          // Unknown for image files
    const char *format;     // Qt's image format; nullptr for TI files
};

// Every kind the converter writes, in the order --help lists them.
std::span<const OutputKindFacts> OutputKinds();
// "92i, 9xi, v2i, 89i, bmp, png or pbm", from the table.
QString OutputKindList();

// "92i", "PNG" ... in any case; nothing for an extension it does not write.
std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix);
QString SuffixOf(OutputKind kind);
// The single-picture kind of a TI model, for naming a group's pictures.
OutputKind PictureKindOf(TiModel model);

struct ConvertOptions
{
    BlackWhiteOptions blackWhite;
    bool fit = false;
    QString varName;   // empty: the output's base name up to its first "."
    QString folder = QString::fromLatin1(TiDefaultFolder);
    QString comment = QString::fromLatin1(TiDefaultComment);
};

struct SourcePicture
{
    QImage image;
    QString varName;      // a TI variable's name; empty for an image file
    CodecStatus status;   // why this picture cannot be converted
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
    // viewer reads it.
    Source(const QByteArray &bytes, const QString &fileName, const ConvertOptions &options);

    TiModel model() const { return m_model; }
    bool group() const { return m_file.group; }
    CodecStatus status() const { return m_status; }   // why nothing in it can be converted
    qsizetype pictureCount() const;
    QString pictureName(qsizetype index) const;   // a TI variable's name; empty for an image file
    SourcePicture picture(qsizetype index) const;

private:
    QByteArray m_bytes;
    TiFile m_file;
    TiModel m_model = TiModel::Unknown;
    QList<TiVariable> m_pictures;   // a TI file's pictures in table order
    SourcePicture m_image;          // or the one picture of an image file
    CodecStatus m_status;
};

// The picture in black and white within the calculator's limit, or why not.
struct PreparedPicture
{
    QImage image;
    CodecStatus status;
};
PreparedPicture PreparePicture(const QImage &image, const ConvertOptions &options);

// A black and white picture in the kind's format, for the file at path
// (a TI picture's variable is named after it, unless the options name it).
struct EncodedPicture
{
    CodecStatus status;
    QByteArray bytes;
};
EncodedPicture EncodePicture(const QImage &blackWhite, OutputKind kind, const QString &path,
                             const ConvertOptions &options);
