/*
 * Reads and writes TI-92 files through the tifiles library, which gives the codec tests a second
 * implementation to compare with. Both entry points start the library if needed, work on one
 * FileContent and delete it before returning. Results are copied into Qt types, so nothing handed
 * back points into the library's memory.
 */
#include "tifilesoracle.h"

#include <tifiles.h>

#include <cstring>

namespace {

void libraryInit()
{
    // A local static is initialised once, on the first call, even if several threads arrive
    // together.
    static const bool done = [] {
        tifiles_library_init();
        return true;
    }();
    Q_UNUSED(done);
}

QString errorText(int error)
{
    char *message = nullptr;
    tifiles_error_get(error, &message);
    // The text is copied before the library's string is freed. Without a message, the error number
    // is shown.
    const QString text = message ? QString::fromLocal8Bit(message) : QString::number(error);
    tifiles_error_free(message);
    return text;
}

} // namespace

OracleFile OracleRead(const QString &path)
{
    libraryInit();
    OracleFile out;
    FileContent *content = tifiles_content_create_regular(CALC_TI92);
    out.error = tifiles_file_read_regular(path.toLocal8Bit().constData(), content);
    if (out.error) {
        out.errorText = errorText(out.error);
    } else {
        out.ti92 = content->model == CALC_TI92;
        out.entries = content->num_entries;
        out.checksum = content->checksum;
        out.storedChecksum = content->stored_checksum;
        // Only the first entry is copied out; entries tells how many there were.
        if (content->num_entries > 0 && content->entries[0]) {
            const VarEntry *ve = content->entries[0];
            out.folder = QString::fromLatin1(ve->folder);
            out.name = QString::fromLatin1(ve->name);
            out.type = ve->type;
            out.data = QByteArray(reinterpret_cast<const char *>(ve->data), ve->size);
        }
    }
    tifiles_content_delete_regular(content);
    return out;
}

int OracleWrite(const QString &path, const QString &folder, const QString &name,
                int type, const QByteArray &data)
{
    libraryInit();
    FileContent *content = tifiles_content_create_regular(CALC_TI92);
    // The block is allocated with exactly the size copied next.
    VarEntry *ve = tifiles_ve_create_alloc_data(data.size());
    std::memcpy(ve->data, data.constData(), data.size());
    ve->size = data.size();
    // A longer name is cut to FLDNAME_MAX - 1 bytes.
    std::strncpy(ve->folder, folder.toLatin1().constData(), FLDNAME_MAX - 1);
    std::strncpy(ve->name, name.toLatin1().constData(), VARNAME_MAX - 1);
    ve->type = type;
    std::strncpy(content->default_folder, folder.toLatin1().constData(), FLDNAME_MAX - 1);
    // From here the entry belongs to content and is released with it.
    tifiles_content_add_entry(content, ve);
    const int error = tifiles_file_write_regular(path.toLocal8Bit().constData(), content, nullptr);
    tifiles_content_delete_regular(content);
    return error;
}
