/*
 * Reads and writes one-picture TI-92 files through libtifiles and turns the variable's bytes into
 * a QImage and back by hand. Both functions set up the library first, hold the file's content in a
 * Content that frees it on every way out, and report failure as text, an empty string meaning
 * success. They share one layout: three big-endian words for data size, rows and columns, then the
 * bitmap, then a tag byte.
 */
#include "tifilesoracle.h"

#include <QFile>

#include <tifiles.h>

#include <cstring>
#include <memory>

namespace {

constexpr uint8_t PictureType = 0x10;

void initLibrary()
{
    // A static local is initialised once, so the library is set up on the first call and later
    // calls do nothing.
    static const bool done = (tifiles_library_init(), true);
    Q_UNUSED(done);
}

QString errorText(int code)
{
    char *message = nullptr;
    tifiles_error_get(code, &message);
    const QString text = message ? QString::fromLocal8Bit(message).trimmed() : QStringLiteral("error %1").arg(code);
    // The library allocated the message; it is freed only after QString has taken its copy.
    tifiles_error_free(message);
    return text;
}

struct ContentDeleter
{
    void operator()(FileContent *content) const { tifiles_content_delete_regular(content); }
};
using Content = std::unique_ptr<FileContent, ContentDeleter>;

} // namespace

TifilesPicture ReadWithTifiles(const QString &path)
{
    initLibrary();
    TifilesPicture result;
    Content content(tifiles_content_create_regular(CALC_TI92));
    // Any code but 0 is a failure.
    if (const int code = tifiles_file_read_regular(QFile::encodeName(path).constData(), content.get())) {
        result.error = errorText(code);
        return result;
    }
    if (content->num_entries != 1) {
        result.error = QStringLiteral("%1 variables").arg(content->num_entries);
        return result;
    }
    // The entry belongs to content and goes with it on return, so everything needed is copied into
    // result.
    const VarEntry *entry = content->entries[0];
    result.varName = QString::fromLatin1(entry->name);
    result.folder = QString::fromLatin1(entry->folder);
    result.defaultFolder = QString::fromLatin1(content->default_folder);
    result.comment = QString::fromLatin1(content->comment);
    result.type = entry->type;
    // A wrong checksum does not set error; the caller has to look at this flag.
    result.checksumOk = content->checksum == content->stored_checksum;

    // The variable: data size (BE), rows (BE), cols (BE), the bitmap, the tag.
    const uint8_t *d = entry->data;
    // Six header bytes and the tag make 7, the least a variable can have. Without this check the
    // reads below could pass its end.
    if (entry->size < 7) {
        result.error = QStringLiteral("variable of %1 bytes").arg(entry->size);
        return result;
    }
    result.dataSize = d[0] << 8 | d[1];
    result.rows = d[2] << 8 | d[3];
    result.cols = d[4] << 8 | d[5];
    const int bpr = (result.cols + 7) / 8;
    // The rows and columns come from the file, so the bitmap they ask for must be there: 9 x 3
    // needs 6 + 2 * 3 + 1 = 13 bytes. Extra bytes are accepted.
    if (entry->size < uint32_t(6 + bpr * result.rows + 1)) {
        result.error = QStringLiteral("variable of %1 bytes for %2 x %3").arg(entry->size).arg(result.cols).arg(result.rows);
        return result;
    }
    result.picture = QImage(result.cols, result.rows, QImage::Format_RGB32);
    result.picture.fill(Qt::white);
    for (int y = 0; y < result.rows; ++y) {
        for (int x = 0; x < result.cols; ++x) {
            // The leftmost pixel is the highest bit of its byte, and a set bit is black.
            if (d[6 + y * bpr + x / 8] & (0x80 >> (x % 8)))
                result.picture.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return result;
}

QString WriteWithTifiles(const QString &path, const QString &varName, const QString &folder,
                         const QImage &picture)
{
    initLibrary();
    const int rows = picture.height();
    const int cols = picture.width();
    const int bpr = (cols + 7) / 8;
    const uint32_t size = uint32_t(6 + bpr * rows + 1);

    Content content(tifiles_content_create_regular(CALC_TI92));
    std::memset(content->comment, 0, sizeof content->comment);
    // Room for 8 characters and the final zero; qstrncpy() cuts a longer name and still ends it.
    qstrncpy(content->default_folder, folder.toLatin1().constData(), 9);

    VarEntry *entry = tifiles_ve_create_alloc_data(size);
    qstrncpy(entry->name, varName.toLatin1().constData(), 9);
    qstrncpy(entry->folder, folder.toLatin1().constData(), 9);
    entry->type = PictureType;
    entry->size = size;
    uint8_t *d = entry->data;
    // The loop only sets bits, so white pixels and the padding at the end of a row depend on this
    // clearing.
    std::memset(d, 0, size);
    // Two less than size, because the field does not count itself: a 20 x 12 picture has 36 bitmap
    // bytes, a data size of 41 and a size of 43.
    const int dataSize = bpr * rows + 5;
    d[0] = uint8_t(dataSize >> 8);
    d[1] = uint8_t(dataSize);
    d[2] = uint8_t(rows >> 8);
    d[3] = uint8_t(rows);
    d[4] = uint8_t(cols >> 8);
    d[5] = uint8_t(cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Alpha is ignored, and anything but pure black, even (1, 0, 0), is written as white.
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0)
                d[6 + y * bpr + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    d[size - 1] = 0xDF;

    // From here the entry is owned by content and freed with it, so it must not be deleted
    // separately.
    content->entries = tifiles_ve_create_array(1);
    content->entries[0] = entry;
    content->num_entries = 1;
    if (const int code = tifiles_file_write_regular(QFile::encodeName(path).constData(), content.get(), nullptr))
        return errorText(code);
    return {};
}
