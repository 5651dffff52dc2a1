#pragma once

#include <QString>

enum class CodecError {
    None,
    CannotOpen,      // the file could not be opened; detail holds the system's reason
    TooShort,        // the file ends before its bitmap does
    CannotRead,      // a read failed part way
    EmptyName,       // a variable name needs at least one character
    NameTooLong,     // variable name over 8 characters
    FolderTooLong,   // folder name over 8 characters
    CommentTooLong,  // comment over 40 characters
    TooLarge,        // rows and columns fields carry at most 255 each
    CannotWrite,     // creating, writing or replacing the file failed; detail says why
    OutOfMemory,     // no memory for the picture's raster
};

struct CodecStatus
{
    CodecError error = CodecError::None;
    QString detail;

    bool ok() const { return error == CodecError::None; }
};

// One sentence for a user, e.g. "The file is too short for its picture (90 of 98 bytes)."
QString CodecErrorText(const CodecStatus &status);
