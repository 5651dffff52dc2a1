// The one way a file reaches the canvas: the command line at start-up,
// the Load command and a drop all come through openFile.
#include "ui/ti.h"

#include "canvas/bitmapfile.h"
#include "canvas/picturebox.h"
#include "canvas/tiimage.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "io/inputfile.h"
#include "ui/filekinds.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <QDir>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr QSize SizeLimit(Ti92::MaxWidth, Ti92::MaxHeight);

const QString UnknownTypeText = QStringLiteral("The filetype of this file is unknown");

CodecStatus TooLargeStatus(int width, int height)
{
    return {CodecError::TooLarge, SizeDetail(width, height)};
}

// Gives the canvas a picture at the picture's own size.
CodecStatus FitOnto(PictureCanvas &canvas, const QImage &image)
{
    canvas.setFitting(true);
    const bool drawn = canvas.setBitmap(image);
    canvas.setFitting(false);
    return drawn ? CodecStatus{} : CodecStatus{CodecError::OutOfMemory, {}};
}

} // namespace

void Form1::loadPictureFile(const QString &path)
{
    openFile(path, LoadWay::Chosen);
}

void Form1::openFile(const QString &path, LoadWay way)
{
    WaitCursor hourglass;
    FileKind kind = ReadKindOf(path).kind;
    // The command line is read as a TI-92 picture whatever its name,
    // unless the name says it is an image or a Z80 model's picture.
    if (way == LoadWay::CommandLine && kind == FileKind::Unknown)
        kind = FileKind::TiPicture;
    if (kind == FileKind::Unknown) {
        // The hourglass stays until the message is dismissed.
        ShowMessage(this, UnknownTypeText);
        return;
    }
    PictureCanvas &canvas = Picture1->canvas();
    canvas.clear();
    const CodecStatus status = readOntoCanvas(path, kind);
    if (status.error == CodecError::TooLarge) {
        refuseTooLarge(Refusal::EmptyCanvas, &hourglass);
    } else if (!status.ok()) {
        hourglass.release();
        reportFailure(path, CodecErrorText(status));
    }
}

CodecStatus Form1::readOntoCanvas(const QString &path, FileKind kind)
{
    switch (kind) {
    case FileKind::TiPicture:
        return readTi92File(path);
    case FileKind::Z80Picture:
        return readZ80File(path);
    case FileKind::Bitmap:
    case FileKind::Image:
        return readBitmapFile(path, kind);
    case FileKind::Unknown:
        break;
    }
    return {CodecError::UnknownFileType, {}};
}

CodecStatus Form1::readTi92File(const QString &path)
{
    const Ti92LoadResult result = LoadTi92Picture(Picture1->canvas(), path);
    if (result.ok())
        Text1->setPlainText(result.info);
    return result.status;
}

CodecStatus Form1::readZ80File(const QString &path)
{
    const InputFile file = ReadInputFile(path, Ti8x::MaxFileSize);
    if (!file.status.ok())
        return file.status;
    const TiFile parsed = ParseTiFile(file.bytes, path);
    const auto picture = std::find_if(parsed.variables.cbegin(), parsed.variables.cend(), IsTiPictureVariable);
    if (picture == parsed.variables.cend()) {
        return parsed.variables.isEmpty()
                   ? CodecStatus{CodecError::DamagedGroup, parsed.problems.join(QStringLiteral("; "))}
                   : CodecStatus{CodecError::NotAPicture, TiTypeName(parsed.variables.first().type, TiLayout::Z80)};
    }
    // Measured before it is decoded: the CE's colour pictures are larger
    // than any canvas a bitmap gets, and are refused as a bitmap is.
    const TiPictureFacts facts = CheckTiPicture(file.bytes, *picture);
    if (Ti92::isTooLarge(facts.cols, facts.rows))
        return TooLargeStatus(facts.cols, facts.rows);
    const TiImageResult decoded = DecodeTiPictureImage(file.bytes, *picture);
    if (!decoded.ok())
        return decoded.status;
    if (const CodecStatus drawn = FitOnto(Picture1->canvas(), decoded.image); !drawn.ok())
        return drawn;
    Text1->setPlainText(Ti92InfoText(picture->name, picture->folder, facts.rows, facts.cols, facts.size));
    return {};
}

CodecStatus Form1::readBitmapFile(const QString &path, FileKind kind)
{
    Text1->setPlainText(QStringLiteral("Bitmap picture"));
    // A bitmap by its content alone; other images by whatever Qt reads.
    const BitmapResult bitmap = kind == FileKind::Bitmap ? ReadBitmapFile(path, SizeLimit)
                                                         : ReadImageFile(path, SizeLimit);
    const CodecStatus drawn = FitOnto(Picture1->canvas(), bitmap.image);
    return bitmap.ok() ? drawn : bitmap.status;
}

void Form1::reportFailure(const QString &path, const QString &reason)
{
    ShowMessage(this, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), reason));
}
