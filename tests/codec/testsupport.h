#pragma once

// Small models and fixture helpers shared by the codec tests.

#include "codec/surface.h"
#include "corebridge.h"
#include "testfiles.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <random>

inline QString codecFixture(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/codec/") + name;
}


// A black-and-white picture, row by row.
struct Pixels
{
    int width = 0;
    int height = 0;
    QVector<bool> black;

    bool at(int x, int y) const { return black.at(y * width + x); }
    void set(int x, int y) { black[y * width + x] = true; }
    bool operator==(const Pixels &) const = default;

    static Pixels blank(int width, int height)
    {
        return {width, height, QVector<bool>(width * height, false)};
    }
    static Pixels random(int width, int height, unsigned seed)
    {
        std::mt19937 gen(seed);
        Pixels p = blank(width, height);
        std::generate(p.black.begin(), p.black.end(), [&] { return gen() % 2 == 1; });
        return p;
    }
};

// Plain PBM (P1) as the fixture generator writes it; an invalid Pixels
// (width -1) when the text is not one.
inline Pixels readPbm(const QString &path)
{
    const QStringList tokens = QString::fromLatin1(ReadBytes(path)).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (tokens.size() < 3 || tokens.at(0) != u"P1")
        return {-1, -1, {}};
    Pixels p = Pixels::blank(tokens.at(1).toInt(), tokens.at(2).toInt());
    if (tokens.size() != 3 + p.black.size())
        return {-1, -1, {}};
    for (qsizetype i = 0; i < p.black.size(); ++i)
        p.black[i] = tokens.at(3 + i) == u"1";
    return p;
}

// A surface that only keeps what it is told, and notes every plot that
// falls outside its inner area (the canvas would silently drop those).
class RecordingSurface final : public PixelSurface
{
public:
    bool setOuterSize(int width, int height) override
    {
        ++resizes;
        m_pixels = Pixels::blank(qMax(0, width - 2), qMax(0, height - 2));
        return true;
    }
    int innerWidth() const override { return m_pixels.width; }
    int innerHeight() const override { return m_pixels.height; }
    void plotBlack(int x, int y) override
    {
        ++plots;
        if (x < 0 || y < 0 || x >= m_pixels.width || y >= m_pixels.height)
            ++outside;
        else
            m_pixels.set(x, y);
    }
    std::uint32_t pixelColour(int x, int y) const override
    {
        return m_pixels.at(x, y) ? 0 : 0x00FFFFFF;
    }

    const Pixels &pixels() const { return m_pixels; }

    int resizes = 0;
    int plots = 0;
    int outside = 0;

private:
    Pixels m_pixels;
};

// A surface with any colour per pixel, for what the writer makes of them.
class ColourSurface final : public PixelSurface
{
public:
    ColourSurface(int width, int height, std::uint32_t fill = 0x00FFFFFF)
        : m_width(width), m_height(height), m_colours(width * height, fill) {}
    explicit ColourSurface(const Pixels &p) : ColourSurface(p.width, p.height)
    {
        for (int i = 0; i < int(p.black.size()); ++i)
            if (p.black.at(i))
                m_colours[i] = 0;
    }

    bool setOuterSize(int width, int height) override
    {
        *this = ColourSurface(qMax(0, width - 2), qMax(0, height - 2));
        return true;
    }
    int innerWidth() const override { return m_width; }
    int innerHeight() const override { return m_height; }
    void plotBlack(int x, int y) override { setColour(x, y, 0); }
    std::uint32_t pixelColour(int x, int y) const override { return m_colours.at(y * m_width + x); }
    void setColour(int x, int y, std::uint32_t c) { m_colours[y * m_width + x] = c; }

private:
    int m_width;
    int m_height;
    QVector<std::uint32_t> m_colours;
};

class RecordingProgress final : public ProgressReadout
{
public:
    void showProgress(const std::string &text) override { texts.append(QtText(text)); }
    QStringList texts;
};
