#pragma once

#include <QDialog>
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
};

// The small modal window that asks which picture of a group to show: one
// row a picture (name, folder, model, size in pixels), the first chosen.
class PictureChooser : public QDialog
{
    Q_OBJECT

public:
    PictureChooser(const QString &fileName, const QList<ChoosablePicture> &pictures, QWidget *parent = nullptr);

    // The chosen row; -1 when none is.
    int chosen() const;

private:
    QTreeWidget *m_list = nullptr;
};
