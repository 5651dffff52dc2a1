#pragma once

// What the fault tables share: fixtures, folders as they were, faults
// arranged on the file system and an exFAT stick.

#include "childprocess.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// A file of tests/data, e.g. "codec/empty.92i".
QString FaultsFixture(const QString &relative);
bool CopyFixture(const QString &relative, const QString &to);

// Puts the bad inputs both tables share into a folder, under the names
// the tables use, with the folders named like pictures beside them, and
// image files cut short or failing their checks (cut.jpg, no-iend.png,
// bad-crc.png, cut.gif), and progressive JPEGs of 60 x 40 of
// MostJpegScans scans (most-scans.jpg), one more (scan-too-many.jpg) and
// 20,000 (20000-scans.jpg).
bool PlaceBadInputs(const QString &dir);

// The ways a save must fail, whoever saves.
enum class WriteFault { ReadOnlyFolder, Directory, DevFull, SizeLimit };

// Makes writing path (a name in folder) fail: a read-only old file in a
// folder made read-only, a directory of that name, a link to /dev/full, or
// an old file for a size limit to cut short. The error, or empty.
QString ArrangeWriteFault(WriteFault fault, const QString &folder, const QString &path);

// The process's current folder for the while it lives.
class InFolder
{
public:
    explicit InFolder(const QString &folder) : m_old(QDir::currentPath()) { m_ok = QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(m_old); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok = false;
};

// The system's text for an errno value, as Qt puts it in its error strings.
QString SystemReason(int errorNumber);

// Every entry below a folder, hidden ones too: files by their length and
// hash, folders and links as such. Equal snapshots mean nothing was added,
// removed or changed.
QMap<QString, QString> Snapshot(const QString &dir);

// True while /dev/full is still the device and not a file put in its place.
bool DevFullIntact();

// Fills the file system that holds folder with a file there named
// filler, so that the next byte written to it finds no space; false when
// some space is left.
bool FillFileSystem(const QString &folder);


// How an exFAT stick is made and mounted.
struct ExfatLayout
{
    int megabytes = 64;
    int clusterBytes = 0;   // 0: mkfs.exfat's choice for the size
    // Folders only root may make files in, files anyone may write: a
    // folder that takes no new files, for a child without root's rights.
    bool closedFolders = false;
};

// An exFAT file system in an image file, mounted through FUSE as a USB
// stick would be: it ignores case, has no unnamed temporary files and
// reserves no space ahead (fallocate). Needs root, a free loop device and
// the exFAT tools; unavailable() says why when it could not be mounted.
class ExfatMount
{
public:
    explicit ExfatMount(const QString &workDir, const ExfatLayout &layout = {});
    ~ExfatMount();
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    QString path() const { return m_mountPoint; }
    QString unavailable() const { return m_unavailable; }

private:
    QString m_mountPoint;
    QString m_device;
    QString m_unavailable;
    bool m_mounted = false;
};

