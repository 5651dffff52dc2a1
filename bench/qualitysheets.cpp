/*
 * Lays out and paints a sheet in two passes. The first breaks rows into lines and finds each
 * line's cell size, since the image needs its full size before painting starts. The second walks
 * the lines with the same sums in x and y, so a change to a gap or label height must reach both.
 */
#include "qualitysheets.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

QImage ContactSheet(const QString &title, const std::vector<std::vector<Tile>> &rows, int zoom, int perRow)
{
    constexpr int Gap = 12;
    constexpr int Label = 22;
    constexpr int Title = 30;
    // Each line of tiles as wide as its widest tile in every place.
    struct Line
    {
        std::vector<const Tile *> tiles;
        int cell = 0;
        int height = 0;
    };
    std::vector<Line> lines;
    // Six tiles with perRow 4 give lines of 4 and 2; perRow must be at least 1, or i would not
    // advance. An empty row gives no line.
    for (const std::vector<Tile> &row : rows)
        for (std::size_t i = 0; i < row.size(); i += std::size_t(perRow)) {
            Line line;
            for (std::size_t k = i; k < std::min(row.size(), i + std::size_t(perRow)); ++k) {
                line.tiles.push_back(&row[k]);
                line.cell = std::max(line.cell, row[k].image.width() * zoom);
                line.height = std::max(line.height, row[k].image.height() * zoom);
            }
            lines.push_back(line);
        }
    int width = 0;
    int height = Title + Gap;
    for (const Line &line : lines) {
        width = std::max(width, int(line.tiles.size()) * (line.cell + Gap) + Gap);
        height += Label + line.height + Gap;
    }
    QImage sheet(std::max(width, 400), height, QImage::Format_RGB32);
    sheet.fill(QColor(96, 96, 104));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(Gap, 0, sheet.width() - 2 * Gap, Title), Qt::AlignVCenter, title);
    font.setPixelSize(15);
    painter.setFont(font);
    int y = Title + Gap;
    for (const Line &line : lines) {
        int x = Gap;
        for (const Tile *tile : line.tiles) {
            painter.drawText(QRect(x, y, line.cell, Label), Qt::AlignLeft | Qt::AlignVCenter, tile->label);
            // Fast transformation copies pixels without blending, so each stays a sharp zoom x
            // zoom block.
            const QImage shown = tile->image.scaled(tile->image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // Transparent parts then show white instead of the sheet's grey.
            painter.fillRect(QRect(x, y + Label, shown.width(), shown.height()), Qt::white);
            painter.drawImage(x, y + Label, shown);
            x += line.cell + Gap;
        }
        y += Label + line.height + Gap;
    }
    return sheet;
}
