#include "common/codecerror.h"

#include "common/tilimits.h"

namespace {

// How the detail joins the sentence.
enum class Detail { InParentheses, AfterColon, None };

struct Sentence
{
    CodecError error;
    const char *text;
    Detail detail;
    int limit = 0;   // what "%n" in the text stands for
};

constexpr Sentence Sentences[] = {
    {CodecError::CannotOpen, "The file cannot be opened", Detail::InParentheses},
    {CodecError::CannotRead, "The file cannot be read", Detail::InParentheses},
    {CodecError::TooShort, "The file is too short for its picture", Detail::InParentheses},
    {CodecError::FileTooLarge, "The file is larger than any picture file", Detail::InParentheses},
    {CodecError::EmptyFile, "The file is empty", Detail::None},
    {CodecError::UnknownFileType, UnknownFileTypeText, Detail::None},
    {CodecError::NotAPicture, "The file holds %1, not a picture", Detail::None},
    {CodecError::NoPictures, "The group holds no pictures", Detail::None},
    {CodecError::DamagedGroup, "The group cannot be read", Detail::AfterColon},
    {CodecError::DamagedPicture, "The picture cannot be read", Detail::AfterColon},
    {CodecError::NotABitmap, "The file is not a readable bitmap", Detail::InParentheses},
    {CodecError::Truncated, "The bitmap's pixel data is cut short", Detail::InParentheses},
    {CodecError::CannotDecode, "The image cannot be read", Detail::InParentheses},
    {CodecError::DamagedImage, "The image is damaged", Detail::AfterColon},
    {CodecError::TooManyScans, "The image has too many scans to be a photograph", Detail::InParentheses},
    {CodecError::TooLarge, "This picture is too large", Detail::InParentheses},
    {CodecError::TooLargeToDecode, "The image is too large to be decoded", Detail::InParentheses},
    {CodecError::EmptyPicture, "The picture is empty", Detail::None},
    {CodecError::EmptyName, "The variable name is empty", Detail::InParentheses},
    {CodecError::InvalidName, "%1", Detail::None},
    {CodecError::CannotHold, "A TI file cannot hold %1", Detail::None},
    {CodecError::NameTooLong, "The variable name is longer than %n characters", Detail::InParentheses, TiNameLimit},
    {CodecError::FolderTooLong, "The folder name is longer than %n characters", Detail::InParentheses, TiNameLimit},
    {CodecError::CommentTooLong, "The comment is longer than %n characters", Detail::InParentheses, TiCommentLimit},
    {CodecError::NotATokenName, "The calculator has no such name for this kind of picture", Detail::InParentheses},
    {CodecError::TooLargeForFile, "The picture is too large for a TI picture file", Detail::InParentheses},
    {CodecError::GroupTooLarge, "The group is too large for a group file the link software reads", Detail::InParentheses},
    {CodecError::CannotWrite, "The file cannot be written", Detail::InParentheses},
    {CodecError::OutOfMemory, "There is not enough memory for the picture", Detail::InParentheses},
    {CodecError::ModuleMissing, "The picture cannot be converted", Detail::AfterColon},
};

} // namespace

std::string CodecErrorText(const CodecStatus &status)
{
    for (const Sentence &sentence : Sentences) {
        if (sentence.error != status.error)
            continue;
        std::string text = sentence.text;
        if (sentence.limit > 0) {
            const std::size_t at = text.find("%n");
            text.replace(at, 2, std::to_string(sentence.limit));
        }
        // Each sentence is made in one step: a "%1" in a file's name or in
        // the system's reason stays as it is.
        if (const std::size_t at = text.find("%1"); at != std::string::npos)
            return text.replace(at, 2, status.detail) + '.';
        if (status.detail.empty() || sentence.detail == Detail::None)
            return text + '.';
        if (sentence.detail == Detail::AfterColon)
            return text + ": " + status.detail + '.';
        return text + " (" + status.detail + ").";
    }
    return {};
}

std::string SizeDetail(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string OfBytes(long long have, long long need)
{
    return std::to_string(have) + " of " + std::to_string(need) + " bytes";
}

std::string CodecProblemText(const CodecStatus &status)
{
    std::string text = CodecErrorText(status);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}
