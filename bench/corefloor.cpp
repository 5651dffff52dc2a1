// The least a QtCore program does: start, make its application object,
// print its version and end. The converter's single conversions stand
// beside it, as the floor no program on QtCore can go under.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    std::printf("%s\n", qPrintable(QCoreApplication::applicationVersion()));
    return 0;
}
