#pragma once

// The pictures the quality benchmark scores: photographs, documents and
// screenshots that Debian's packages install (read where they are, none
// kept here), and line art drawn here.

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

enum class PictureKind { Photograph, Document, Screenshot, LineArt };

// Line art, drawn at any size: anti-aliased with its colours for the
// source, or crisp in two tones (each colour black or white by its
// lightness) with one-pixel lines for the size it is judged at.
using Drawing = std::function<void(QPainter &, bool twoTone)>;

struct BenchPicture
{
    QString name;
    PictureKind kind;
    QString what;      // what it shows, for the tables
    QImage image;
    Drawing drawing;   // line art: its own two-tone drawing
};

// Every picture found; missing packages are named on stderr.
std::vector<BenchPicture> BenchPictures();

QImage Drawn(const Drawing &draw, QSize size, bool twoTone);

const char *KindName(PictureKind kind);
