// The least a Qt Widgets program does to show a window: the floor that the
// viewer's start-up time and memory are measured against. Two switches add
// one thing each that the viewer also pays for, to tell apart what its
// start costs: --text shows a label (the font database comes up), --icon
// FILE sets a window icon read from an image file.

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(384, 152);
    const QStringList args = QApplication::arguments();
    if (args.contains(QStringLiteral("--text")))
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("TI Variable : pic")));
    const qsizetype icon = args.indexOf(QStringLiteral("--icon"));
    if (icon > 0 && icon + 1 < args.size())
        window.setWindowIcon(QIcon(args.at(icon + 1)));
    window.show();
    return app.exec();
}
