#include "ui/filecontent.h"

#include "canvas/qtbridge.h"
#include "codec/ti92format.h"
#include "codec/tifile.h"
#include "ui/filekinds.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool hasImageSignature(const QByteArray &bytes)
{
    static const QByteArray signatures[] = {
        QByteArrayLiteral("\x89PNG\r\n\x1a\n"), QByteArrayLiteral("\xFF\xD8\xFF"),
        QByteArrayLiteral("GIF87a"), QByteArrayLiteral("GIF89a"), QByteArrayLiteral("BM"),
    };
    for (const QByteArray &signature : signatures) {
        if (bytes.startsWith(signature))
            return true;
    }
    return false;
}

int bigEndian16(const QByteArray &bytes, int at)
{
    return (quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1));
}

// A TI-92 picture file whose signature is damaged: the rows and columns
// and the data size each give the file's length exactly, which noise of
// that length does not.
bool isPictureBySizes(const QByteArray &bytes, bool whole)
{
    if (!whole || bytes.size() < Ti92::HeaderSize)
        return false;
    const int rows = quint8(bytes.at(Ti92::RowsOffset + 1));
    const int cols = quint8(bytes.at(Ti92::ColsOffset + 1));
    const int dataSize = bigEndian16(bytes, Ti92::DataSizeOffset);
    return Ti92::fileSize(cols, rows) == bytes.size()
           && Ti92::DataSizeOffset + 2 + dataSize + 2 == bytes.size();
}

bool qtReadsImage(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

} // namespace

FileContent ContentOf(const QByteArray &bytes, bool whole, const QString &fileName)
{
    if (TiModelOfSignature(CoreBytes(bytes)))
        return FileContent::TiFile;
    if (hasImageSignature(bytes))
        return FileContent::Image;
    if (isPictureBySizes(bytes, whole))
        return FileContent::TiFile;
    // Formats such as PBM or TGA have signatures too weak to trust alone.
    if (ReadKindOf(fileName).kind == FileKind::Image && qtReadsImage(bytes))
        return FileContent::Image;
    return FileContent::Unknown;
}
