// The Load, Save and Clipboard commands of the main window.
#include "ti.h"

#include "bitmapfile.h"
#include "labelprogress.h"
#include "messagebox.h"
#include "picturebox.h"
#include "ti92format.h"
#include "ti92writer.h"
#include "waitcursor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {

const QString TooLargeText = QStringLiteral("This picture is too large");
const QString UnknownTypeText = QStringLiteral("The filetype of this file is unknown");

constexpr QSize SizeLimit(Ti92::MaxWidth, Ti92::MaxHeight);

// A TI-92 picture keeps only the pure black pixels; the converter has the
// rules that turn shades and colours into black and white.
QString ShadesLostText(qsizetype shaded, qsizetype all)
{
    return QObject::tr("%1 of the picture's %2 pixels were neither black nor white, so they came out "
                       "white: a TI-92 picture keeps only the black ones.\n\n"
                       "To turn shades and colours into black and white, save the picture as a bitmap "
                       "and convert it with the --dither or --threshold option of corvane-convert, "
                       "for example:\ncorvane-convert convert --dither picture.bmp picture.92i")
        .arg(shaded).arg(all);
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

// The kind of a file is the last three characters of its name, whatever its content.
QString FileKind(const QString &path)
{
    return QFileInfo(path).fileName().right(3).toUpper();
}

// Back to an empty canvas of the largest accepted size.
void RefuseTooLarge(PictureCanvas &canvas)
{
    canvas.clearBitmap();
    canvas.setOuterSize(PictureCanvas::DefaultOuterWidth, PictureCanvas::DefaultOuterHeight);
    QApplication::beep();
}

// Qt converts the usual image formats of other programs itself; raw image
// data that reaches us unconverted (an in-process clipboard) is decoded here.
QImage ClipboardImage()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QImage image = clipboard->image();
    const QMimeData *data = clipboard->mimeData();
    if (!image.isNull() || !data)
        return image;
    for (const QString &format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QImage decoded = reader.read();
        if (!decoded.isNull())
            return decoded;
    }
    return {};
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
    CMDialog1.setFilter(QStringLiteral("92I and BMP pictures|*.92I; *.BMP"));
    CMDialog1.setCancelError(true);
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showOpen(this))
        return;
    loadPictureFile(CMDialog1.fileName());
}

void Form1::loadPictureFile(const QString &path)
{
    WaitCursor hourglass;
    PictureCanvas &canvas = Picture1->canvas();
    const QString kind = FileKind(path);
    if (kind == u"BMP") {
        canvas.clear();
        Text1->setPlainText(QStringLiteral("Bitmap picture"));
        const BitmapResult bitmap = ReadBitmapFile(path, SizeLimit);
        canvas.setFitting(true);
        canvas.setBitmap(bitmap.image);
        canvas.setFitting(false);
        if (bitmap.error == BitmapError::TooLarge) {
            RefuseTooLarge(canvas);
            hourglass.release();
            ShowMessage(this, TooLargeText);
        } else if (!bitmap.ok()) {
            hourglass.release();
            reportFailure(path, BitmapErrorText(bitmap));
        }
    } else if (kind == u"92I") {
        canvas.clear();
        const CodecStatus status = readTi92File(path);
        if (!status.ok()) {
            hourglass.release();
            reportFailure(path, CodecErrorText(status));
        }
    } else {
        // The hourglass stays until the message is dismissed.
        ShowMessage(this, UnknownTypeText);
    }
}

void Form1::savePicture()
{
    if (Picture1->canvas().isTooLarge()) {
        QApplication::beep();
        ShowMessage(this, TooLargeText);
        return;
    }
    CMDialog1.setDefaultExt(QStringLiteral("92I"));
    CMDialog1.setFilter(QStringLiteral("TI-92 pictures (*.92I)|*.92I|Bitmap pictures (*.BMP)|*.BMP"));
    CMDialog1.setCancelError(true);
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showSave(this))
        return;
    savePictureFile(CMDialog1.fileName());
}

void Form1::savePictureFile(const QString &path)
{
    WaitCursor hourglass;
    const PictureCanvas &canvas = Picture1->canvas();
    const QString kind = FileKind(path);
    QString failure;
    if (kind == u"BMP") {
        const BitmapResult written = WriteBitmapFile(canvas.image(), path);
        if (!written.ok())
            failure = BitmapErrorText(written);
    } else if (kind == u"92I") {
        const QString title = QFileInfo(path).fileName();
        const qsizetype dot = title.indexOf(u'.');
        if (dot < 0) {
            failure = tr("The name has no \".\", so no variable name can be taken from it.");
        } else {
            const CodecStatus status = SaveTi92Picture(canvas, *m_progress, path, title.left(dot),
                                                       QStringLiteral("main"),
                                                       QStringLiteral("Corvane 2 (VESTRAND)"));
            if (!status.ok()) {
                failure = CodecErrorText(status);
            } else if (const qsizetype shaded = ShadedPixels(canvas); shaded > 0) {
                hourglass.release();
                ShowMessage(this, ShadesLostText(shaded, qsizetype(canvas.innerWidth()) * canvas.innerHeight()));
            }
        }
    } else {
        ShowMessage(this, UnknownTypeText);
        return;
    }
    if (!failure.isEmpty()) {
        // A figure left standing would look like a save that went through.
        m_progress->showProgress(QString());
        hourglass.release();
        reportFailure(path, failure);
    }
}

void Form1::copyPicture()
{
    QGuiApplication::clipboard()->setImage(Picture1->canvas().image());
}

void Form1::pastePicture()
{
    PictureCanvas &canvas = Picture1->canvas();
    canvas.clearBitmap();
    canvas.setFitting(true);
    canvas.setBitmap(ClipboardImage());
    if (canvas.isTooLarge()) {
        // Fitting stays on.
        RefuseTooLarge(canvas);
        ShowMessage(this, TooLargeText);
        return;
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
