// The viewer's main window built the plainest way Qt allows: the floor
// its start-up time and memory are measured against. The same widgets in
// the same places (a menu bar with the same menus and items, a caption
// and a window icon, the picture, the heading, the information box and
// the two readouts), each a stock Qt widget with nothing of the
// viewer's own: no style, no font search, no canvas, no link module.
//   windowfloor PICTURE.92i ICON.png
// shows the TI-92 picture at one pixel a pixel and the icon read from
// the file.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstring>

namespace {

// A .92i's rows and columns (a byte each), then its rows, 1 bits black.
constexpr int DataSizeAt = 0x56;
constexpr int RowsAt = 0x59;
constexpr int ColsAt = 0x5B;
constexpr int BitmapAt = 0x5C;

QImage pictureOf(const QByteArray &file)
{
    if (file.size() < BitmapAt)
        return {};
    const int rows = uchar(file.at(RowsAt));
    const int cols = uchar(file.at(ColsAt));
    const int bpr = (cols + 7) / 8;
    if (file.size() < BitmapAt + qsizetype(bpr) * rows)
        return {};
    QImage image(cols, rows, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rows; ++y)
        std::memcpy(image.scanLine(y), file.constData() + BitmapAt + qsizetype(y) * bpr, size_t(bpr));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const QImage picture = pictureOf(bytes);
    const int size = bytes.size() > DataSizeAt + 1 ? (uchar(bytes.at(DataSizeAt)) << 8 | uchar(bytes.at(DataSizeAt + 1))) + 2 : 0;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TI-92 Corvane"));
    window.setWindowIcon(QIcon(QString::fromLocal8Bit(argv[2])));

    auto *client = new QWidget(&window);
    client->setFixedSize(384, 133);
    QPalette face = client->palette();
    face.setColor(QPalette::Window, QColor(192, 192, 192));
    client->setPalette(face);
    client->setAutoFillBackground(true);
    window.setCentralWidget(client);

    QFont font;
    font.setPixelSize(10);
    auto *canvas = new QLabel(client);
    canvas->setPixmap(QPixmap::fromImage(picture));
    canvas->move(9, 12);
    auto *heading = new QLabel(QStringLiteral("Informations :"), client);
    heading->setGeometry(262, 15, 63, 13);
    QFont underlined = font;
    underlined.setUnderline(true);
    heading->setFont(underlined);
    auto *text = new QPlainTextEdit(client);
    text->setGeometry(261, 33, 112, 84);
    text->setFont(font);
    text->setPlainText(QStringLiteral("TI Variable : pic\nTI Folder : main\nRows :  %1\nCols :  %2\nSize :  %3 bytes")
                           .arg(picture.height()).arg(picture.width()).arg(size));
    auto *pointer = new QLabel(QStringLiteral("x = 000  y = 000"), client);
    pointer->setGeometry(10, 118, 115, 13);
    pointer->setFont(font);
    auto *progress = new QLabel(client);
    progress->setGeometry(340, 2, 39, 13);
    progress->setFont(font);

    QMenu *fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("Load picture..."))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileMenu->addAction(QStringLiteral("&Save picture as..."))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    fileMenu->addAction(QStringLiteral("Import picture..."))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    fileMenu->addAction(QStringLiteral("Enlarged view"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QMenu *calculator = fileMenu->addMenu(QStringLiteral("Calculator"));
    calculator->addAction(QStringLiteral("Send picture"));
    calculator->addAction(QStringLiteral("Receive picture..."));
    calculator->addAction(QStringLiteral("Screenshot"));
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("E&xit"), &app, &QCoreApplication::quit);
    QMenu *clipboard = window.menuBar()->addMenu(QStringLiteral("&Clipboard"));
    clipboard->addAction(QStringLiteral("&Copy"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    clipboard->addAction(QStringLiteral("&Paste"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    window.menuBar()->addAction(QStringLiteral("&About..."));

    window.setFixedSize(384, 133 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
