#include "canvas/raster.h"

#include <algorithm>
#include <cmath>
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

Raster TopLeft(const Raster &raster, int width, int height)
{
    if (width >= raster.width && height >= raster.height)
        return raster;
    Raster part = Raster::make(std::min(width, raster.width), std::min(height, raster.height), raster.format);
    for (int y = 0; y < part.height; ++y)
        std::memcpy(part.line(y), raster.line(y), size_t(part.stride));
    if (part.format == Raster::Format::Mono && part.width % 32 != 0) {
        // The bits beyond the last column stay clear.
        const quint32 kept = ~0u << (32 - part.width % 32);
        for (int y = 0; y < part.height; ++y) {
            uchar *last = part.line(y) + part.stride - 4;
            const quint32 word = quint32(last[0]) << 24 | quint32(last[1]) << 16 | quint32(last[2]) << 8 | last[3];
            const quint32 cut = word & kept;
            last[0] = uchar(cut >> 24); last[1] = uchar(cut >> 16); last[2] = uchar(cut >> 8); last[3] = uchar(cut);
        }
    }
    return part;
}

QSize FittedSize(QSize picture, int size)
{
    if (picture.isEmpty())
        return {};
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    if (width >= height)
        return {size, int(std::max<qint64>(1, height * size / width))};
    return {int(std::max<qint64>(1, width * size / height)), size};
}

Raster ShrunkToFit(const Rgba8View &source, int size)
{
    const QSize fitted = FittedSize({source.width, source.height}, size);
    const LinearPicture linear = ResampleArea(source, {0, 0, double(source.width), double(source.height)},
                                              fitted.width(), fitted.height());
    Raster shrunk = Raster::make(fitted.width(), fitted.height(), Raster::Format::Argb32);
    if (shrunk.isNull() || linear.rgba.empty())
        return {};
    const auto byteOf = [](float linearValue) { return quint32(ByteOfLinear(linearValue)); };
    for (int y = 0; y < shrunk.height; ++y) {
        uchar *line = shrunk.line(y);
        for (int x = 0; x < shrunk.width; ++x) {
            const float *p = linear.rgba.data() + (std::size_t(y) * std::size_t(shrunk.width) + std::size_t(x)) * 4;
            const float alpha = p[3];
            quint32 value = 0;
            if (alpha > 0.0F) {
                value = std::min<quint32>(255, quint32(std::lround(alpha * 255.0F))) << 24 | byteOf(p[0] / alpha) << 16
                        | byteOf(p[1] / alpha) << 8 | byteOf(p[2] / alpha);
            }
            std::memcpy(line + qsizetype(x) * 4, &value, sizeof value);
        }
    }
    return shrunk;
}

std::vector<std::uint8_t> Rgba8Of(const Raster &raster)
{
    std::vector<std::uint8_t> rgba(std::size_t(std::max(raster.width, 0)) * std::size_t(std::max(raster.height, 0)) * 4);
    std::uint8_t *out = rgba.data();
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x, out += 4) {
            quint32 value;
            if (raster.format == Raster::Format::Mono)
                value = raster.black(x, y) ? 0xFF000000 : 0xFFFFFFFF;
            else
                value = pixel32(raster, x, y) | (raster.format == Raster::Format::Rgb32 ? 0xFF000000 : 0);
            out[0] = std::uint8_t(value >> 16);
            out[1] = std::uint8_t(value >> 8);
            out[2] = std::uint8_t(value);
            out[3] = std::uint8_t(value >> 24);
        }
    }
    return rgba;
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
