/*
 * Gathers the benchmark's pictures: files read from installed packages, then four scenes drawn by
 * code. The scenes work in a space of 640 x 480 units, which Drawn scales to the wanted size, so
 * one function gives both a smooth source and a crisp small version. BenchPictures stores the
 * scene function beside the rendered image, so that such a picture can be drawn afresh at another
 * size; pictures from files have none.
 */
#include "qualitypictures.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// In two tones a colour goes to whichever side of grey 128 it falls. The blue (70, 110, 200) has
// grey 110 and turns black; the yellow (245, 200, 40) has grey 190 and turns white.
QColor tone(QColor colour, bool twoTone)
{
    if (!twoTone)
        return colour;
    return qGray(colour.rgb()) < 128 ? Qt::black : Qt::white;
}

void diagram(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(Qt::white, twoTone));
    // Width 0 is a cosmetic pen, one device pixel wide at any scale. The 2.5 is in scene units and
    // shrinks with the picture: at 320 x 240 it covers 1.25 pixels.
    QPen pen(tone(Qt::black, twoTone), twoTone ? 0 : 2.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(40, 40, 200, 120));
    p.drawRect(QRectF(400, 40, 200, 120));
    p.drawEllipse(QRectF(220, 260, 200, 160));
    p.drawLine(QPointF(240, 100), QPointF(400, 100));
    p.drawLine(QPointF(140, 160), QPointF(260, 300));
    p.drawLine(QPointF(500, 160), QPointF(380, 300));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(60, 190 + i * 45), QPointF(180, 190 + i * 45));
    QPainterPath curve(QPointF(440, 460));
    curve.cubicTo(QPointF(500, 300), QPointF(600, 460), QPointF(620, 240));
    p.drawPath(curve);
}

// Filled shapes without outlines, later ones covering earlier ones. In two tones the blue disc and
// the red bolt turn black, while the yellow disc becomes a white hole in the blue one, so the
// shapes stay apart.
void logo(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(QColor(250, 248, 240), twoTone));
    p.setPen(Qt::NoPen);
    p.setBrush(tone(QColor(20, 50, 140), twoTone));
    p.drawEllipse(QRectF(80, 80, 320, 320));
    p.setBrush(tone(QColor(245, 200, 40), twoTone));
    p.drawEllipse(QRectF(160, 160, 160, 160));
    p.setBrush(tone(QColor(200, 30, 40), twoTone));
    QPolygonF bolt;
    bolt << QPointF(430, 60) << QPointF(560, 60) << QPointF(500, 220) << QPointF(590, 220) << QPointF(420, 430)
         << QPointF(470, 260) << QPointF(400, 260);
    p.drawPolygon(bolt);
}

void screenshot(QPainter &p, bool twoTone)
{
    p.fillRect(QRectF(0, 0, 640, 480), tone(QColor(236, 236, 236), twoTone));
    p.fillRect(QRectF(0, 0, 640, 36), tone(QColor(60, 60, 70), twoTone));
    p.fillRect(QRectF(20, 60, 280, 400), tone(Qt::white, twoTone));
    p.setPen(QPen(tone(QColor(40, 40, 40), twoTone), twoTone ? 0 : 2));
    p.drawRect(QRectF(20, 60, 280, 400));
    // The remainder varies the line lengths yet draws the same on each run: 60 units for i = 0,
    // 208 for i = 4, 65 for i = 5. The lines end inside the panel, whose right edge is at 300.
    for (int i = 0; i < 9; ++i)
        p.drawLine(QPointF(40, 90 + i * 40), QPointF(40 + 60 + (i * 37) % 180, 90 + i * 40));
    p.setBrush(tone(QColor(70, 110, 200), twoTone));
    p.drawRect(QRectF(340, 400, 120, 40));
    // The button's fill must go, or the five fields would be solid too.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(340, 70 + i * 60, 260, 40));
}

} // namespace

QImage Drawn(const Drawing &draw, QSize size, bool twoTone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Smoothing would put greys along the edges of shapes, where two tones call for black or
    // white.
    painter.setRenderHint(QPainter::Antialiasing, !twoTone);
    // Must come before draw, which knows only the 640 x 480 space. A size that is not 4:3
    // stretches the scene.
    painter.scale(size.width() / 640.0, size.height() / 480.0);
    draw(painter, twoTone);
    return image;
}


namespace {

// A settings window as a desktop draws it: 70 % light grey, a title bar,
// labels, buttons and fields, the text black.
void greyWindow(QPainter &p, bool twoTone)
{
    // In two tones this grey and the button's turn white and the title bar black, so the outlines
    // alone still mark the field and the button.
    p.fillRect(QRectF(0, 0, 640, 480), tone(QColor(192, 192, 192), twoTone));
    p.fillRect(QRectF(0, 0, 640, 40), tone(QColor(0, 0, 128), twoTone));
    p.fillRect(QRectF(340, 90, 260, 300), tone(Qt::white, twoTone));
    p.setPen(QPen(tone(Qt::black, twoTone), twoTone ? 0 : 2));
    p.drawRect(QRectF(340, 90, 260, 300));
    QFont font(QStringLiteral("DejaVu Sans"));
    // In scene units, so the text shrinks with the window: 17 pixels at half size.
    font.setPixelSize(34);
    p.setFont(font);
    p.drawText(QPointF(40, 120), QStringLiteral("Name"));
    p.drawText(QPointF(40, 200), QStringLiteral("Size"));
    p.drawText(QPointF(40, 280), QStringLiteral("Colour"));
    for (int i = 0; i < 5; ++i)
        p.drawText(QPointF(360, 140 + i * 50), QStringLiteral("item %1").arg(i + 1));
    p.setBrush(tone(QColor(224, 224, 224), twoTone));
    p.drawRect(QRectF(60, 400, 180, 56));
    p.drawText(QPointF(110, 440), QStringLiteral("OK"));
    p.setBrush(Qt::NoBrush);
}

struct Installed
{
    const char *name;
    PictureKind kind;
    const char *what;
    const char *package;
    const char *path;
};

// Public-domain or freely licensed sample pictures (scikit-image's and
// OpenCV's sample data, a screenshot from scikit-image's manual).
const Installed InstalledPictures[] = {
    {"astronaut", PictureKind::Photograph, "portrait", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"},
    {"camera", PictureKind::Photograph, "portrait, grey", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/camera.png"},
    {"chelsea", PictureKind::Photograph, "cat", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/chelsea.png"},
    {"coffee", PictureKind::Photograph, "still life", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/coffee.png"},
    {"squirrel", PictureKind::Photograph, "animal", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/squirrel_cls.jpg"},
    {"baboon", PictureKind::Photograph, "animal, fur", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/baboon.jpg"},
    {"rocket", PictureKind::Photograph, "night scene", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/rocket.jpg"},
    {"moon", PictureKind::Photograph, "night sky", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/moon.png"},
    {"home", PictureKind::Photograph, "building, sky", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/home.jpg"},
    {"motorcycle", PictureKind::Photograph, "machine, detail", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png"},
    {"fruits", PictureKind::Photograph, "colours", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/fruits.jpg"},
    {"sudoku", PictureKind::Document, "photographed page, shadow", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/sudoku.png"},
    {"page", PictureKind::Document, "page, uneven light", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/page.png"},
    {"handwriting", PictureKind::Document, "handwriting on paper", "python3-skimage", "/usr/lib/python3/dist-packages/skimage/data/text.png"},
    {"textpage", PictureKind::Document, "printed text", "opencv-doc", "/usr/share/doc/opencv-doc/examples/data/imageTextN.png"},
    {"plugin-window", PictureKind::Screenshot, "grey window", "python-skimage-doc", "/usr/share/doc/python-skimage-doc/html/_images/denoise_plugin_window.png"},
    {"viewer-window", PictureKind::Screenshot, "window, photograph", "python-skimage-doc", "/usr/share/doc/python-skimage-doc/html/_images/denoise_viewer_window.png"},
};

} // namespace

const char *KindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Photograph:
        return "photograph";
    case PictureKind::Document:
        return "document";
    case PictureKind::Screenshot:
        return "screenshot";
    case PictureKind::LineArt:
        // Leaves the switch for the final return, which also answers for a value outside the
        // enumeration. With no default label, compilers can warn when a new kind lacks a case.
        break;
    }
    return "line art";
}

std::vector<BenchPicture> BenchPictures()
{
    std::vector<BenchPicture> pictures;
    QStringList missing;
    for (const Installed &installed : InstalledPictures) {
        QImage image(QString::fromLatin1(installed.path));
        // Null both for a file that is absent and for one Qt can't decode; either way the run goes
        // on without it, and its package is noted once.
        if (image.isNull()) {
            if (!missing.contains(QLatin1String(installed.package)))
                missing << QLatin1String(installed.package);
            continue;
        }
        // Files come in differing formats and leave here in one, with alpha kept. The empty
        // drawing marks a picture that can't be redrawn.
        pictures.push_back({QLatin1String(installed.name), installed.kind, QLatin1String(installed.what),
                            image.convertToFormat(QImage::Format_ARGB32), {}});
    }
    if (!missing.isEmpty())
        std::fprintf(stderr, "bench_quality: not installed, their pictures left out: %s (scripts/install-deps.sh bench)\n",
                     qPrintable(missing.join(QStringLiteral(", "))));
    const QSize size(640, 480);
    // These four need no files, so the list is never empty. The kind does not tell whether a
    // drawing is present: this one is a Screenshot and has one, while the picture named screenshot
    // is LineArt.
    pictures.push_back({QStringLiteral("grey-window"), PictureKind::Screenshot, QStringLiteral("drawn, 70 % grey"),
                        Drawn(greyWindow, size, false), greyWindow});
    pictures.push_back({QStringLiteral("screenshot"), PictureKind::LineArt, QStringLiteral("drawn"),
                        Drawn(screenshot, size, false), screenshot});
    pictures.push_back({QStringLiteral("diagram"), PictureKind::LineArt, QStringLiteral("drawn"),
                        Drawn(diagram, size, false), diagram});
    pictures.push_back({QStringLiteral("logo"), PictureKind::LineArt, QStringLiteral("drawn"), Drawn(logo, size, false),
                        logo});
    return pictures;
}
