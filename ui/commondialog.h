#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// One entry of a file dialog's filter: what the user reads, and the
// patterns ("*.92I") it matches.
struct FileFilter
{
    QString description;
    QStringList patterns;
};

// The Open and Save As dialogs shared by the Load and Save commands. Like
// the dialog control it stands for, it keeps every setting until a command
// sets it again, so a default extension set for saving applies to the next
// Open too. Cancel is always reported, as false from showOpen or showSave.
class CommonDialog
{
public:
    static constexpr int HideReadOnly = 0x4;
    static constexpr int PathMustExist = 0x800;

    void setFilter(QList<FileFilter> filter) { m_filter = std::move(filter); }
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    void setFlags(int flags) { m_flags = flags; }

    // False when the user cancels. The chosen file's full path is in fileName().
    bool showOpen(QWidget *parent);
    bool showSave(QWidget *parent);

    QString fileName() const { return m_fileName; }

    // The filter as Qt's dialog takes it: "Description (*.A *.B)" per entry.
    QStringList nameFilters() const;

private:
    bool run(QWidget *parent, bool save);

    QList<FileFilter> m_filter;
    QString m_defaultExt;
    int m_flags = 0;
    QString m_directory;
    QString m_fileName;
};
