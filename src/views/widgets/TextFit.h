#pragma once

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

// Fits texts stacked in a box: each takes its designed style and, where the box is too small,
// all of them shrink together, a pixel at a time, until they fit without a word broken across
// lines, down to a readable floor. What still does not fit at the floor gets the lines that
// are left (its view cuts it there with an ellipsis) rather than running out of the box.
class TextFit
{
public:
    // The smallest size a fitted text is taken to, in pixels (a designed size below it stays).
    static constexpr double kReadableFloor = 16;

    struct Block
    {
        QString text;
        QFont font; // the designed style, pixel-sized
        int maxLines = 0; // 0: as many as the box holds
        double gapBefore = 0; // space above the block, when there is one above it
        bool oneLine = false; // one line cut with an ellipsis: only its height must fit
    };

    struct Result
    {
        QList<QFont> fonts; // per block
        QList<int> maxLines; // per block: the lines it may show (at least 1)
        bool fits = false; // every block whole within the box
        double height = 0; // the stacked height at the chosen sizes
    };

    static Result fit(const QList<Block> &blocks, QSizeF box, double floor = kReadableFloor);

    // The lines `text` takes in `font` at `width` (a word wider than the line is broken).
    static int lineCount(const QString &text, const QFont &font, double width);
    // The height of the first `maxLines` lines (all when 0).
    static double height(const QString &text, const QFont &font, double width, int maxLines = 0);
    // Whether every word is narrower than `width`, so wrapping never breaks one.
    static bool wordsFit(const QString &text, const QFont &font, double width);
};
