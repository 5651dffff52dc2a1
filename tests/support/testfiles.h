#pragma once

// Files as the tests read and write them, whichever layer they test.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The whole of a file; empty when it cannot be read.
QByteArray ReadBytes(const QString &path);

// A fixture of the checkout: a missing one ends the test program, as a
// broken checkout proves nothing about the code.
QByteArray ReadFixture(const QString &path);

// Makes bytes the whole of path; false when any of it was not written.
bool WriteBytes(const QString &path, const QByteArray &bytes);

// Every name in a folder, hidden ones too, in order.
QStringList EntriesOf(const QString &dir);

// An image encoded as a file of format ("PNG", "BMP" ...) would hold it;
// empty when Qt cannot write that format.
QByteArray ImageBytes(const QImage &image, const char *format);

// A progressive JPEG of the image in grey, with one 12-byte scan (its DC
// bits refined, two bytes of them) repeated until it holds scans in all:
// each is a pass of the decoder over the whole picture. Empty when Qt
// cannot write it.
QByteArray ManyScanJpeg(const QImage &image, int scans);
