#include "imagemagick.h"

#include <QProcess>
#include <QStandardPaths>

QByteArray RunImageMagick(const QStringList &arguments, const QByteArray &input, QString *why)
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("magick"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (program.isEmpty()) {
        *why = QStringLiteral("ImageMagick is not installed (scripts/install-deps.sh test)");
        return {};
    }
    QProcess magick;
    magick.start(program, arguments);
    magick.write(input);
    magick.closeWriteChannel();
    if (!magick.waitForFinished(20000) || magick.exitStatus() != QProcess::NormalExit || magick.exitCode() != 0) {
        *why = QStringLiteral("ImageMagick failed: ") + QString::fromLocal8Bit(magick.readAllStandardError());
        return {};
    }
    return magick.readAllStandardOutput();
}
