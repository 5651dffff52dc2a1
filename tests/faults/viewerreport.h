#pragma once

// What the user sees of the viewer after a command, the same whether the
// command ran in the test or in a child process, and the check of it
// against a row of a table.

#include "commandtest.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

struct ViewerReport
{
    QList<ModalSeen> windows;   // every modal window, in order
    QString text1;
    QSize canvas;               // inner size
    QImage image;               // the canvas raster
    bool pointerNormal = false;
    QString loadl;

    static ViewerReport of(const Form1 &form, const QList<ModalSeen> &windows);
    QJsonObject toJson() const;
    // A child's report; windows empty and error set when it is not one.
    static ViewerReport fromJson(const QByteArray &json, QString *error);
};

// What a row of a table says the user must see.
struct ViewerExpected
{
    // Parts of a message that names the file; empty for none.
    QStringList reason;
    // A message that is exactly this text (and names no file); empty for none.
    QString plainMessage;
    QString text1;
    QSize canvas;
    QImage picture;   // null: all white
    // loadl after the command; null: not checked.
    QString loadl;
};

// One message at most, shown with the normal pointer, and the window as expected.
void VerifyViewer(const ViewerReport &seen, const QString &path, const ViewerExpected &expected);

// A picture fixture (PBM) as the canvas holds it: black on white, RGB32.
QImage PictureFixture(const QString &relative);
