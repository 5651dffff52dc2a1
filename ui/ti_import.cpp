// Form1's Import command: any image, of any size, from a file or the
// clipboard, through the import window onto the canvas.
#include "ui/ti.h"

#include "canvas/bitmapfile.h"
#include "canvas/picturebox.h"
#include "canvas/qtbridge.h"
#include "codec/ti92format.h"
#include "io/inputfile.h"
#include "ui/clipboardimage.h"
#include "ui/importwindow.h"
#include "ui/waitcursor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QPlainTextEdit>

namespace {

// Every kind of image Qt reads here, and anything at all.
QList<FileFilter> importFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return {{QStringLiteral("Images"), patterns}, {QStringLiteral("All files"), {QStringLiteral("*")}}};
}

// As large as Qt's readers take; their own allocation limit still holds.
constexpr QSize AnySize(1 << 15, 1 << 15);

// An image for the import window, or why there is none.
struct ImportSource
{
    QImage image;
    QString failure;
};

ImportSource readImportFile(const QString &path)
{
    const InputFile input = ReadInputFile(CoreText(path), MostPictureFileBytes);
    if (!input.status.ok() || !input.whole)
        return {{}, QtErrorText(input.whole ? input.status : FileTooLargeStatus())};
    const Result<DecodedImage> image = ReadImageData(QtBytes(input.bytes), AnySize);
    if (!image.ok())
        return {{}, QtErrorText(image.status)};
    return {image->image, {}};
}

// Another program offers its picture as an image file (image/png ...):
// the first kind Qt reads is decoded as a file would be, at any size, so
// that a picture too large to paste can still be imported. A picture
// this program itself put there is an image already.
ImportSource readImportClipboard()
{
    const OfferedImageFile file = ClipboardImageFile();
    if (file.offered) {
        if (!file.status.ok())
            return {{}, QtErrorText(file.status)};
        const Result<DecodedImage> image = ReadImageData(file.bytes, AnySize);
        if (!image.ok())
            return {{}, QtErrorText(image.status)};
        return {image->image, {}};
    }
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return {{}, QObject::tr("The clipboard holds no picture.")};
    return {image, {}};
}

} // namespace

void Form1::importPicture()
{
    CMDialog1.setFilter(importFilter());
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showOpen(this))
        return;
    const QString path = CMDialog1.fileName();
    ImportSource source;
    {
        WaitCursor hourglass;
        source = readImportFile(path);
    }
    if (source.image.isNull())
        return reportFailure(path, source.failure);

    ImportWindow window(source.image, path, this);
    // Another source keeps the window and its settings; one that cannot
    // be read leaves the one it has.
    connect(&window, &ImportWindow::fileWanted, &window, [this, &window] {
        CMDialog1.setFilter(importFilter());
        CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
        if (!CMDialog1.showOpen(&window))
            return;
        const QString other = CMDialog1.fileName();
        WaitCursor hourglass;
        const ImportSource read = readImportFile(other);
        hourglass.release();
        if (read.image.isNull())
            return reportFailure(other, read.failure, &window);
        WaitCursor working;
        window.setSource(read.image, other);
    });
    connect(&window, &ImportWindow::clipboardWanted, &window, [this, &window] {
        WaitCursor hourglass;
        const ImportSource read = readImportClipboard();
        if (read.image.isNull()) {
            hourglass.release();
            return reportFailure(tr("The picture on the clipboard"), read.failure, &window);
        }
        window.setSource(read.image, QString());
    });
    if (window.exec() != QDialog::Accepted)
        return;

    // As after a bitmap load: the canvas takes the picture's size.
    clearForLoad();
    Text1->setPlainText(QStringLiteral("Bitmap picture"));
    PictureCanvas &canvas = Picture1->canvas();
    canvas.setFitting(true);
    const bool drawn = canvas.setBitmap(window.picture());
    canvas.setFitting(false);
    if (!drawn)
        return reportFailure(path, QtErrorText({CodecError::OutOfMemory, {}}));
    // The main window shows no more than a TI-92 screen of it.
    if (Ti92::isTooLarge(window.picture().width(), window.picture().height())) {
        m_ceCanvas = true;
        showEnlargedView();
    }
}
