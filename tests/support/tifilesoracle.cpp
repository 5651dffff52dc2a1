#include "tifilesoracle.h"

#include <QFile>

#include <tifiles.h>

#include <cstring>

namespace {

void libraryInit()
{
    static const bool done = (tifiles_library_init(), true);
    Q_UNUSED(done);
}

QString errorText(int code)
{
    char *message = nullptr;
    tifiles_error_get(code, &message);
    const QString text = message ? QString::fromLocal8Bit(message).trimmed() : QStringLiteral("error %1").arg(code);
    tifiles_error_free(message);
    return text;
}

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

void copyName(char *to, const QString &from, size_t size)
{
    std::memset(to, 0, size);
    std::strncpy(to, from.toLatin1().constData(), size - 1);
}

constexpr int PictureHeader = 6;   // data size, rows, cols: three big-endian words

} // namespace

OracleFile OracleRead(const QString &path)
{
    libraryInit();
    const QByteArray name = QFile::encodeName(path);
    OracleFile file;
    file.modelOfName = oracleModel(tifiles_file_get_model(name.constData()));
    file.fileClass = tifiles_file_get_class(name.constData());
    FileContent *content = tifiles_content_create_regular(CALC_NONE);
    file.error = tifiles_file_read_regular(name.constData(), content);
    if (file.error) {
        file.errorText = errorText(file.error);
    } else {
        file.model = oracleModel(content->model);
        file.defaultFolder = QString::fromLatin1(content->default_folder);
        file.comment = QString::fromLatin1(content->comment);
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

int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables)
{
    libraryInit();
    FileContent *content = tifiles_content_create_regular(calcModel(model));
    std::memset(content->comment, 0, sizeof content->comment);
    // A single-variable file names its folder in the file header.
    if (variables.size() == 1)
        copyName(content->default_folder, variables.constFirst().folder, FLDNAME_MAX);
    for (const OracleVariable &var : variables) {
        VarEntry *entry = tifiles_ve_create_alloc_data(uint32_t(var.data.size()));
        copyName(entry->folder, var.folder, FLDNAME_MAX);
        copyName(entry->name, var.name, VARNAME_MAX);
        entry->type = uint8_t(var.type);
        entry->size = uint32_t(var.data.size());
        std::memcpy(entry->data, var.data.constData(), size_t(var.data.size()));
        tifiles_content_add_entry(content, entry);
    }
    char *written = nullptr;
    const int error = tifiles_file_write_regular(QFile::encodeName(path).constData(), content, &written);
    if (written)
        tifiles_filename_free(written);
    tifiles_content_delete_regular(content);
    return error;
}

QByteArray OraclePictureData(const QImage &picture)
{
    const int rows = picture.height();
    const int cols = picture.width();
    const int bpr = (cols + 7) / 8;
    QByteArray d(PictureHeader + bpr * rows + 1, '\0');
    const int dataSize = bpr * rows + 5;
    d[0] = char(dataSize >> 8);
    d[1] = char(dataSize);
    d[2] = char(rows >> 8);
    d[3] = char(rows);
    d[4] = char(cols >> 8);
    d[5] = char(cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0)
                d[PictureHeader + y * bpr + x / 8] = char(d[PictureHeader + y * bpr + x / 8] | (0x80 >> (x % 8)));
        }
    }
    d[d.size() - 1] = char(0xDF);
    return d;
}

QImage OraclePictureImage(const QByteArray &data)
{
    if (data.size() < PictureHeader)
        return {};
    const auto *d = reinterpret_cast<const uint8_t *>(data.constData());
    const int rows = d[2] << 8 | d[3];
    const int cols = d[4] << 8 | d[5];
    const int bpr = (cols + 7) / 8;
    if (data.size() < PictureHeader + bpr * rows)
        return {};
    QImage picture(cols, rows, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (d[PictureHeader + y * bpr + x / 8] & (0x80 >> (x % 8)))
                picture.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return picture;
}

TifilesPicture ReadWithTifiles(const QString &path)
{
    TifilesPicture result;
    const OracleFile file = OracleRead(path);
    if (file.error) {
        result.error = file.errorText;
        return result;
    }
    if (file.variables.size() != 1) {
        result.error = QStringLiteral("%1 variables").arg(file.variables.size());
        return result;
    }
    const OracleVariable &var = file.variables.constFirst();
    result.varName = var.name;
    result.folder = var.folder;
    result.defaultFolder = file.defaultFolder;
    result.comment = file.comment;
    result.type = var.type;
    result.checksumOk = file.checksum == file.storedChecksum;
    if (var.data.size() < PictureHeader + 1) {
        result.error = QStringLiteral("variable of %1 bytes").arg(var.data.size());
        return result;
    }
    const auto *d = reinterpret_cast<const uint8_t *>(var.data.constData());
    result.dataSize = d[0] << 8 | d[1];
    result.rows = d[2] << 8 | d[3];
    result.cols = d[4] << 8 | d[5];
    result.picture = OraclePictureImage(var.data);
    if (result.picture.isNull())
        result.error = QStringLiteral("variable of %1 bytes for %2 x %3").arg(var.data.size()).arg(result.cols).arg(result.rows);
    return result;
}

QString WriteWithTifiles(const QString &path, const QString &varName, const QString &folder,
                         const QImage &picture)
{
    if (const int code = OracleWrite(path, OracleModel::Ti92, {{folder, varName, 0x10, OraclePictureData(picture)}}))
        return errorText(code);
    return {};
}
