#pragma once

// Contact sheets: the versions of one picture side by side, each pixel
// shown zoom x zoom, a label above each, for a person to judge by eye.

#include <QImage>
#include <QString>

#include <vector>

struct Tile
{
    QString label;
    QImage image;   // at the calculator's size
};

// Rows of tiles (one a target), wrapped after perRow tiles, under a title.
QImage ContactSheet(const QString &title, const std::vector<std::vector<Tile>> &rows, int zoom = 3, int perRow = 4);
