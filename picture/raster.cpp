/*
 * Holds pixel rows in four layouts behind one shared buffer and converts, scales, crops and
 * shrinks them. Raster::make is where each buffer starts, zeroed, and it sets the sizes only once
 * the memory is there, so a failed raster is 0 x 0 and loops over its rows do nothing. Writers go
 * through the non-const line(), which first detaches from other copies; readers go through the
 * const one or pixel(), which brings every layout to one 32-bit colour.
 */
#include "picture/raster.h"

#include "picture/cepalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// Copied byte by byte because the buffer is a vector of bytes: a cast pointer would break the
// aliasing rules. The word is in the machine's own byte order, as setPixel32 writes it.
Argb pixel32(const Raster &raster, int x, int y)
{
    Argb value;
    std::memcpy(&value, raster.line(y) + std::ptrdiff_t(x) * 4, sizeof value);
    return value;
}

void setPixel32(std::uint8_t *line, int x, Argb value)
{
    std::memcpy(line + std::ptrdiff_t(x) * 4, &value, sizeof value);
}

bool bitSet(const Raster &raster, int x, int y)
{
    return raster.line(y)[x / 8] & (0x80 >> x % 8);
}

void setBit(std::uint8_t *line, int x)
{
    // The shift binds tighter than the or: x = 10 gives byte 1 and mask 0x80 >> 2 = 0x20. Bits are
    // only ever set, so the row must start clear.
    line[x / 8] = std::uint8_t(line[x / 8] | 0x80 >> x % 8);
}

// Built by shifts, so the order is R, G, B, A whatever the machine's byte order.
std::array<std::uint8_t, 4> rgba8Of(Argb value)
{
    return {std::uint8_t(RedOf(value)), std::uint8_t(GreenOf(value)), std::uint8_t(BlueOf(value)),
            std::uint8_t(AlphaOf(value))};
}

// Not meaningful for Mono, whose pixels are bits; callers handle that format apart.
int bytesOfPixel(Raster::Format format)
{
    return format == Raster::Format::CePalette ? 1 : 4;
}

} // namespace

Raster Raster::make(int width, int height, Format format)
{
    Raster raster;
    if (width <= 0 || height <= 0)
        return raster;
    // Rows are padded to whole 32-bit words: 33 Mono pixels take 8 bytes, 5 palette pixels also 8.
    // The sum is done in 64 bits so that a huge width cannot overflow it.
    const std::int64_t stride = format == Format::Mono ? (std::int64_t(width) + 31) / 32 * 4
                                                       : (std::int64_t(width) * bytesOfPixel(format) + 3) / 4 * 4;
    // Dividing instead of multiplying keeps the test itself from overflowing; past it, the whole
    // buffer is at most the largest int in bytes.
    if (stride > std::numeric_limits<int>::max() / height)
        return raster;
    try {
        raster.m_bits = std::make_shared<std::vector<std::uint8_t>>(std::size_t(stride * height), std::uint8_t(0));
    } catch (const std::bad_alloc &) {
        return {};
    }
    // Set only after the allocation succeeded, so that a null raster never claims a size.
    raster.format = format;
    raster.width = width;
    raster.height = height;
    raster.stride = std::ptrdiff_t(stride);
    return raster;
}

std::uint8_t *Raster::line(int y)
{
    // Another raster (or an image wrapping this one) still reads these bytes.
    if (m_bits.use_count() > 1)
        m_bits = std::make_shared<std::vector<std::uint8_t>>(*m_bits);
    // The pointer belongs to the buffer held now. If the raster is copied afterwards, the next
    // call to write moves to a new buffer and an older pointer still writes into the shared one.
    return m_bits->data() + std::ptrdiff_t(y) * stride;
}

Argb Raster::pixel(int x, int y) const
{
    switch (format) {
    case Format::Mono:
        return bitSet(*this, x, y) ? OpaqueBlack : OpaqueWhite;
    case Format::Rgb32:
        // The or forces alpha to 255, whatever the stored top byte holds, so comparisons with
        // OpaqueBlack and OpaqueWhite work.
        return pixel32(*this, x, y) | OpaqueBlack;
    case Format::Argb32:
        return pixel32(*this, x, y);
    case Format::CePalette:
        break;
    }
    // The mask keeps a stray index within the 16 colours.
    return CeColourTable()[line(y)[x] & 0x0F];
}

bool Raster::black(int x, int y) const
{
    return format == Format::Mono ? bitSet(*this, x, y) : pixel(x, y) == OpaqueBlack;
}

bool Raster::white(int x, int y) const
{
    return format == Format::Mono ? !bitSet(*this, x, y) : pixel(x, y) == OpaqueWhite;
}

Raster ScaledBy(const Raster &raster, int factor)
{
    if (factor == 1 || raster.isNull())
        return raster;
    // Each side must still fit an int; make then checks the bytes of the whole.
    if (factor < 1 || std::int64_t(raster.width) * factor > std::numeric_limits<int>::max()
        || std::int64_t(raster.height) * factor > std::numeric_limits<int>::max())
        return {};
    Raster scaled = Raster::make(raster.width * factor, raster.height * factor, raster.format);
    if (scaled.isNull())
        return scaled;
    const int bytes = bytesOfPixel(raster.format);
    for (int y = 0; y < raster.height; ++y) {
        std::uint8_t *first = scaled.line(y * factor);
        const std::uint8_t *in = raster.line(y);
        if (raster.format == Raster::Format::Mono) {
            // Runs over the result's pixels, so each source bit is read factor times: with factor
            // 3, columns 0 to 2 come from source column 0.
            for (int x = 0; x < scaled.width; ++x) {
                if (bitSet(raster, x / factor, y))
                    setBit(first, x);
            }
        } else {
            for (int x = 0; x < scaled.width; ++x)
                std::memcpy(first + std::ptrdiff_t(x) * bytes, in + std::ptrdiff_t(x / factor) * bytes, std::size_t(bytes));
        }
        // The first row is finished, so the others are plain copies of it. Its pointer stays valid
        // since nothing else shares the new buffer.
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(scaled.line(y * factor + copy), first, std::size_t(scaled.stride));
    }
    return scaled;
}

Raster TopLeft(const Raster &raster, int width, int height)
{
    // Nothing to cut: the result shares the source's bytes. A null raster also leaves here for
    // sizes from 0 up.
    if (width >= raster.width && height >= raster.height)
        return raster;
    Raster part = Raster::make(std::min(width, raster.width), std::min(height, raster.height), raster.format);
    // Both strides are rounded up alike and the part is no wider, so its stride never reads past
    // the source's row. If make failed, the height is 0 and nothing is copied.
    for (int y = 0; y < part.height; ++y)
        std::memcpy(part.line(y), raster.line(y), std::size_t(part.stride));
    // Whole words were copied, so the last one may carry source pixels from beyond the cut. For a
    // width of 40, 40 % 32 = 8 and the mask keeps the top 8 bits, 0xFF000000. The word is put
    // together by hand, leftmost pixel highest, to match the mask on any machine.
    if (part.format == Raster::Format::Mono && part.width % 32 != 0) {
        // The bits beyond the last column stay clear.
        const std::uint32_t kept = ~0u << (32 - part.width % 32);
        for (int y = 0; y < part.height; ++y) {
            std::uint8_t *last = part.line(y) + part.stride - 4;
            const std::uint32_t word = std::uint32_t(last[0]) << 24 | std::uint32_t(last[1]) << 16
                                       | std::uint32_t(last[2]) << 8 | last[3];
            const std::uint32_t cut = word & kept;
            last[0] = std::uint8_t(cut >> 24);
            last[1] = std::uint8_t(cut >> 16);
            last[2] = std::uint8_t(cut >> 8);
            last[3] = std::uint8_t(cut);
        }
    }
    return part;
}

Size FittedSize(Size picture, int size)
{
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    const std::int64_t width = picture.width;
    const std::int64_t height = picture.height;
    // The longer side becomes size exactly and the other is rounded down: 320 x 240 into 96 gives
    // 96 x 72. A 1000 x 3 strip would get 0 rows, hence the least of 1.
    if (width >= height)
        return {size, int(std::max<std::int64_t>(1, height * size / width))};
    return {int(std::max<std::int64_t>(1, width * size / height)), size};
}

Raster ShrunkToFit(const Rgba8View &source, int size)
{
    const Size fitted = FittedSize({source.width, source.height}, size);
    const LinearPicture linear = ResampleArea(source, {0, 0, double(source.width), double(source.height)},
                                              fitted.width, fitted.height);
    Raster shrunk = Raster::make(fitted.width, fitted.height, Raster::Format::Argb32);
    // An empty source ends here too: its fitted size is 0 x 0, for which make returns null.
    if (shrunk.isNull() || linear.rgba.empty())
        return {};
    const auto byteOf = [](float linearValue) { return int(ByteOfLinear(linearValue)); };
    for (int y = 0; y < shrunk.height; ++y) {
        std::uint8_t *line = shrunk.line(y);
        for (int x = 0; x < shrunk.width; ++x) {
            const float *p = linear.rgba.data() + (std::size_t(y) * std::size_t(shrunk.width) + std::size_t(x)) * 4;
            const float alpha = p[3];
            Argb value = 0;
            // The colours come weighted by alpha, so dividing restores the straight colour. A
            // fully transparent pixel has none to restore and stays 0, which also avoids dividing
            // by zero.
            if (alpha > 0.0F) {
                // int(... + 0.5) is std::lround for values from 0 up, without its call.
                const int red = byteOf(p[0] / alpha);
                // A grey's three channels are the same sum: one look-up.
                const bool grey = p[1] == p[0] && p[2] == p[0];
                // Alpha is scaled linearly, without the sRGB encoding the colours get: 0.5 gives
                // 127.5 + 0.5, so 128. The cap holds back a sum slightly above 1.
                value = ArgbOf(red, grey ? red : byteOf(p[1] / alpha), grey ? red : byteOf(p[2] / alpha),
                               std::min(255, int(double(alpha * 255.0F) + 0.5)));
            }
            setPixel32(line, x, value);
        }
    }
    return shrunk;
}

std::vector<std::uint8_t> Rgba8Of(const Raster &raster)
{
    // Packed without row padding, unlike the raster, so out simply runs on from row to row. A null
    // raster gives an empty vector.
    std::vector<std::uint8_t> rgba(std::size_t(std::max(raster.width, 0)) * std::size_t(std::max(raster.height, 0)) * 4);
    // A thumbnail's shrink starts here: each format's rows by its own
    // loop, a palette's 16 colours looked up once.
    std::array<std::uint8_t, 4> colours[16];
    if (raster.format == Raster::Format::CePalette) {
        for (int i = 0; i < 16; ++i)
            colours[i] = rgba8Of(CeColourTable()[std::size_t(i)]);
    }
    const std::array<std::uint8_t, 4> black = rgba8Of(OpaqueBlack);
    const std::array<std::uint8_t, 4> white = rgba8Of(OpaqueWhite);
    std::uint8_t *out = rgba.data();
    for (int y = 0; y < raster.height; ++y) {
        const std::uint8_t *in = std::as_const(raster).line(y);
        for (int x = 0; x < raster.width; ++x, out += 4) {
            switch (raster.format) {
            case Raster::Format::Mono:
                std::memcpy(out, (in[x / 8] & (0x80 >> x % 8) ? black : white).data(), 4);
                break;
            case Raster::Format::Rgb32:
            case Raster::Format::Argb32: {
                Argb value;
                std::memcpy(&value, in + std::ptrdiff_t(x) * 4, sizeof value);
                if (raster.format == Raster::Format::Rgb32)
                    value |= OpaqueBlack;
                std::memcpy(out, rgba8Of(value).data(), 4);
                break;
            }
            case Raster::Format::CePalette:
                std::memcpy(out, colours[in[x] & 0x0F].data(), 4);
                break;
            }
        }
    }
    return rgba;
}

Raster Argb32Of(const Raster &raster)
{
    if (raster.format == Raster::Format::Argb32 || raster.isNull())
        return raster;
    Raster argb = Raster::make(raster.width, raster.height, Raster::Format::Argb32);
    // When make fails the height is 0, so the null raster is returned untouched.
    for (int y = 0; y < argb.height; ++y) {
        std::uint8_t *line = argb.line(y);
        for (int x = 0; x < argb.width; ++x)
            setPixel32(line, x, raster.pixel(x, y));
    }
    return argb;
}

bool OnlyBlackAndWhite(const Raster &raster)
{
    // True for a null raster as well, whose format is Mono by default.
    if (raster.format == Raster::Format::Mono)
        return true;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const Argb value = raster.pixel(x, y);
            // Compares alpha too: black at alpha 254 already makes the answer false.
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
        std::uint8_t *out = mono.line(y);
        for (int x = 0; x < raster.width; ++x) {
            // Greys, colours and see-through pixels all keep the clear bit make left, and so
            // become white; nothing is thresholded here.
            if (raster.pixel(x, y) == OpaqueBlack)
                setBit(out, x);
        }
    }
    return mono;
}
