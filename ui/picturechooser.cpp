#include "ui/picturechooser.h"

#include "ui/messagebox.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

QImage PictureChooser::Thumbnail(const QImage &picture, qreal ratio)
{
    const QImage opaque = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    const QSize device = (QSizeF(IconRoom) * ratio).toSize();
    const bool shrinks = opaque.width() > device.width() || opaque.height() > device.height();
    QImage shown = opaque.scaled(device, Qt::KeepAspectRatio, shrinks ? Qt::SmoothTransformation : Qt::FastTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    return shown;
}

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
    m_list->setIconSize(IconRoom);
    // Tab leaves the list for the buttons, as in any dialog.
    m_list->setTabKeyNavigation(false);
    m_list->setHeaderLabels({tr("Name"), tr("Folder"), tr("Model"), tr("Size")});
    for (const ChoosablePicture &picture : pictures) {
        const QString size = QStringLiteral("%1 x %2").arg(picture.size.width()).arg(picture.size.height());
        auto *item = new QTreeWidgetItem({picture.name, picture.folder, picture.model, size});
        if (!picture.picture.isNull())
            item->setIcon(0, QIcon(QPixmap::fromImage(picture.picture)));
        m_list->addTopLevelItem(item);
    }
    m_list->setCurrentItem(m_list->topLevelItem(0));
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    // Wide enough for every column, so that none is cut behind a scroll bar.
    m_list->header()->setStretchLastSection(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    m_list->setMinimumWidth(m_list->header()->length() + 2 * m_list->frameWidth() + scrollBar);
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
