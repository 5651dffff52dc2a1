#pragma once

#include "common/codecerror.h"
#include "io/pathwalk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Many files written as WriteWholeFile writes one, made durable together:
// each is staged in a temporary file beside it, then commit() makes the
// data of them all durable at once (one sync of each file system where
// that is enough, else one of each file), and only then renames each into
// place and syncs their folders. Devices, pipes and files in folders that
// take no new files are written in place when staged, as WriteWholeFile
// writes them.
//
// A batch holds open files and registered temporary names, so it takes a
// bounded number of outputs: once full(), commit before staging more.
// Outputs staged and not committed are removed when the batch ends, and
// by an interrupted process.
class OutputBatch
{
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch &) = delete;
    OutputBatch &operator=(const OutputBatch &) = delete;

    // Writes the bytes for path. A failure here is that output's alone,
    // and leaves nothing staged for it. nothingThere as DestinationOf takes it.
    CodecStatus stage(const QString &path, const QByteArray &bytes, bool nothingThere = false);
    bool full() const;
    bool isEmpty() const { return m_staged.empty(); }

    struct Outcome
    {
        QString path;
        CodecStatus status;
    };
    // Every staged output, in the order staged, with whether it is now in
    // place. The batch is empty afterwards.
    QList<Outcome> commit();

private:
    struct Staged;
    struct Folder;
    int folderOf(const QByteArray &folder, int &fd);
    void discard();

    std::vector<std::unique_ptr<Staged>> m_staged;
    std::vector<Folder> m_folders;
    FolderWalks m_walked;
    qsizetype m_capacity;
    qsizetype m_named = 0;   // staged under registered names
};
