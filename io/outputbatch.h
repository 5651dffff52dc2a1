#pragma once

#include "common/bytes.h"
#include "common/codecerror.h"
#include "io/pathwalk.h"

#include <cstddef>
#include <memory>
#include <string>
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
    CodecStatus stage(const std::string &path, ByteView bytes, bool nothingThere = false);
    bool full() const;
    bool isEmpty() const { return m_staged.empty(); }

    struct Outcome
    {
        std::string path;
        CodecStatus status;
    };
    // Every staged output, in the order staged, with whether it is now in
    // place. The batch is empty afterwards.
    std::vector<Outcome> commit();

private:
    struct Staged;
    struct Folder;
    int folderOf(const std::string &folder, int &fd);
    void discard();

    std::vector<std::unique_ptr<Staged>> m_staged;
    std::vector<Folder> m_folders;
    FolderWalks m_walked;
    std::size_t m_capacity;
    std::size_t m_named = 0;   // staged under registered names
};
