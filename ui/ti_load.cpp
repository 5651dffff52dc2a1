// The one way a file reaches the canvas: the command line at start-up,
// the Load command and a drop all come through openFile. What a file is
// goes by its bytes; its name counts only when it cannot be read.
#include "ui/ti.h"

#include "canvas/bitmapfile.h"
#include "canvas/picturebox.h"
#include "canvas/qtbridge.h"
#include "canvas/tiimage.h"
#include "codec/ti8xformat.h"
#include "codec/ti92format.h"
#include "codec/ti92reader.h"
#include "common/text.h"
#include "io/inputfile.h"
#include "ui/filecontent.h"
#include "ui/filekinds.h"
#include "ui/messagebox.h"
#include "ui/picturechooser.h"
#include "ui/waitcursor.h"

#include <QDir>
#include <QPlainTextEdit>

#include <optional>

namespace {

constexpr QSize SizeLimit(Ti92::MaxWidth, Ti92::MaxHeight);

const QString BitmapText = QStringLiteral("Bitmap picture");

// Gives the canvas a picture at the picture's own size.
CodecStatus FitOnto(PictureCanvas &canvas, const QImage &image)
{
    canvas.setFitting(true);
    const bool drawn = canvas.setBitmap(image);
    canvas.setFitting(false);
    return drawn ? CodecStatus{} : CodecStatus{CodecError::OutOfMemory, {}};
}

bool IsZ80File(const TiFile &file)
{
    return file.model && TiModelRowOf(*file.model).layout() != TiLayout::M68k;
}

// Why a file of the family shows nothing.
CodecStatus NoPictureStatus(const TiFile &file)
{
    const std::string problems = Joined(file.problems, "; ");
    // A group whose table reads but lists no picture holds none; one whose
    // table cannot be read is damaged.
    if (file.group)
        return !file.variables.empty() || problems.empty() ? CodecStatus{CodecError::NoPictures, {}}
                                                           : CodecStatus{CodecError::DamagedGroup, problems};
    // A single file whose variable cannot be found (cut short) is a picture.
    if (file.variables.empty())
        return {CodecError::DamagedPicture, problems};
    const TiVariable &var = file.variables.front();
    return {CodecError::NotAPicture, TiTypeName(var.type, var.layout)};
}

// A row of the chooser; with a small picture when ratio is set.
ChoosablePicture ChoosableOf(const QByteArray &bytes, const TiVariable &var, std::optional<TiModel> fileModel,
                             std::optional<qreal> ratio)
{
    const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
    // A group of the TI-83 Plus family may hold the CE's colour kinds.
    const std::optional<TiModel> model = var.kind ? var.kind->model : fileModel;
    QImage thumbnail;
    if (ratio) {
        const Result<QImage> picture = DecodeTiPictureImage(bytes, var);
        if (picture.ok() && !picture->isNull())
            thumbnail = PictureChooser::Thumbnail(picture.value, *ratio);
    }
    return {QtText(TiPrintableName(var.name)), QtText(TiPrintableName(var.folder)),
            model ? QtText(std::string(TiModelRowOf(*model).name)) : QString(),
            QSize(facts.cols, facts.rows), thumbnail};
}

} // namespace

void Form1::loadPictureFile(const QString &path)
{
    openFile(path, LoadWay::Chosen);
}

void Form1::openFile(const QString &path, LoadWay way)
{
    WaitCursor hourglass;
    const InputFile input = ReadInputFile(CoreText(path), MostPictureFileBytes);
    if (!input.status.ok())
        return reportUnread(path, way, input.status, hourglass);
    // Whatever its first bytes say, a file this large is no picture file.
    if (!input.whole) {
        clearForLoad();
        return finishLoad(path, FileTooLargeStatus(), hourglass);
    }
    const QByteArray bytes = QtBytes(input.bytes);
    switch (ContentOf(bytes, input.whole, path)) {
    case FileContent::Unknown:
        // The hourglass stays until the message is dismissed.
        ShowMessage(this, QString::fromLatin1(UnknownFileTypeText));
        return;
    case FileContent::Image:
        clearForLoad();
        return finishLoad(path, readImage(bytes), hourglass);
    case FileContent::TiFile:
        return openTiFile(path, bytes, hourglass);
    }
}

void Form1::reportUnread(const QString &path, LoadWay way, const CodecStatus &status, WaitCursor &hourglass)
{
    // Without bytes, the name says what the file was meant to be, as it
    // always has: Load refuses a name it does not know, the command line
    // takes it for a TI-92 picture.
    const FileKind kind = ReadKindOf(path).kind;
    if (kind == FileKind::Unknown && way == LoadWay::Chosen) {
        ShowMessage(this, QString::fromLatin1(UnknownFileTypeText));
        return;
    }
    clearForLoad();
    if (kind == FileKind::Bitmap || kind == FileKind::Image)
        Text1->setPlainText(BitmapText);
    finishLoad(path, status, hourglass);
}

void Form1::clearForLoad()
{
    m_ceCanvas = false;
    Picture1->canvas().clear();
}

void Form1::finishLoad(const QString &path, const CodecStatus &status, WaitCursor &hourglass)
{
    if (status.error == CodecError::TooLarge) {
        refuseTooLarge(Refusal::EmptyCanvas, &hourglass);
    } else if (!status.ok()) {
        hourglass.release();
        reportFailure(path, QtErrorText(status));
    }
}

CodecStatus Form1::readImage(const QByteArray &bytes)
{
    Text1->setPlainText(BitmapText);
    const Result<DecodedImage> image = ReadImageData(bytes, SizeLimit);
    const CodecStatus drawn = FitOnto(Picture1->canvas(), image->image);
    return image.ok() ? drawn : image.status;
}

void Form1::openTiFile(const QString &path, const QByteArray &whole, WaitCursor &hourglass)
{
    PictureCanvas &canvas = Picture1->canvas();
    const std::string name = CoreText(path);
    TiFile file = ParseTiFile(CoreBytes(whole), name);
    // Nothing past the largest file of the Z80 layout is read there.
    const QByteArray bytes = IsZ80File(file) ? whole.left(Ti8x::MaxFileSize) : whole;
    if (IsZ80File(file) && bytes.size() < whole.size())
        file = ParseTiFile(CoreBytes(bytes), name);
    if (!file.group && !IsZ80File(file)) {
        // A single 68k picture file is read at its fixed offsets, whatever
        // its table says, as it always has been.
        clearForLoad();
        const Result<std::string> result = LoadTi92Picture(canvas, CoreBytes(bytes));
        if (result.ok())
            Text1->setPlainText(QtText(result.value));
        return finishLoad(path, result.status, hourglass);
    }

    QList<TiVariable> pictures;
    for (const TiVariable &var : std::as_const(file.variables)) {
        if (IsTiPictureVariable(var))
            pictures << var;
    }
    if (pictures.isEmpty()) {
        clearForLoad();
        return finishLoad(path, NoPictureStatus(file), hourglass);
    }
    qsizetype chosen = 0;
    if (pictures.size() > 1) {
        QList<ChoosablePicture> listed;
        const std::optional<TiModel> model = TiModelOfFile(CoreBytes(bytes), name);
        for (const TiVariable &var : std::as_const(pictures))
            listed << ChoosableOf(bytes, var, model,
                                  listed.size() < PictureChooser::MostThumbnails ? std::optional(devicePixelRatioF())
                                                                                 : std::nullopt);
        hourglass.release();
        PictureChooser chooser(path, listed, this);
        if (chooser.exec() != QDialog::Accepted || chooser.chosen() < 0)
            return;
        chosen = chooser.chosen();
    }
    WaitCursor drawing;
    clearForLoad();
    finishLoad(path, drawTiPicture(bytes, pictures.at(chosen)), drawing);
}

CodecStatus Form1::drawTiPicture(const QByteArray &bytes, const TiVariable &var)
{
    PictureCanvas &canvas = Picture1->canvas();
    if (var.layout == TiLayout::M68k) {
        const Result<std::string> result = DrawTiPicture(canvas, CoreBytes(bytes), var, ReadTiPictureFields(CoreBytes(bytes), var));
        if (result.ok())
            Text1->setPlainText(QtText(result.value));
        return result.status;
    }
    const TiPictureFacts facts = CheckTiPicture(CoreBytes(bytes), var);
    const Result<QImage> decoded = DecodeTiPictureImage(bytes, var);
    if (!decoded.ok())
        return decoded.status;
    if (const CodecStatus drawn = FitOnto(canvas, decoded.value); !drawn.ok())
        return drawn;
    Text1->setPlainText(QtText(Ti92InfoText(var.name, var.folder, facts.rows, facts.cols, facts.size)));
    // The main window shows no more than a TI-92 screen of it.
    if (Ti92::isTooLarge(facts.cols, facts.rows)) {
        m_ceCanvas = true;
        showEnlargedView();
    }
    return {};
}

void Form1::reportFailure(const QString &path, const QString &reason, QWidget *over)
{
    ShowMessage(over ? over : this, QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), reason));
}
