#pragma once

// The simulated calculator on the far end of libticables' virtual cable,
// for the tests of everything that talks to a calculator.

#include <QByteArray>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The virtual cable is a pair of pipes at fixed names in /tmp: one
// calculator at a time on this machine, whichever test run starts it.
class CableLock
{
public:
    CableLock() : m_fd(::open("/tmp/.corvane-virtual-cable.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        // A child's end (SIGCHLD) may break the wait.
        int locked;
        do {
            locked = m_fd < 0 ? -1 : ::flock(m_fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0)
            qFatal("cannot lock the virtual cable");
    }
    ~CableLock() { ::close(m_fd); }
    CableLock(const CableLock &) = delete;
    CableLock &operator=(const CableLock &) = delete;

private:
    int m_fd;
};

// The test pattern's pixel: black or white, at any point of an LCD.
inline bool ScreenPixel(int x, int y)
{
    return (x * x + 3 * y) % 7 == 0 || x == y || x == 2 || y == 1;
}

// An LCD of width x height in the pattern, one bit a pixel, set for black.
inline QByteArray ScreenBytes(int width, int height)
{
    const int stride = (width + 7) / 8;
    QByteArray bytes(qsizetype(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (ScreenPixel(x, y))
                bytes[y * stride + x / 8] = char(uchar(bytes[y * stride + x / 8]) | (0x80 >> (x % 8)));
        }
    }
    return bytes;
}

// The pattern as an image shows it: black on white.
inline QImage ScreenImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, ScreenPixel(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

class SimulatedCalculator
{
public:
    // model: ti89, ti92p or ti83p; extra: --cut-after N, --off.
    SimulatedCalculator(const QString &model, const QStringList &extra, const QString &screenFile)
    {
        QStringList arguments{QStringLiteral("--model"), model};
        if (!screenFile.isEmpty())
            arguments << QStringLiteral("--screen") << screenFile;
        arguments << extra;
        // Its log goes to a file: a pipe nobody reads while a test waits
        // for a converter would fill, and stop the calculator mid-packet.
        if (!m_log.open())
            qFatal("no file for the simulated calculator's log");
        m_process.setStandardErrorFile(m_log.fileName());
        m_process.start(QStringLiteral(SIMCALC_PATH), arguments);
        // It says so once its end of the cable is open.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                qFatal("the simulated calculator did not start: %s", qPrintable(log()));
        }
        if (m_process.readLine().trimmed() != "ready")
            qFatal("the simulated calculator said something else than ready");
    }

    // A failed test shows what the calculator saw last.
    ~SimulatedCalculator()
    {
        stop();
        if (QTest::currentTestFailed())
            qWarning("the simulated calculator's last packets:\n%s", qPrintable(log().right(3000)));
    }

    // Lets go of the cable; its exit status (3: it cut the link as told).
    int stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QString log()
    {
        QFile file(m_log.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    CableLock m_lock;
    QTemporaryFile m_log;
    QProcess m_process;
};
