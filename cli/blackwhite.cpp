#include "cli/blackwhite.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

int overWhite(int channel, int alpha)
{
    return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

} // namespace

QImage OnWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = qRgb(overWhite(qRed(in[x]), a), overWhite(qGreen(in[x]), a), overWhite(qBlue(in[x]), a));
        }
    }
    return result;
}

QImage ToBlackAndWhite(const QImage &onWhite, const BlackWhiteOptions &options)
{
    const QImage source = onWhite.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    QImage result(source.size(), QImage::Format_RGB32);

    // Floyd-Steinberg carries each pixel's error to the pixels after it:
    // this row's right neighbour, and three on the next row.
    const bool dither = options.rule == BlackWhiteRule::Dither;
    QList<float> error(dither ? 2 * (width + 2) : 0, 0.0f);
    float *current = error.data();
    float *next = current + (dither ? width + 2 : 0);

    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            bool black = false;
            switch (options.rule) {
            case BlackWhiteRule::Threshold:
                black = qGray(in[x]) < options.threshold;
                break;
            case BlackWhiteRule::BlackOnly:
                black = (in[x] & 0x00FFFFFF) == 0;
                break;
            case BlackWhiteRule::Dither: {
                const float wanted = qGray(in[x]) + current[x + 1];
                black = wanted < 128.0f;
                const float e = wanted - (black ? 0.0f : 255.0f);
                current[x + 2] += e * 7.0f / 16.0f;
                next[x] += e * 3.0f / 16.0f;
                next[x + 1] += e * 5.0f / 16.0f;
                next[x + 2] += e * 1.0f / 16.0f;
                break;
            }
            }
            out[x] = black ? Black : White;
        }
        if (dither) {
            std::swap(current, next);
            std::fill(next, next + width + 2, 0.0f);
        }
    }
    return result;
}

namespace {

// Each pixel of an RGB32 picture, until the test says stop.
template<typename Test>
bool anyPixel(const QImage &image, Test test)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (test(line[x] | 0xFF000000))
                return true;
        }
    }
    return false;
}

} // namespace

bool HasBlack(const QImage &blackWhite)
{
    return anyPixel(blackWhite, [](QRgb c) { return c == Black; });
}

bool HasDarkContent(const QImage &onWhite)
{
    return anyPixel(onWhite, [](QRgb c) { return qGray(c) < 192; });
}

QSize FittedSize(QSize size, QSize limit)
{
    if (size.width() <= limit.width() && size.height() <= limit.height())
        return size;
    const double scale = std::min(double(limit.width()) / size.width(), double(limit.height()) / size.height());
    // A very long, thin picture keeps at least one pixel across.
    return {std::clamp(int(std::lround(size.width() * scale)), 1, limit.width()),
            std::clamp(int(std::lround(size.height() * scale)), 1, limit.height())};
}

bool AlreadyBlackAndWhite(const QImage &image, const BlackWhiteOptions &options)
{
    if (options.rule == BlackWhiteRule::Threshold && options.threshold == 0)
        return false;
    const auto blackOrWhite = [](QRgb colour) { return colour == Black || colour == White; };
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        const QList<QRgb> table = image.colorTable();
        return table.size() == 2 && std::all_of(table.cbegin(), table.cend(), blackOrWhite);
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            if (!std::all_of(line, line + image.width(), blackOrWhite))
                return false;
        }
        return true;
    default:
        return false;
    }
}

QImage FitWithin(const QImage &image, QSize limit)
{
    const QSize fitted = FittedSize(image.size(), limit);
    if (fitted == image.size())
        return image;
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ShrinkKeepingBlack(const QImage &blackWhite, QSize limit)
{
    const QSize fitted = FittedSize(blackWhite.size(), limit);
    if (fitted == blackWhite.size())
        return blackWhite;
    const QImage source = blackWhite.convertToFormat(QImage::Format_RGB32);
    QImage result(fitted, QImage::Format_RGB32);
    result.fill(White);
    // Every source pixel falls in exactly one result pixel.
    const qint64 sw = source.width(), sh = source.height(), dw = fitted.width(), dh = fitted.height();
    for (int y = 0; y < sh; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(int(y * dh / sh)));
        for (int x = 0; x < sw; ++x) {
            if ((in[x] | 0xFF000000) == Black)
                out[x * dw / sw] = Black;
        }
    }
    return result;
}
