#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QTreeWidget;

// One picture of a group file, as the chooser lists it.
struct ChoosablePicture
{
    QString name;
    QString folder;
    QString model;
    QSize size;
    // A small picture of it (PictureChooser::Thumbnail); null for none.
    QImage picture;
};

// The small modal window that asks which picture of a group to show: one
// row a picture (a small picture of it beside its name, folder, model,
// size in pixels), the first chosen, every column as wide as its contents.
class PictureChooser : public QDialog
{
    Q_OBJECT

public:
    PictureChooser(const QString &fileName, const QList<ChoosablePicture> &pictures, QWidget *parent = nullptr);

    // The chosen row; -1 when none is.
    int chosen() const;

    // The room a row's small picture has, in pixels of the window.
    static constexpr QSize IconRoom{48, 32};
    // So many rows at most get one: a group file may hold thousands.
    static constexpr int MostThumbnails = 512;
    // A picture within the room, keeping its shape, in device pixels at
    // the ratio: smooth where it shrinks, each pixel a square where it
    // grows; transparent pixels white.
    static QImage Thumbnail(const QImage &picture, qreal ratio);

private:
    QTreeWidget *m_list = nullptr;
};
