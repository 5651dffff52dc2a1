#include "codec/ti85file.h"

#include "common/text.h"

#include <algorithm>
#include <cstring>

namespace Ti85 {

namespace {


constexpr std::uint8_t Ti85Extra[3] = {0x1A, 0x0C, 0x00};
constexpr std::uint8_t Ti86Extra[3] = {0x1A, 0x0A, 0x00};

void putLe16(Bytes &out, std::size_t value)
{
    out.push_back(std::byte(value & 0xFF));
    out.push_back(std::byte((value >> 8) & 0xFF));
}

std::string at(std::size_t offset)
{
    return " at byte " + std::to_string(offset);
}

NamePadding paddingOf(ByteView pad)
{
    if (pad.empty())
        return NamePadding::None;
    if (std::all_of(pad.begin(), pad.end(), [](std::byte b) { return b == Ti86NamePad; }))
        return NamePadding::Spaces;
    if (std::all_of(pad.begin(), pad.end(), [](std::byte b) { return b == std::byte{0}; }))
        return NamePadding::Nuls;
    return NamePadding::Other;
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

CodecStatus invalid(std::string_view name, const std::string &why)
{
    return {CodecError::InvalidName, Quoted(name) + " is not a name the TI-85 and TI-86 take: " + why};
}

} // namespace

const char *SignatureOf(Model model)
{
    return model == Model::Ti85 ? "**TI85**" : "**TI86**";
}

Result<File> ReadTi85File(ByteView file)
{
    if (file.size() > MaxFileSize)
        return CodecStatus{CodecError::FileTooLarge, std::to_string(file.size()) + " bytes"};
    if (file.size() < SignatureSize)
        return CodecStatus{CodecError::UnknownFileType, "no signature"};
    File out;
    const auto signature = std::string_view(reinterpret_cast<const char *>(file.data()), SignatureSize);
    if (signature == SignatureOf(Model::Ti85))
        out.model = Model::Ti85;
    else if (signature == SignatureOf(Model::Ti86))
        out.model = Model::Ti86;
    else
        return CodecStatus{CodecError::UnknownFileType, "signature " + std::string(signature.substr(0, 6))};
    if (file.size() < SectionAt + ChecksumSize)
        return CodecStatus{CodecError::TooShort, OfBytes(file.size(), SectionAt + ChecksumSize)};

    const auto comment = file.subspan(CommentAt, CommentSize);
    const auto end = std::find(comment.begin(), comment.end(), std::byte{0});
    out.comment.assign(reinterpret_cast<const char *>(comment.data()), std::size_t(end - comment.begin()));

    const std::size_t sectionSize = Le16At(file, SectionSizeAt);
    const std::size_t sectionEnd = SectionAt + sectionSize;
    if (file.size() < sectionEnd + ChecksumSize)
        return CodecStatus{CodecError::TooShort, OfBytes(file.size(), sectionEnd + ChecksumSize)};
    if (file.size() > sectionEnd + ChecksumSize)
        return CodecStatus{CodecError::DamagedPicture, std::to_string(file.size() - sectionEnd - ChecksumSize) + " bytes after the checksum"};

    // Each entry takes at least its fixed fields, so the loop ends.
    for (std::size_t e = SectionAt; e < sectionEnd;) {
        if (sectionEnd - e < EntryNameAt)
            return CodecStatus{CodecError::DamagedPicture, "an entry cut short" + at(e)};
        const std::size_t headerLength = Le16At(file, e);
        const std::size_t nameLength = ByteAt(file, e + EntryNameLengthAt);
        if (nameLength == 0 || nameLength > MaxNameSize)
            return CodecStatus{CodecError::DamagedPicture, "name length " + std::to_string(nameLength) + at(e)};
        const std::size_t nameField = headerLength >= HeaderFixed ? headerLength - HeaderFixed : 0;
        if (nameField < nameLength || nameField > MaxNameSize)
            return CodecStatus{CodecError::DamagedPicture, "header length " + std::to_string(headerLength) + " for a name of "
                                               + std::to_string(nameLength) + at(e)};
        const std::size_t secondSizeAt = e + LengthSize + headerLength;
        if (sectionEnd - e < LengthSize + headerLength + LengthSize)
            return CodecStatus{CodecError::DamagedPicture, "an entry header cut short" + at(e)};
        const std::size_t dataSize = Le16At(file, e + EntryDataSizeAt);
        if (Le16At(file, secondSizeAt) != dataSize)
            return CodecStatus{CodecError::DamagedPicture, "two data sizes, " + std::to_string(dataSize) + " and "
                                               + std::to_string(Le16At(file, secondSizeAt)) + at(e)};
        const std::size_t dataAt = secondSizeAt + LengthSize;
        if (sectionEnd - dataAt < dataSize)
            return CodecStatus{CodecError::DamagedPicture, "data of " + std::to_string(dataSize) + " bytes past the section" + at(e)};
        Entry entry;
        entry.name.assign(reinterpret_cast<const char *>(file.data() + e + EntryNameAt), nameLength);
        entry.type = ByteAt(file, e + EntryTypeAt);
        entry.padding = paddingOf(file.subspan(e + EntryNameAt + nameLength, nameField - nameLength));
        entry.dataAt = dataAt;
        entry.dataSize = dataSize;
        out.entries.push_back(std::move(entry));
        e = dataAt + dataSize;
    }

    unsigned sum = 0;
    for (std::size_t i = SectionAt; i < sectionEnd; ++i)
        sum += ByteAt(file, i);
    out.checksum = std::uint16_t(sum & 0xFFFF);
    out.storedChecksum = std::uint16_t(Le16At(file, sectionEnd));
    return out;
}

CodecStatus CheckTi85Name(std::string_view name)
{
    if (name.empty() || name.size() > MaxNameSize)
        return invalid(name, "it must have 1 to " + std::to_string(MaxNameSize) + " characters");
    if (!isLetter(name.front()))
        return invalid(name, "it must begin with a letter");
    for (char c : name)
        if (!isLetter(c) && !(c >= '0' && c <= '9'))
            return invalid(name, "it may hold only letters and digits");
    return {};
}

Result<Bytes> WriteTi85File(Model model, std::string_view comment,
                                                   std::span<const NewEntry> entries)
{
    if (comment.size() > CommentSize)
        return CodecStatus{CodecError::CommentTooLong, Quoted(comment) + " has " + std::to_string(comment.size())
                                                           + " characters, at most " + std::to_string(CommentSize) + " fit"};
    std::size_t sectionSize = 0;
    for (const NewEntry &entry : entries) {
        if (CodecStatus s = CheckTi85Name(entry.name); !s.ok())
            return s;
        if (entry.data.size() > MaxSectionSize)
            return CodecStatus{CodecError::TooLargeForFile, "data of " + std::to_string(entry.data.size()) + " bytes"};
        const std::size_t field = model == Model::Ti86 ? MaxNameSize : entry.name.size();
        sectionSize += 2 * LengthSize + HeaderFixed + field + entry.data.size();
        if (sectionSize > MaxSectionSize)
            return CodecStatus{CodecError::TooLargeForFile, "the variables take over " + std::to_string(MaxSectionSize) + " bytes"};
    }

    Bytes out;
    out.reserve(SectionAt + sectionSize + ChecksumSize);
    for (const char *s = SignatureOf(model); *s; ++s)
        out.push_back(std::byte(*s));
    for (std::uint8_t b : model == Model::Ti85 ? Ti85Extra : Ti86Extra)
        out.push_back(std::byte(b));
    for (std::size_t i = 0; i < CommentSize; ++i)
        out.push_back(std::byte(i < comment.size() ? std::uint8_t(comment[i]) : 0));
    putLe16(out, sectionSize);
    for (const NewEntry &entry : entries) {
        const std::size_t field = model == Model::Ti86 ? MaxNameSize : entry.name.size();
        putLe16(out, HeaderFixed + field);
        putLe16(out, entry.data.size());
        out.push_back(std::byte(entry.type));
        out.push_back(std::byte(entry.name.size()));
        for (char c : entry.name)
            out.push_back(std::byte(c));
        out.insert(out.end(), field - entry.name.size(), Ti86NamePad);
        putLe16(out, entry.data.size());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    unsigned sum = 0;
    for (std::size_t i = SectionAt; i < out.size(); ++i)
        sum += std::to_integer<unsigned>(out[i]);
    putLe16(out, sum & 0xFFFF);
    return out;
}

Result<MonoPicture> DecodeTi85Picture(ByteView data)
{
    if (data.size() < PictureDataSize)
        return CodecStatus{CodecError::TooShort, OfBytes(data.size(), PictureDataSize)};
    if (data.size() > PictureDataSize || Le16At(data, 0) != PictureBitmapSize)
        return CodecStatus{CodecError::DamagedPicture, "a picture of " + std::to_string(Le16At(data, 0)) + " bytes in "
                                           + std::to_string(data.size())};
    MonoPicture picture{PictureWidth, PictureHeight, {}};
    picture.pixels.reserve(std::size_t(PictureWidth) * PictureHeight);
    for (std::size_t i = LengthSize; i < PictureDataSize; ++i)
        for (int bit = 7; bit >= 0; --bit)
            picture.pixels.push_back(std::uint8_t((ByteAt(data, i) >> bit) & 1));
    return picture;
}

Result<Bytes> EncodeTi85Picture(const MonoPicture &picture)
{
    if (picture.width != PictureWidth || picture.height != PictureHeight
        || picture.pixels.size() != std::size_t(PictureWidth) * PictureHeight)
        return CodecStatus{CodecError::TooLargeForFile, SizeDetail(picture.width, picture.height) + ", not "
                                                             + SizeDetail(PictureWidth, PictureHeight)};
    Bytes data;
    data.reserve(PictureDataSize);
    putLe16(data, PictureBitmapSize);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 8) {
        std::uint8_t b = 0;
        for (std::size_t k = 0; k < 8; ++k)
            b = std::uint8_t((b << 1) | (picture.pixels[i + k] ? 1 : 0));
        data.push_back(std::byte(b));
    }
    return data;
}

} // namespace Ti85
