#include "ui/clipboardimage.h"

#include "io/inputfile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

OfferedImageFile ClipboardImageFile()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &format : data ? data->formats() : QStringList()) {
        if (!format.startsWith(QLatin1String("image/")) || !readable.contains(format.toLatin1()))
            continue;
        // Qt gives no way to ask how large the data on offer is before it
        // is fetched (QMimeData has data() alone; on X11 the whole of an
        // incremental transfer is read into memory first, on Wayland the
        // whole pipe): its size is checked as soon as Qt hands it over.
        OfferedImageFile file{true, data->data(format), {}};
        if (file.bytes.size() > MostPictureFileBytes) {
            file.bytes.clear();
            file.status = FileTooLargeStatus();
        }
        return file;
    }
    return {};
}
