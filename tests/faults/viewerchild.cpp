// One command of the viewer in a process of its own, so that a test can run
// it under a file-size limit or without root's rights. It answers every
// window the command opens and prints, as JSON, what the user saw.
//
//   faults_viewerchild probe
//   faults_viewerchild startup PATH
//   faults_viewerchild load PATH
//   faults_viewerchild save PATH [SOURCE]          (SOURCE is loaded first)
//   faults_viewerchild save-dialog PATH [SOURCE]   (through the Save As dialog)
#include "viewerreport.h"

#include "commandtest.h"
#include "io/writesafety.h"

#include <QApplication>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

constexpr int WrongUsage = 2;

ModalScript::Action TypeName(const QString &path)
{
    return [path](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!qobject_cast<QFileDialog *>(modal) || !edit) {
            modal->close();
            return;
        }
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

ModalScript::Action AnswerOk()
{
    return [](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            modal->close();
    };
}

} // namespace

int main(int argc, char *argv[])
{
    // What the viewer's own main() does first.
    GuardWrites();
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"probe")
        return 0;
    if (args.size() < 2)
        return WrongUsage;
    const QString path = args.at(1);
    const QString source = args.value(2);

    // Enough answers for any command; the report says what each window was.
    QList<ModalScript::Action> actions(4, AnswerOk());
    if (command == u"save-dialog")
        actions.prepend(TypeName(path));
    ModalScript script(actions);

    Form1 form;
    if (command == u"startup") {
        form.startUp(path);
    } else {
        form.startUp(QString());
        if (!source.isEmpty())
            form.loadPictureFile(source);
        if (command == u"load")
            form.loadPictureFile(path);
        else if (command == u"save")
            form.savePictureFile(path);
        else if (command == u"save-dialog")
            form.savePicture();
        else
            return WrongUsage;
    }

    const QByteArray json = QJsonDocument(ViewerReport::of(form, script.seen()).toJson()).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
