#pragma once

#include <cstddef>
#include <string>

// What went wrong, for every layer below the window and the converter's
// report: the codec and its layouts, bitmap and image files and the
// whole-file writer: the one failure of them all. The detail is data (a size, the system's reason, a
// name), never a sentence; CodecErrorText makes the sentence.
enum class CodecError {
    None,
    CannotOpen,       // the file could not be opened; detail: the system's reason
    CannotRead,       // a read failed part way; detail: the system's reason
    TooShort,         // the file ends before its bitmap does; detail: "N of M bytes"
    FileTooLarge,     // larger than any picture file
    EmptyFile,        // no bytes at all
    UnknownFileType,  // neither a TI file nor an image, or not the layout its reader reads; detail: what was found
    NotAPicture,      // a TI variable of another type; detail: its type
    NoPictures,       // a group without a picture in it
    DamagedGroup,     // detail: what is wrong with the variable table
    DamagedPicture,   // detail: what keeps the picture from being read
    NotABitmap,       // not a Windows bitmap this program can read
    Truncated,        // the bitmap's pixel data ends before the picture does
    CannotDecode,     // an image file Qt's readers cannot decode; detail: why
    DamagedImage,     // an image file cut short or failing its own checks; detail: how
    TooManyScans,     // a JPEG of more scans than any photograph; detail: how many
    TooLarge,         // larger than the limit in force; detail: "W x H"
    TooLargeToDecode, // more pixels than an image is decoded into at once; detail: "W x H", the memory
    EmptyPicture,     // no pixels at all
    EmptyName,        // a variable name needs at least one character
    InvalidName,      // not a name a calculator takes; detail: why
    CannotHold,       // a character one byte of a TI file cannot hold; detail: which
    NameTooLong,      // variable name over TiNameLimit characters
    FolderTooLong,    // folder name over TiNameLimit characters
    CommentTooLong,   // comment over TiCommentLimit characters
    NotATokenName,    // a Z80 picture is named by a token; detail: the name and the names there are
    TooLargeForFile,  // larger than a TI file's size fields carry
    GroupTooLarge,    // more than a group file holds; detail: "N bytes of at most M", or the entries
    CannotWrite,      // creating, writing or replacing the file failed; detail: why
    OutOfMemory,      // no memory for the picture's raster
    ModuleMissing,    // a module of the program that the picture needs; detail: why it cannot be loaded
};

// What the viewer says of a file it cannot tell the kind of, as it has
// always said it, and UnknownFileType's sentence.
inline constexpr char UnknownFileTypeText[] = "The filetype of this file is unknown";

struct CodecStatus
{
    CodecError error = CodecError::None;
    std::string detail{};   // UTF-8

    bool ok() const { return error == CodecError::None; }
};

// The detail of a size, "W x H".
std::string SizeDetail(long long width, long long height);
// The detail of bytes that end early, "N of M bytes".
std::string OfBytes(long long have, long long need);

// One sentence for a user, in UTF-8, e.g. "The file is too short for its
// picture (90 of 98 bytes)."
std::string CodecErrorText(const CodecStatus &status);
// The same as one of a file's problems, in the words a check's list uses:
// "the file is too short ...", no full stop, so that a sentence can hold it.
std::string CodecProblemText(const CodecStatus &status);
