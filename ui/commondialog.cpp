#include "ui/commondialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Qt's dialog takes a name in a folder that does not exist; with
// PathMustExist it says so and stays open, as the system dialog does.
class FileDialog : public QFileDialog
{
public:
    FileDialog(QWidget *parent, bool pathMustExist)
        : QFileDialog(parent), m_pathMustExist(pathMustExist) {}

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (m_pathMustExist && !files.isEmpty() && !QFileInfo(files.constFirst()).dir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nThe path does not exist.\nCheck the path and try again.")
                                     .arg(QDir::toNativeSeparators(files.constFirst())));
            return;
        }
        QFileDialog::accept();
    }

private:
    bool m_pathMustExist;
};

} // namespace

QStringList CommonDialog::nameFilters() const
{
    QStringList filters;
    for (const FileFilter &entry : m_filter)
        filters << QStringLiteral("%1 (%2)").arg(entry.description, entry.patterns.join(u' '));
    return filters;
}

bool CommonDialog::showOpen(QWidget *parent)
{
    return run(parent, false);
}

bool CommonDialog::showSave(QWidget *parent)
{
    return run(parent, true);
}

bool CommonDialog::run(QWidget *parent, bool save)
{
    // Qt's own dialog everywhere: it matches the filter patterns without
    // regard to case, so pic.92i and PIC.92I both show.
    FileDialog dialog(parent, m_flags & PathMustExist);
    dialog.setObjectName(QStringLiteral("CMDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The file itself need not exist; its folder must.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(nameFilters());
    if (!m_defaultExt.isEmpty())
        dialog.setDefaultSuffix(m_defaultExt);
    if (!m_directory.isEmpty())
        dialog.setDirectory(m_directory);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    m_fileName = dialog.selectedFiles().constFirst();
    m_directory = QFileInfo(m_fileName).absolutePath();
    return true;
}
