/*
 * Prepares the surroundings in which saves and reads are made to fail, and tells afterwards
 * whether anything changed. Fixtures are copied from the test data or generated in memory, and
 * every step that can fail is checked, so that a table does not run on half-made inputs. The
 * helpers report failure by their result, as false or as an error text, and leave it to the caller
 * to fail or skip. A snapshot taken before and one taken after a run can be compared directly. The
 * exFAT mount alone holds system resources, a loop device and a mount, which its destructor gives
 * back.
 */
#include "faultsupport.h"
#include "testfiles.h"
#include "picture/imagedamage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QImage>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <grp.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

QString FaultsFixture(const QString &relative)
{
    return QStringLiteral(CORVANE_TEST_DATA "/") + relative;
}

// Fails when the target exists, since QFile::copy does not overwrite. The copy takes over the
// fixture's permissions, so they are set afterwards: the owner can write to it even when the test
// data is read-only.
bool CopyFixture(const QString &relative, const QString &to)
{
    return QFile::copy(FaultsFixture(relative), to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                         | QFile::ReadOther);
}

namespace {

// A picture with some of everything, for the image files cut below.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Each channel stays within a byte: red and blue below 255 because x and y stay below the
    // width and height, green at most 6 * 36 = 216.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, (x + y) % 7 * 36, y * 255 / height));
    return image;
}

// A GIF of four colours in stripes, which Qt reads but does not write:
// codes of 3 bits, a clear code before every two pixels so that they
// never grow, packed from the low bit up.
QByteArray gifOf(int width, int height)
{
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Adds a 3-bit code above the bits still waiting and moves out each full byte. At most 7 bits
    // wait between calls, so no more than 10 are ever held. The first codes, 4, 0 and 0, make 9
    // bits: the byte 0x04 goes out and one bit waits.
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0)
            put(4);
        // Stripes are four pixels wide and move on by one colour in each row: column 5 of row 2
        // gives 5 / 4 + 2 = 3.
        put((i % width / 4 + i / width) % 4);
    }
    // The end code follows the last pixel; bits that do not fill a byte go out with zeros above
    // them.
    put(5);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    QByteArray gif("GIF89a");
    gif.append(char(width)).append(char(width >> 8)).append(char(height)).append(char(height >> 8));
    gif.append('\x81').append('\0').append('\0');
    gif.append(QByteArray::fromHex("000000ff000000ff000000ff"));
    gif.append(',').append(QByteArray(4, '\0'));
    gif.append(char(width)).append(char(width >> 8)).append(char(height)).append(char(height >> 8)).append('\0');
    gif.append('\x02');
    // GIF data comes in blocks led by a length byte, hence at most 255 bytes each. For 60 x 40
    // there are 2400 pixels, 1200 clear codes and the end code: 3601 codes of 3 bits, or 1351
    // bytes, which make five full blocks and one of 76.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    // A block of length 0 ends the picture's data, and the semicolon ends the file.
    return gif.append('\0').append(';');
}

// Image files damaged as files are: cut in the middle of their picture,
// a PNG without its last chunk or failing a chunk's CRC; and progressive
// JPEGs of more scans than any photograph, each of which costs a pass
// over the picture (and one of as many as a photograph may have).
bool placeDamagedImages(const QDir &folder)
{
    const QImage picture = stripes(60, 40);
    const QByteArray jpeg = ImageBytes(picture, "JPEG");
    const QByteArray png = ImageBytes(picture, "PNG");
    const QByteArray gif = gifOf(60, 40);
    QByteArray badCrc = png;
    // In a PNG chunk the length stands in the four bytes before the type, and the CRC follows the
    // data. The CRC of the first IDAT chunk therefore starts at idat + 4 + idatLength.
    const qsizetype idat = png.indexOf("IDAT");
    const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + idat - 4);
    // Only a byte of the stored CRC is inverted; the compressed picture itself stays intact, so
    // the check is all that fails.
    badCrc[idat + 4 + idatLength] = char(~badCrc[idat + 4 + idatLength]);
    // The PNG is cut 4 bytes before "IEND" to drop that chunk's length field too, so the file ends
    // exactly where the chunk before it does. The scan counts are taken from MostJpegScans, so two
    // of the files stay on either side of the limit if it changes.
    const QList<std::pair<const char *, QByteArray>> files = {
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3)},
        {"no-iend.png", png.left(png.indexOf("IEND") - 4)},
        {"bad-crc.png", badCrc},
        {"cut.gif", gif.left(gif.size() / 2)},
        {"most-scans.jpg", ManyScanJpeg(picture, MostJpegScans)},
        {"scan-too-many.jpg", ManyScanJpeg(picture, MostJpegScans + 1)},
        {"20000-scans.jpg", ManyScanJpeg(picture, 20000)},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    // Whole, each is a picture Qt reads.
    return !QImage::fromData(jpeg).isNull() && !QImage::fromData(png).isNull() && QImage::fromData(gif).size() == picture.size();
}

} // namespace

// The folder must not hold these names yet: copying, making a folder and making a pipe each fail
// on an existing entry, and the first failure ends the work with what was placed so far left
// behind.
bool PlaceBadInputs(const QString &dir)
{
    const QList<std::pair<const char *, const char *>> copies = {
        {"codec/empty.92i", "empty.92i"},
        {"faults/one-byte.92i", "one-byte.92i"},
        {"codec/header-only.92i", "header-only.92i"},
        {"codec/bitmap-cut-short.92i", "bitmap-cut-short.92i"},
        {"codec/0-rows.92i", "0-rows.92i"},
        {"codec/0-cols.92i", "0-cols.92i"},
        {"faults/255x255.92i", "255x255.92i"},
        {"codec/high-bytes-ignored.92i", "high.92i"},
        {"codec/16x2.92i", "my \"pic\" it's é€.92i"},
        // Qt's file dialog reads a typed " as the start of a list of names.
        {"codec/16x2.92i", "my pic it's é€.92i"},
        {"commands/cut-short.bmp", "cut-short.bmp"},
        {"faults/huge-header.bmp", "huge-header.bmp"},
        {"faults/png-named.bmp", "png-named.bmp"},
    };
    const QDir folder(dir);
    // The target names hold characters outside Latin-1, such as the euro sign, and are read as
    // UTF-8.
    for (const auto &[from, to] : copies) {
        if (!CopyFixture(QString::fromLatin1(from), folder.filePath(QString::fromUtf8(to))))
            return false;
    }
    if (!folder.mkdir(QStringLiteral("folder.92i")) || !folder.mkdir(QStringLiteral("folder.bmp"))
        || !placeDamagedImages(folder))
        return false;
    // Named pipes nobody writes to: reading one would wait for good.
    for (const char *pipe : {"pipe.92i", "pipe.bmp"}) {
        if (::mkfifo(QFile::encodeName(folder.filePath(QLatin1String(pipe))).constData(), 0644) != 0)
            return false;
    }
    return true;
}

// Only sets the scene: for SizeLimit the caller has to impose the limit on the writing process
// itself. The permission bits of ReadOnlyFolder do not hold back root, so that fault needs a
// writer without root's rights.
QString ArrangeWriteFault(WriteFault fault, const QString &folder, const QString &path)
{
    switch (fault) {
    case WriteFault::ReadOnlyFolder:
        // Folder and file both refuse: there is no way to save.
        if (!CopyFixture(QStringLiteral("codec/239x103-random.92i"), path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)) {
            return QStringLiteral("cannot place the old file");
        }
        break;
    case WriteFault::SizeLimit:
        // Only the limit may stop the write, not the file.
        if (!CopyFixture(QStringLiteral("codec/239x103-random.92i"), path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) {
            return QStringLiteral("cannot place the old file");
        }
        break;
    case WriteFault::Directory:
        if (!QDir().mkdir(path))
            return QStringLiteral("cannot make the directory");
        break;
    case WriteFault::DevFull:
        if (!QFile::link(QStringLiteral("/dev/full"), path))
            return QStringLiteral("cannot link to /dev/full");
        break;
    }
    // Comes last because the old file could not be placed in a folder that is already read-only.
    if (fault == WriteFault::ReadOnlyFolder
        && !QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
        return QStringLiteral("cannot make the folder read-only");
    }
    return {};
}

QString SystemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QMap<QString, QString> Snapshot(const QString &dir)
{
    QMap<QString, QString> entries;
    // Symbolic links are listed but not followed into. QDir::System brings in the pipes and the
    // broken links, which would otherwise be left out.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString content;
        // Links are tested first, since isDir() and isFile() answer for the target of a link.
        if (info.isSymLink()) {
            content = QStringLiteral("link to ") + info.symLinkTarget();
        } else if (info.isDir()) {
            content = QStringLiteral("folder");
        } else if (!info.isFile()) {
            // Opening a named pipe to look inside would wait for a writer.
            content = QStringLiteral("special file");
        } else {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                content = QStringLiteral("%1 bytes, SHA-256 %2").arg(bytes.size())
                              .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            } else {
                content = QStringLiteral("unreadable");
            }
        }
        // Keys are relative to the folder and the map sorts them, so the order in which the file
        // system lists its entries does not matter.
        entries.insert(base.relativeFilePath(info.filePath()), content);
    }
    return entries;
}

bool DevFullIntact()
{
    struct stat st{};
    return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

bool FillFileSystem(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    // O_EXCL makes this fail when a filler is already there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then ever smaller ones into what is left.
    const QByteArray zeros(1 << 20, '\0');
    // The pieces go from 1 MiB through 131072, 16384, 2048, 256 and 32 down to 4 bytes. Each size
    // is repeated until a write fails or comes up short. This takes all the space it can get, so
    // the folder belongs on a small file system made for the purpose.
    for (qsizetype piece = zeros.size(); piece >= 1; piece /= 8) {
        while (::write(fd, zeros.constData(), size_t(piece)) == ssize_t(piece)) {
        }
    }
    // Written data may still wait in memory; syncing puts it on the file system before the free
    // blocks are counted. The filler stays, because removing it would give the space back.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    struct statvfs fs{};
    return synced && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0;
}

namespace {

// A command's output, or nothing when it did not run to a zero exit.
std::optional<QString> runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most 20 seconds. A program that cannot be started also ends here, as
    // waitForFinished() is false for it.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Each step that fails puts its reason in m_unavailable and returns, and an empty reason means
// mounted. The mount point is set before the mount succeeds, so callers must ask unavailable()
// before they use path().
ExfatMount::ExfatMount(const QString &workDir, const ExfatLayout &layout)
{
    if (geteuid() != 0) {
        m_unavailable = QStringLiteral("mounting an exFAT image needs root");
        return;
    }
    for (const char *tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
            && QStandardPaths::findExecutable(QLatin1String(tool), {"/usr/sbin", "/sbin"}).isEmpty()) {
            m_unavailable = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return;
        }
    }
    const QString image = workDir + QStringLiteral("/exfat.img");
    m_mountPoint = workDir + QStringLiteral("/stick");
    QFile file(image);
    // Widened to 64 bits before the shift, as 2048 MiB would already overflow an int. The default
    // of 64 gives 67108864 bytes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(layout.megabytes) << 20) || !QDir().mkpath(m_mountPoint)) {
        m_unavailable = QStringLiteral("cannot make the image file");
        return;
    }
    file.close();
    QStringList format{image};
    if (layout.clusterBytes > 0)
        format.prepend(QStringLiteral("--cluster-size=%1").arg(layout.clusterBytes));
    if (!runTool(QStringLiteral("mkfs.exfat"), format)) {
        m_unavailable = QStringLiteral("mkfs.exfat failed");
        return;
    }
    const std::optional<QString> device = runTool(QStringLiteral("losetup"), {"-f", "--show", image});
    if (!device || device->isEmpty()) {
        m_unavailable = QStringLiteral("no loop device can be set up here");
        return;
    }
    // Kept before the mount is tried, so that the destructor detaches the device even when
    // mounting fails.
    m_device = *device;
    QStringList mount{m_device, m_mountPoint};
    if (layout.closedFolders)
        mount.prepend(QStringLiteral("-odmask=0022,fmask=0000"));
    if (!runTool(QStringLiteral("mount.exfat-fuse"), mount)) {
        m_unavailable = QStringLiteral("FUSE cannot mount the exFAT image here");
        return;
    }
    m_mounted = true;
}

// Undoes only what was reached, in reverse: the file system is unmounted first because it still
// uses the loop device. The image file stays in the work folder for its owner to remove.
ExfatMount::~ExfatMount()
{
    if (m_mounted)
        runTool(QStringLiteral("umount"), {m_mountPoint});
    if (!m_device.isEmpty())
        runTool(QStringLiteral("losetup"), {"-d", m_device});
}

