#include "io/inputfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("file to open is a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("a device, not a regular file");
}

// Reads until the end of the file or maxBytes + 1 bytes, whichever comes
// first: one byte more than wanted tells whether there is more. sizeHint
// is what fstat said of a regular file (0 for none, or for the files of
// /proc, which say nothing); a file growing meanwhile is read on, up to
// the limit. A read that comes back short with exactly sizeHint bytes is
// the end, without another read to be told so.
InputFile readUpTo(int fd, qint64 sizeHint, qint64 maxBytes)
{
    InputFile input;
    input.bytes.resize(qsizetype(qMin<qint64>(sizeHint > 0 ? sizeHint : 4096, maxBytes) + 1));
    qint64 done = 0;
    while (done < input.bytes.size()) {
        const size_t wanted = size_t(input.bytes.size() - done);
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
        if (done == input.bytes.size() && done <= maxBytes)
            input.bytes.resize(qsizetype(qMin<qint64>(done * 2, maxBytes + 1)));
    }
    input.bytes.resize(qsizetype(done));
    if (done > maxBytes) {
        input.bytes.resize(qsizetype(maxBytes));
        input.whole = false;
    }
    return input;
}

} // namespace

InputFile ReadInputFile(const QString &path, qint64 maxBytes)
{
    InputFile input;
    // Not blocking: opening a named pipe would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        input.status = {CodecError::CannotOpen, systemReason(errno)};
        return input;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });

    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        input.status = {CodecError::CannotOpen, systemReason(errno)};
        return input;
    }
    if (!S_ISREG(st.st_mode)) {
        input.status = {CodecError::CannotOpen, kindOf(st.st_mode)};
        return input;
    }

    return readUpTo(fd, qMax<qint64>(st.st_size, 0), maxBytes);
}

CodecStatus FileTooLargeStatus()
{
    return {CodecError::FileTooLarge, QStringLiteral("over %1 MiB").arg(QString::number(MostPictureFileBytes >> 20))};
}

InputFile ReadStandardInput(qint64 maxBytes)
{
    return readUpTo(STDIN_FILENO, 0, maxBytes);
}
