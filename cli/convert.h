#pragma once

#include "blackwhite.h"
#include "tifile.h"

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// What the converter writes, chosen by the output's extension.
enum class OutputKind { Ti92, Ti92Plus, V200, Ti89, Bmp, Png, Pbm };

// "92i", "PNG" ... in any case; nothing for an extension it does not write.
std::optional<OutputKind> OutputKindOfSuffix(const QString &suffix);
QString SuffixOf(OutputKind kind);
// The single-picture kind of a TI file's family, for naming a group's pictures.
OutputKind PictureKindOf(TiModel model, const QString &inputPath);

struct ConvertOptions
{
    BlackWhiteOptions blackWhite;
    bool fit = false;
    QString varName;   // empty: the output's base name up to its first "."
    QString folder = QStringLiteral("main");
    QString comment = QStringLiteral("Corvane 2 (VESTRAND)");
};

struct SourcePicture
{
    QImage image;
    QString varName;   // a TI variable's name; empty for an image file
    QString error;     // why this picture cannot be converted
};

// An input, recognised by its content: a TI picture or group file of the
// TI-92 family, or any image Qt reads. A TI file's pictures are decoded
// one at a time, when asked for, so that a group of any size needs the
// memory of one picture.
class Source
{
public:
    Source(const QByteArray &bytes, const ConvertOptions &options);

    TiModel model() const { return m_file.model; }
    bool group() const { return m_file.group; }
    QString error() const { return m_error; }   // why nothing in it can be converted
    qsizetype pictureCount() const;
    QString pictureName(qsizetype index) const;   // a TI variable's name; empty for an image file
    SourcePicture picture(qsizetype index) const;

private:
    QByteArray m_bytes;
    TiFile m_file;
    QList<TiVariable> m_pictures;   // a TI file's pictures in table order
    SourcePicture m_image;          // or the one picture of an image file
    QString m_error;
};

// The picture in black and white within the calculator's limit, or why not.
struct PreparedPicture
{
    QImage image;
    QString error;
};
PreparedPicture PreparePicture(const QImage &image, const ConvertOptions &options);

// Writes a black and white picture; a file that was there is replaced only
// by a complete new one. Returns why it failed, or nothing.
QString WritePicture(const QImage &blackWhite, OutputKind kind, const QString &path,
                     const ConvertOptions &options);
