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

struct Source
{
    TiModel model = TiModel::Unknown;
    bool group = false;
    QString error;                   // why nothing in the file can be converted
    QList<SourcePicture> pictures;   // a group's pictures in table order
};

// Recognises the input by its content: a TI picture or group file of the
// TI-92 family, or any image Qt reads.
Source ReadSource(const QByteArray &bytes, const ConvertOptions &options);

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
