#include "ui/messagebox.h"

#include <QMessageBox>

void ShowMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("CorvaneMessage"));
    box.exec();
}
