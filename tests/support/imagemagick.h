#pragma once

// ImageMagick as an independent reader and writer of image files.

#include <QByteArray>
#include <QString>
#include <QStringList>

// What ImageMagick's convert writes to its standard output for arguments
// such as {"bmp:-", "pbm:-"}, given input on its standard input; empty,
// with why said, when it is not installed or fails.
QByteArray RunImageMagick(const QStringList &arguments, const QByteArray &input, QString *why);
