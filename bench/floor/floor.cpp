// The least a Qt Widgets program does to show a window: the floor that the
// viewer's start-up time and memory are measured against. Switches add one
// thing each that the viewer also does, to tell apart what its start costs:
// --picture FILE shows a TI-92 picture file at one pixel per pixel (read
// with the packed decoder, the least work there is to do for it), --text
// one line of text in a label (the font database comes up), --icon FILE a
// window icon read from an image file, --hourglass the program-wide wait
// pointer, set and taken back once the window is shown. The floor with a
// label, the honest one for a window that shows a picture and text, is
// --picture FILE --text.

#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "codec/tifile.h"
#include "picture/packedraster.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

QString valueOf(const QStringList &args, const QString &option)
{
    const qsizetype at = args.indexOf(option);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(384, 152);
    const QStringList args = QApplication::arguments();
    const QString picture = valueOf(args, QStringLiteral("--picture"));
    if (!picture.isEmpty()) {
        QFile file(picture);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        auto *label = new QLabel(&window);
        const QByteArray bytes = file.readAll();
        const TiVariable var = FixedTiVariable(CoreBytes(bytes));
        const Raster decoded = DecodePackedTiRaster(CoreBytes(bytes), var, ReadTiPictureFields(CoreBytes(bytes), var)).value;
        label->setPixmap(QPixmap::fromImage(ImageOfRaster(decoded)));
        label->move(9, 12);
    }
    if (args.contains(QStringLiteral("--text"))) {
        auto *label = new QLabel(QStringLiteral("TI Variable : pic"), &window);
        label->move(262, 33);
    }
    const QString icon = valueOf(args, QStringLiteral("--icon"));
    if (!icon.isEmpty())
        window.setWindowIcon(QIcon(icon));
    window.show();
    if (args.contains(QStringLiteral("--hourglass"))) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
    }
    return app.exec();
}
