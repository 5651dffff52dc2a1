#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What `corvane-convert info` prints for one file: its name, a TI file's
// model, the file's size ("File : empty" for nothing at all), then for
// every picture in it the viewer's five info lines and a "Check : " line,
// "ok" or each thing found wrong; other variables of a group are named as
// skipped.
struct InspectReport
{
    QStringList lines;   // without line ends
    // info --short: a line per picture, as tar -tv lists a member: model,
    // name, folder, size in pixels, bytes and check; or the file's kind.
    QStringList shortLines;
    bool sound = false;  // a picture file, or a group of them, with nothing wrong
};

// Works on the bytes alone, touches no disk, and reads nothing outside them,
// whatever they hold.
InspectReport InspectTiFile(const QByteArray &bytes, const QString &name);
