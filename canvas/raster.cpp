#include "canvas/raster.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr quint32 OpaqueBlack = 0xFF000000;
constexpr quint32 OpaqueWhite = 0xFFFFFFFF;

quint32 pixel32(const Raster &raster, int x, int y)
{
    quint32 value;
    std::memcpy(&value, raster.line(y) + qsizetype(x) * 4, sizeof value);
    return value;
}

bool bitSet(const Raster &raster, int x, int y)
{
    return raster.line(y)[x / 8] & (0x80 >> x % 8);
}

} // namespace

Raster Raster::make(int width, int height, Format format)
{
    Raster raster;
    if (width <= 0 || height <= 0)
        return raster;
    const qint64 stride = format == Format::Mono ? (qint64(width) + 31) / 32 * 4 : qint64(width) * 4;
    if (stride > std::numeric_limits<qsizetype>::max() / height || stride * height > std::numeric_limits<int>::max())
        return raster;
    try {
        raster.bits = QByteArray(qsizetype(stride * height), '\0');
    } catch (const std::bad_alloc &) {
        return {};
    }
    raster.format = format;
    raster.width = width;
    raster.height = height;
    raster.stride = qsizetype(stride);
    return raster;
}

bool Raster::black(int x, int y) const
{
    return format == Format::Mono ? bitSet(*this, x, y) : pixel32(*this, x, y) == OpaqueBlack;
}

bool Raster::white(int x, int y) const
{
    return format == Format::Mono ? !bitSet(*this, x, y) : pixel32(*this, x, y) == OpaqueWhite;
}

Raster ScaledBy(const Raster &raster, int factor)
{
    if (factor == 1 || raster.isNull())
        return raster;
    if (factor < 1 || qint64(raster.width) * factor > std::numeric_limits<int>::max()
        || qint64(raster.height) * factor > std::numeric_limits<int>::max())
        return {};
    Raster scaled = Raster::make(raster.width * factor, raster.height * factor, raster.format);
    if (scaled.isNull())
        return scaled;
    for (int y = 0; y < raster.height; ++y) {
        uchar *first = scaled.line(y * factor);
        if (raster.format == Raster::Format::Mono) {
            for (int x = 0; x < scaled.width; ++x) {
                if (bitSet(raster, x / factor, y))
                    first[x / 8] = uchar(first[x / 8] | 0x80 >> x % 8);
            }
        } else {
            const uchar *in = raster.line(y);
            for (int x = 0; x < scaled.width; ++x)
                std::memcpy(first + qsizetype(x) * 4, in + qsizetype(x / factor) * 4, 4);
        }
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(scaled.line(y * factor + copy), first, size_t(scaled.stride));
    }
    return scaled;
}

bool OnlyBlackAndWhite(const Raster &raster)
{
    if (raster.format == Raster::Format::Mono)
        return true;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const quint32 value = pixel32(raster, x, y);
            if (value != OpaqueBlack && value != OpaqueWhite)
                return false;
        }
    }
    return true;
}

Raster BlackPixels(const Raster &raster)
{
    if (raster.format == Raster::Format::Mono || raster.isNull())
        return raster;
    Raster mono = Raster::make(raster.width, raster.height, Raster::Format::Mono);
    if (mono.isNull())
        return mono;
    for (int y = 0; y < raster.height; ++y) {
        uchar *out = mono.line(y);
        for (int x = 0; x < raster.width; ++x) {
            if (pixel32(raster, x, y) == OpaqueBlack)
                out[x / 8] = uchar(out[x / 8] | 0x80 >> x % 8);
        }
    }
    return mono;
}
