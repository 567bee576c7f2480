/*
 * Collects labelled images and paints them on one grey grid, scaled to a common width with their
 * proportions kept. Adding only stores a tile; rendering works out the layout afresh from all
 * stored tiles. The tallest scaled image sets the height of every row, so labels in a row line up.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

// Many screenshots on one picture for people to look at: small tiles in rows, each with its
// label under it, in the order they were added.
class ContactSheet
{
public:
    // Both values must be at least 1, as render() divides by the column count.
    explicit ContactSheet(int tileWidth = 320, int columns = 6)
        : m_tileWidth(tileWidth)
        , m_columns(columns)
    {
    }

    void add(const QString &label, const QImage &image) { m_tiles.append({ label, image }); }
    bool isEmpty() const { return m_tiles.isEmpty(); }

    QImage render() const
    {
        if (m_tiles.isEmpty())
            return {};
        constexpr int kGap = 8;
        constexpr int kLabel = 18;
        int tileHeight = 0;
        for (const Tile &tile : m_tiles)
            tileHeight = std::max(tileHeight, scaledHeight(tile.image));
        // Fewer tiles than columns narrow the sheet. Rows round up: 14 tiles in 6 columns give (14
        // + 5) / 6 = 3.
        const int columns = std::min(m_columns, int(m_tiles.size()));
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        QImage sheet(kGap + columns * (m_tileWidth + kGap),
                     kGap + rows * (tileHeight + kLabel + kGap), QImage::Format_RGB32);
        sheet.fill(QColor(0x80, 0x80, 0x80));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font;
        font.setPixelSize(12);
        painter.setFont(font);
        for (int i = 0; i < m_tiles.size(); ++i) {
            const Tile &tile = m_tiles.at(i);
            const int x = kGap + (i % columns) * (m_tileWidth + kGap);
            const int y = kGap + (i / columns) * (tileHeight + kLabel + kGap);
            const QRect target(x, y, m_tileWidth, scaledHeight(tile.image));
            painter.drawImage(target, tile.image);
            painter.setPen(Qt::white);
            painter.drawText(QRect(x, y + tileHeight, m_tileWidth, kLabel),
                             Qt::AlignLeft | Qt::AlignVCenter, tile.label);
        }
        // Painting ends before the image is handed back, while the painter is still in scope.
        painter.end();
        return sheet;
    }

private:
    struct Tile
    {
        QString label;
        QImage image;
    };

    // A 1920x1080 image at tile width 320 becomes 180 high; a null image has width 0 and gets
    // height 0 instead of a division by zero.
    int scaledHeight(const QImage &image) const
    {
        return image.width() > 0
            ? int(std::lround(double(image.height()) * m_tileWidth / image.width()))
            : 0;
    }

    int m_tileWidth;
    int m_columns;
    QList<Tile> m_tiles;
};
