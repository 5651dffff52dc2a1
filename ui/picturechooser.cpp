#include "ui/picturechooser.h"

#include "ui/messagebox.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

PictureChooser::PictureChooser(const QString &fileName, const QList<ChoosablePicture> &pictures, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PictureChooser"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setModal(true);

    auto *heading = new QLabel(tr("%1 holds %2 pictures. Which one should be shown?")
                                   .arg(QFileInfo(fileName).fileName(), QString::number(pictures.size())),
                               this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("pictures"));
    m_list->setAccessibleName(tr("Pictures"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({tr("Name"), tr("Folder"), tr("Model"), tr("Size")});
    for (const ChoosablePicture &picture : pictures) {
        const QString size = QStringLiteral("%1 x %2").arg(picture.size.width()).arg(picture.size.height());
        m_list->addTopLevelItem(new QTreeWidgetItem({picture.name, picture.folder, picture.model, size}));
    }
    m_list->setCurrentItem(m_list->topLevelItem(0));
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    connect(m_list, &QTreeWidget::itemActivated, this, &QDialog::accept);
    heading->setBuddy(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    m_list->setFocus();
}

int PictureChooser::chosen() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}
