// The Load, Save and Clipboard commands of the main window; what Load
// reads goes through ti_load.cpp.
#include "ui/ti.h"

#include "canvas/bitmapfile.h"
#include "canvas/qtbridge.h"
#include "canvas/tiimage.h"
#include "io/inputfile.h"
#include "io/wholefile.h"
#include "ui/clipboardimage.h"
#include "ui/filekinds.h"
#include "ui/labelprogress.h"
#include "ui/messagebox.h"
#include "canvas/picturebox.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>


namespace {

const QString TooLargeText = QStringLiteral("This picture is too large");

// A TI-92 picture keeps only the pure black pixels; the converter has the
// rules that turn shades and colours into black and white.
QString ShadesLostText(qsizetype shaded, qsizetype all)
{
    return QObject::tr("%1 of the picture's %2 pixels were neither black nor white, so they came out "
                       "white: a TI-92 picture keeps only the black ones.\n\n"
                       "To turn shades and colours into black and white, save the picture as a bitmap "
                       "and convert it with the --dither or --threshold option of corvane-convert, "
                       "for example:\ncorvane-convert convert --dither picture.bmp picture.92i")
        .arg(QString::number(shaded), QString::number(all));
}

qsizetype ShadedPixels(const PixelSurface &canvas)
{
    constexpr std::uint32_t Black = 0x000000;
    constexpr std::uint32_t White = 0xFFFFFF;
    qsizetype shaded = 0;
    for (int y = 0; y < canvas.innerHeight(); ++y) {
        for (int x = 0; x < canvas.innerWidth(); ++x) {
            const std::uint32_t colour = canvas.pixelColour(x, y);
            shaded += colour != Black && colour != White;
        }
    }
    return shaded;
}

struct ClipboardPicture
{
    QImage image;
    QSize size;          // known even when the image is too large to be decoded
    CodecStatus status;  // why image data on offer gives no picture
};

// Other programs offer their pictures as image files (image/png ...): the
// first kind Qt reads is fetched, once, and read as Load reads a file:
// measured from its header before it is decoded, so that a picture too
// large for Qt's reader is refused as too large rather than taken for an
// empty clipboard, a damaged one or a JPEG of endless scans is refused for
// what it is, and data that is no picture is said to be so. A picture this
// program itself put there is an image already.
ClipboardPicture ReadClipboardPicture()
{
    const OfferedImageFile file = ClipboardImageFile();
    if (file.offered) {
        if (!file.status.ok())
            return {{}, {}, file.status};
        const Result<DecodedImage> read = ReadImageData(file.bytes, QSize(Ti92::MaxWidth, Ti92::MaxHeight));
        if (read.status.error == CodecError::TooLarge)
            return {{}, read->size, {}};
        // Offered as an image, it is one that cannot be read.
        if (read.status.error == CodecError::UnknownFileType || read.status.error == CodecError::NotABitmap)
            return {{}, {}, {CodecError::CannotDecode, {}}};
        if (!read.ok())
            return {{}, {}, read.status};
        return {read->image, read->image.size(), {}};
    }
    const QImage image = QGuiApplication::clipboard()->image();
    return {image, image.size(), {}};
}

// The one local file of a drop; empty for anything else.
QString DroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    return urls.constFirst().toLocalFile();
}

} // namespace

void Form1::loadPicture()
{
    CMDialog1.setFilter(LoadFilter());
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showOpen(this))
        return;
    loadPictureFile(CMDialog1.fileName());
}

void Form1::savePicture()
{
    // A CE colour picture is larger than a TI-92 one, and the kinds that
    // hold it are chosen in the dialog; anything else that large is
    // refused at once.
    if (Picture1->canvas().isTooLarge() && !m_ceCanvas)
        return refuseTooLarge(Refusal::CanvasKept);
    CMDialog1.setDefaultExt(QStringLiteral("92I"));
    CMDialog1.setFilter(SaveFilter());
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showSave(this))
        return;
    savePictureFile(CMDialog1.fileName());
}

void Form1::savePictureFile(const QString &path)
{
    WaitCursor hourglass;
    const PictureCanvas &canvas = Picture1->canvas();
    const FileKindOf kind = WriteKindOf(path);
    if (kind.kind == FileKind::Unknown) {
        ShowMessage(this, QString::fromLatin1(UnknownFileTypeText));
        return;
    }
    if (const QSize limit = WriteLimit(kind);
        limit.isValid() && (canvas.innerWidth() > limit.width() || canvas.innerHeight() > limit.height()))
        return refuseTooLarge(Refusal::CanvasKept, &hourglass);
    QString failure;
    if (kind.kind == FileKind::Bitmap || kind.kind == FileKind::Image) {
        const CodecStatus written = kind.kind == FileKind::Bitmap ? WriteBitmapFile(canvas.image(), path)
                                                                  : WriteImageFile(canvas.image(), "png", path);
        if (!written.ok())
            failure = QtErrorText(written);
    } else if (kind.kind == FileKind::FixedPicture) {
        if (const CodecStatus written = saveZ80Picture(path, kind); !written.ok())
            failure = QtErrorText(written);
    } else {
        const QString title = QFileInfo(path).fileName();
        const qsizetype dot = title.indexOf(u'.');
        if (dot < 0) {
            failure = tr("The name has no \".\", so no variable name can be taken from it.");
        } else {
            const CodecStatus status = SaveTi92Picture(canvas, *m_progress, CoreText(path), CoreText(title.left(dot)),
                                                       TiDefaultFolder, TiDefaultComment, kind.ti->model);
            if (!status.ok()) {
                failure = QtErrorText(status);
            } else if (const qsizetype shaded = ShadedPixels(canvas); shaded > 0) {
                hourglass.release();
                ShowMessage(this, ShadesLostText(shaded, qsizetype(canvas.innerWidth()) * canvas.innerHeight()));
            }
        }
    }
    if (!failure.isEmpty()) {
        // A figure left standing would look like a save that went through.
        m_progress->showProgress({});
        hourglass.release();
        reportFailure(path, failure);
    }
}

CodecStatus Form1::saveZ80Picture(const QString &path, const FileKindOf &kind)
{
    // Named by the file when its name is one of the kind's tokens
    // ("Pic3.8xi"), else the kind's first name.
    const QString name = QtText(TiNameForFile(CoreText(QFileInfo(path).fileName()), *kind.ti));
    const Result<QByteArray> encoded = EncodeTiPictureImage(Picture1->canvas().image(), *kind.ti, name,
                                                            QString::fromLatin1(TiDefaultComment));
    if (!encoded.ok())
        return encoded.status;
    return WriteWholeFile(CoreText(path), CoreBytes(encoded.value));
}

void Form1::refuseTooLarge(Refusal refusal, WaitCursor *hourglass)
{
    if (refusal == Refusal::EmptyCanvas) {
        PictureCanvas &canvas = Picture1->canvas();
        canvas.clearBitmap();
        canvas.setOuterSize(PictureCanvas::DefaultOuterWidth, PictureCanvas::DefaultOuterHeight);
    }
    QApplication::beep();
    if (hourglass)
        hourglass->release();
    ShowMessage(this, TooLargeText);
}

void Form1::copyPicture()
{
    QGuiApplication::clipboard()->setImage(Picture1->canvas().image());
}

void Form1::pastePicture()
{
    const ClipboardPicture picture = ReadClipboardPicture();
    // Data that is no picture leaves the canvas as it was.
    if (!picture.status.ok())
        return reportFailure(tr("The picture on the clipboard"), QtErrorText(picture.status));
    PictureCanvas &canvas = Picture1->canvas();
    m_ceCanvas = false;
    canvas.clearBitmap();
    canvas.setFitting(true);
    const bool tooLarge = Ti92::isTooLarge(picture.size.width(), picture.size.height());
    if (!tooLarge && !canvas.setBitmap(picture.image)) {
        canvas.setFitting(false);
        reportFailure(tr("The picture on the clipboard"), QtErrorText({CodecError::OutOfMemory, {}}));
        return;
    }
    if (tooLarge || canvas.isTooLarge()) {
        // Fitting stays on.
        return refuseTooLarge(Refusal::EmptyCanvas);
    }
    canvas.setFitting(false);
}

void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Loaded once the drop has ended, so that the file manager is not
    // kept waiting while a message box is open.
    QMetaObject::invokeMethod(this, [this, path] { loadPictureFile(path); }, Qt::QueuedConnection);
}
