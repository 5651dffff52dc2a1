#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The Open and Save As dialogs shared by the Load and Save commands. Like
// the dialog control it stands for, it keeps every setting until a command
// sets it again, so a default extension set for saving applies to the next
// Open too.
class CommonDialog
{
public:
    static constexpr int HideReadOnly = 0x4;
    static constexpr int PathMustExist = 0x800;

    // "Description|pattern; pattern|Description|pattern", as the commands give it.
    void setFilter(const QString &filter) { m_filter = filter; }
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    void setFlags(int flags) { m_flags = flags; }
    void setCancelError(bool on) { m_cancelError = on; }

    // False when the user cancels. The chosen file is in fileName() and fileTitle().
    bool showOpen(QWidget *parent);
    bool showSave(QWidget *parent);

    QString fileName() const { return m_fileName; }    // the full path
    QString fileTitle() const { return m_fileTitle; }  // the name without its directory

    // The filter as Qt's dialog takes it: "Description (*.A *.B)" per entry.
    QStringList nameFilters() const;

private:
    bool run(QWidget *parent, bool save);

    QString m_filter;
    QString m_defaultExt;
    int m_flags = 0;
    bool m_cancelError = false;
    QString m_directory;
    QString m_fileName;
    QString m_fileTitle;
};
