#include "tifilesoracle.h"

#include <tifiles.h>
#include <cstring>

namespace {

CalcModel calcModel(OracleModel model)
{
    switch (model) {
    case OracleModel::Ti92: return CALC_TI92;
    case OracleModel::Ti92Plus: return CALC_TI92P;
    case OracleModel::V200: return CALC_V200;
    case OracleModel::Ti89: return CALC_TI89;
    case OracleModel::None: break;
    }
    return CALC_NONE;
}

OracleModel oracleModel(CalcModel model)
{
    switch (model) {
    case CALC_TI92: return OracleModel::Ti92;
    case CALC_TI92P: return OracleModel::Ti92Plus;
    case CALC_V200: return OracleModel::V200;
    case CALC_TI89: return OracleModel::Ti89;
    default: return OracleModel::None;
    }
}

void initialise()
{
    static const int done = tifiles_library_init();
    (void)done;
}

} // namespace

int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables)
{
    initialise();
    FileContent *content = tifiles_content_create_regular(calcModel(model));
    for (const OracleVariable &var : variables) {
        VarEntry *entry = tifiles_ve_create_alloc_data(uint32_t(var.data.size()));
        std::strncpy(entry->folder, var.folder.toLatin1().constData(), FLDNAME_MAX - 1);
        std::strncpy(entry->name, var.name.toLatin1().constData(), VARNAME_MAX - 1);
        entry->type = uint8_t(var.type);
        entry->size = uint32_t(var.data.size());
        std::memcpy(entry->data, var.data.constData(), size_t(var.data.size()));
        tifiles_content_add_entry(content, entry);
    }
    char *written = nullptr;
    const int error = tifiles_file_write_regular(path.toLocal8Bit().constData(), content, &written);
    if (written)
        tifiles_filename_free(written);
    tifiles_content_delete_regular(content);
    return error;
}

OracleFile OracleRead(const QString &path)
{
    initialise();
    const QByteArray name = path.toLocal8Bit();
    OracleFile file;
    file.modelOfName = oracleModel(tifiles_file_get_model(name.constData()));
    file.fileClass = tifiles_file_get_class(name.constData());
    FileContent *content = tifiles_content_create_regular(CALC_NONE);
    file.error = tifiles_file_read_regular(name.constData(), content);
    if (file.error == 0) {
        file.model = oracleModel(content->model);
        file.checksum = content->checksum;
        file.storedChecksum = content->stored_checksum;
        for (unsigned i = 0; i < content->num_entries; ++i) {
            const VarEntry *entry = content->entries[i];
            file.variables.append({QString::fromLatin1(entry->folder), QString::fromLatin1(entry->name), entry->type,
                                   QByteArray(reinterpret_cast<const char *>(entry->data), qsizetype(entry->size))});
        }
    }
    tifiles_content_delete_regular(content);
    return file;
}
