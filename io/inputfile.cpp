#include "io/inputfile.h"

#include "io/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string systemReason(int error)
{
    return std::strerror(error);
}

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "file to open is a directory";
    if (S_ISFIFO(mode))
        return "a named pipe, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    return "a device, not a regular file";
}

// Reads until the end of the file or maxBytes + 1 bytes, whichever comes
// first: one byte more than wanted tells whether there is more. sizeHint
// is what fstat said of a regular file (0 for none, or for the files of
// /proc, which say nothing); a file growing meanwhile is read on, up to
// the limit. A read that comes back short with exactly sizeHint bytes is
// the end, without another read to be told so.
InputFile readUpTo(int fd, std::int64_t sizeHint, std::int64_t maxBytes)
{
    InputFile input;
    input.bytes.resize(std::size_t(std::min<std::int64_t>(sizeHint > 0 ? sizeHint : 4096, maxBytes) + 1));
    std::int64_t done = 0;
    while (done < std::int64_t(input.bytes.size())) {
        const size_t wanted = input.bytes.size() - std::size_t(done);
        const ssize_t n = ::read(fd, input.bytes.data() + done, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            input.status = {CodecError::CannotRead, systemReason(errno)};
            input.bytes.clear();
            return input;
        }
        if (n == 0)
            break;
        done += n;
        if (size_t(n) < wanted && done == sizeHint)
            break;
        if (done == std::int64_t(input.bytes.size()) && done <= maxBytes)
            input.bytes.resize(std::size_t(std::min<std::int64_t>(done * 2, maxBytes + 1)));
    }
    input.bytes.resize(std::size_t(done));
    if (done > maxBytes) {
        input.bytes.resize(std::size_t(maxBytes));
        input.whole = false;
    }
    return input;
}

} // namespace

InputFile ReadInputFile(const std::string &path, std::int64_t maxBytes)
{
    InputFile input;
    // Not blocking: opening a named pipe would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        input.status = {CodecError::CannotOpen, systemReason(errno)};
        return input;
    }
    const ClosedOnExit closeFd(fd);

    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        input.status = {CodecError::CannotOpen, systemReason(errno)};
        return input;
    }
    if (!S_ISREG(st.st_mode)) {
        input.status = {CodecError::CannotOpen, kindOf(st.st_mode)};
        return input;
    }

    return readUpTo(fd, std::max<std::int64_t>(st.st_size, 0), maxBytes);
}

CodecStatus FileTooLargeStatus()
{
    return {CodecError::FileTooLarge, "over " + std::to_string(MostPictureFileBytes >> 20) + " MiB"};
}

InputFile ReadStandardInput(std::int64_t maxBytes)
{
    return readUpTo(STDIN_FILENO, 0, maxBytes);
}
