#include "tifilesoracle.h"

#include <QFile>

#include <ticonv.h>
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
    case OracleModel::Ti73: return CALC_TI73;
    case OracleModel::Ti82: return CALC_TI82;
    case OracleModel::Ti83: return CALC_TI83;
    case OracleModel::Ti83Plus: return CALC_TI83P;
    case OracleModel::Ti84PlusCe: return CALC_TI84PCE_USB;
    case OracleModel::Ti85: return CALC_TI85;
    case OracleModel::Ti86: return CALC_TI86;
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
    case CALC_TI73: return OracleModel::Ti73;
    case CALC_TI82: return OracleModel::Ti82;
    case CALC_TI83: return OracleModel::Ti83;
    case CALC_TI83P:
    case CALC_TI84P:
    case CALC_TI84P_USB: return OracleModel::Ti83Plus;
    case CALC_TI84PC:
    case CALC_TI84PC_USB:
    case CALC_TI83PCE_USB:
    case CALC_TI84PCE_USB: return OracleModel::Ti84PlusCe;
    case CALC_TI85: return OracleModel::Ti85;
    case CALC_TI86: return OracleModel::Ti86;
    default: return OracleModel::None;
    }
}

void copyName(char *to, const QString &from, size_t size)
{
    std::memset(to, 0, size);
    std::strncpy(to, from.toLatin1().constData(), size - 1);
}

constexpr int PictureHeader = 6;   // data size, rows, cols: three big-endian words

bool isZ80(CalcModel model)
{
    return model == CALC_TI83 || model == CALC_TI83P || model == CALC_TI84PCE_USB;
}

// The TI-73's and TI-82's tokens are their own (the TI-73's Pic1 is 60 01):
// their names go through libticonv for the model itself.
bool ownTokens(CalcModel model)
{
    return model == CALC_TI73 || model == CALC_TI82;
}

QString nameOf(CalcModel model, const VarEntry &entry)
{
    if (!ownTokens(model))
        return QString::fromLatin1(entry.name);
    char *name = ticonv_varname_detokenize(model, entry.name, entry.type);
    const QString text = QString::fromUtf8(name);
    ticonv_varname_free(name);
    return text;
}

// libticonv turns names into tokens and back for the USB models only, the
// CE's among them; every Z80 file's names are spelt as for it.
constexpr CalcModel TokenSpelling = CALC_TI84PC_USB;

// Z80 picture data: the kinds by their length word's total.
constexpr int MonoDataSize = 758;
constexpr int Ti85DataSize = 1010;
constexpr int ColourDataSize = 21947;
constexpr int ImageDataSize = 22247;

QByteArray withLength(int size)
{
    QByteArray data(size, '\0');
    data[0] = char((size - 2) & 0xFF);
    data[1] = char((size - 2) >> 8);
    return data;
}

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
    if (!file.error && isZ80(content->model)) {
        tifiles_content_delete_regular(content);
        content = tifiles_content_create_regular(CALC_NONE);
        content->model_dst = TokenSpelling;
        file.error = tifiles_file_read_regular(name.constData(), content);
    }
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
            file.variables.append({QString::fromLatin1(entry->folder), nameOf(content->model, *entry), entry->type,
                                   QByteArray(reinterpret_cast<const char *>(entry->data), qsizetype(entry->size)),
                                   entry->version, entry->attr == ATTRB_ARCHIVED});
        }
    }
    tifiles_content_delete_regular(content);
    return file;
}

int OracleWrite(const QString &path, OracleModel model, const QList<OracleVariable> &variables,
                const QString &comment)
{
    libraryInit();
    FileContent *content = tifiles_content_create_regular(calcModel(model));
    if (isZ80(content->model))
        content->model_dst = TokenSpelling;
    copyName(content->comment, comment, sizeof content->comment);
    // A single-variable file names its folder in the file header.
    if (variables.size() == 1)
        copyName(content->default_folder, variables.constFirst().folder, FLDNAME_MAX);
    for (const OracleVariable &var : variables) {
        VarEntry *entry = tifiles_ve_create_alloc_data(uint32_t(var.data.size()));
        copyName(entry->folder, var.folder, FLDNAME_MAX);
        copyName(entry->name, var.name, VARNAME_MAX);
        if (ownTokens(content->model)) {
            char *token = ticonv_varname_tokenize(content->model, var.name.toUtf8().constData(), uint8_t(var.type));
            std::memset(entry->name, 0, VARNAME_MAX);
            std::strncpy(entry->name, token, VARNAME_MAX - 1);
            ticonv_varname_free(token);
        }
        entry->type = uint8_t(var.type);
        entry->version = uint8_t(var.version);
        entry->attr = var.archived ? ATTRB_ARCHIVED : ATTRB_NONE;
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

QByteArray OracleMonoPictureData(const QImage &picture)
{
    const int rowBytes = picture.width() == 128 ? 16 : 12;
    QByteArray data = withLength(picture.width() == 128 ? Ti85DataSize : MonoDataSize);
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < rowBytes * 8; ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0)
                data[2 + y * rowBytes + x / 8] = char(data.at(2 + y * rowBytes + x / 8) | 0x80 >> (x % 8));
    return data;
}

QByteArray OracleColourPictureData(const QImage &indices)
{
    QByteArray data = withLength(ColourDataSize);
    for (int y = 0; y < 165; ++y)
        for (int x = 0; x < 266; ++x)
            data[2 + y * 133 + x / 2] =
                char(data.at(2 + y * 133 + x / 2) | (indices.pixelIndex(x, y) & 0x0F) << (x % 2 ? 0 : 4));
    return data;
}

QByteArray OracleImageData(const QImage &rgb565)
{
    QByteArray data = withLength(ImageDataSize);
    data[2] = char(0x81);
    for (int y = 0; y < 83; ++y) {
        const auto *line = reinterpret_cast<const quint16 *>(rgb565.constScanLine(y));
        for (int x = 0; x < 133; ++x) {
            const int at = 3 + (82 - y) * 268 + 2 * x;
            data[at] = char(line[x] & 0xFF);
            data[at + 1] = char(line[x] >> 8);
        }
    }
    return data;
}

QImage OracleZ80PictureImage(const OracleVariable &var)
{
    const auto *d = reinterpret_cast<const uint8_t *>(var.data.constData());
    if (var.type == 0x07 && var.data.size() == MonoDataSize) {
        QImage picture(96, 63, QImage::Format_RGB32);
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 96; ++x)
                picture.setPixel(x, y, d[2 + y * 12 + x / 8] & 0x80 >> (x % 8) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return picture;
    }
    if (var.type == 0x11 && var.data.size() == Ti85DataSize) {
        QImage picture(128, 63, QImage::Format_RGB32);
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 128; ++x)
                picture.setPixel(x, y, d[2 + y * 16 + x / 8] & 0x80 >> (x % 8) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return picture;
    }
    if (var.type == 0x07 && var.data.size() == ColourDataSize) {
        QImage indices(266, 165, QImage::Format_Indexed8);
        for (int i = 0; i < 16; ++i)
            indices.setColor(i, qRgb(i * 17, i * 17, i * 17));
        for (int y = 0; y < 165; ++y)
            for (int x = 0; x < 266; ++x)
                indices.setPixel(x, y, x % 2 ? d[2 + y * 133 + x / 2] & 0x0F : d[2 + y * 133 + x / 2] >> 4);
        return indices;
    }
    if (var.type == 0x1A && var.data.size() == ImageDataSize) {
        QImage image(133, 83, QImage::Format_RGB16);
        for (int y = 0; y < 83; ++y) {
            auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < 133; ++x) {
                const int at = 3 + (82 - y) * 268 + 2 * x;
                line[x] = quint16(d[at] | d[at + 1] << 8);
            }
        }
        return image;
    }
    return {};
}
