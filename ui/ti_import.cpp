// Form1's Import command: any image, of any size, through the import
// window onto the canvas.
#include "ui/ti.h"

#include "canvas/bitmapfile.h"
#include "canvas/picturebox.h"
#include "canvas/qtbridge.h"
#include "codec/ti92format.h"
#include "io/inputfile.h"
#include "ui/importwindow.h"
#include "ui/waitcursor.h"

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

} // namespace

void Form1::importPicture()
{
    CMDialog1.setFilter(importFilter());
    CMDialog1.setFlags(CommonDialog::HideReadOnly | CommonDialog::PathMustExist);
    if (!CMDialog1.showOpen(this))
        return;
    const QString path = CMDialog1.fileName();
    QImage source;
    {
        WaitCursor hourglass;
        const InputFile input = ReadInputFile(CoreText(path), MostPictureFileBytes);
        if (!input.status.ok() || !input.whole) {
            hourglass.release();
            return reportFailure(path, QtErrorText(input.whole ? input.status : FileTooLargeStatus()));
        }
        const Result<DecodedImage> image = ReadImageData(QtBytes(input.bytes), AnySize);
        if (!image.ok()) {
            hourglass.release();
            return reportFailure(path, QtErrorText(image.status));
        }
        source = image->image;
    }
    ImportWindow window(source, path, this);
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
