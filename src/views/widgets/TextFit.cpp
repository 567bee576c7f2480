/*
 * Finds the largest common scale at which a stack of text blocks fits a box, trying smaller sizes
 * until one passes. Each attempt scales every font, breaks the texts into lines with the same
 * layout that lineCount() and height() use, and adds up heights and gaps. When nothing fits, the
 * last attempt is returned, with its line limits telling how much of each text can still be shown.
 */
#include "TextFit.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// Text breaks as the views' wrapping texts break it, one layout for counting and measuring.
QList<double> textFitLineHeights(const QString &text, const QFont &font, double width)
{
    QString plain = text;
    // The layout does not break at a plain newline, but it does at a line separator.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<double> heights;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        heights << line.height();
    }
    layout.endLayout();
    // The views round a text's height up to whole pixels.
    if (!heights.isEmpty()) {
        double sum = 0;
        for (double h : std::as_const(heights))
            sum += h;
        // The rounding goes into the last line: three lines of 15.6 add up to 46.8, so the last
        // becomes 15.8 and the total 47.
        heights.last() += std::ceil(sum) - sum;
    }
    return heights;
}

QFont textFitScaled(const QFont &font, double scale, double floor)
{
    const double designed = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    QFont scaled = font;
    // A style designed below the floor keeps its own size instead of growing to it. With a floor
    // of 24 and scale 0.5, a 40 px font stops at 24 and a 16 px font stays at 16.
    const double lowest = std::min(designed, floor);
    scaled.setPixelSize(std::max(1, int(std::floor(std::max(lowest, designed * scale)))));
    return scaled;
}

} // namespace

int TextFit::lineCount(const QString &text, const QFont &font, double width)
{
    return int(textFitLineHeights(text, font, width).size());
}

double TextFit::height(const QString &text, const QFont &font, double width, int maxLines)
{
    const QList<double> heights = textFitLineHeights(text, font, width);
    double sum = 0;
    // A `maxLines` of 0 or less means no limit. When lines are cut off, the rounding held by the
    // last line is left out too.
    for (int i = 0; i < heights.size() && (maxLines <= 0 || i < maxLines); ++i)
        sum += heights.at(i);
    return sum;
}

// The wrap mode splits a word too wide for the line, so line counts alone would not show it. Each
// word is therefore measured by itself; a text without words fits.
bool TextFit::wordsFit(const QString &text, const QFont &font, double width)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(font);
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    return std::all_of(words.cbegin(), words.cend(), [&](const QString &word) {
        return metrics.horizontalAdvance(word) <= width;
    });
}

TextFit::Result TextFit::fit(const QList<Block> &blocks, QSizeF box, double floor)
{
    Result result;
    double largest = 0;
    for (const Block &block : blocks) {
        const QFont &font = block.font;
        largest = std::max(
            largest, font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF() * 96 / 72);
    }
    const auto attempt = [&](double scale, Result &out) {
        out = Result();
        bool fits = true;
        double stacked = 0;
        bool first = true;
        for (const Block &block : blocks) {
            // A font and a line limit are added for every block, even an empty one, so the
            // result's lists keep the same indexes as `blocks`.
            const QFont font = textFitScaled(block.font, scale, floor);
            out.fonts << font;
            // An empty block takes no height and no gap, and the next block with text can still be
            // the first.
            if (block.text.isEmpty()) {
                out.maxLines << 1;
                continue;
            }
            if (!first)
                stacked += block.gapBefore;
            first = false;
            // Only the height counts for a one-line block; its width is not measured and does not
            // affect `fits`.
            if (block.oneLine) {
                stacked += std::ceil(QFontMetricsF(font).height());
                out.maxLines << 1;
                continue;
            }
            const QList<double> lines = textFitLineHeights(block.text, font, box.width());
            if (!wordsFit(block.text, font, box.width())
                || (block.maxLines > 0 && lines.size() > block.maxLines))
                fits = false;
            // The lines that still have room, at least one.
            int shown = 0;
            for (double h : lines) {
                if (block.maxLines > 0 && shown >= block.maxLines)
                    break;
                // The first line is counted even when it overflows, so a block never disappears;
                // the final height check then reports the misfit. Half a pixel of excess is
                // tolerated.
                if (shown > 0 && stacked + h > box.height() + 0.5)
                    break;
                stacked += h;
                ++shown;
            }
            if (shown < lines.size())
                fits = false;
            out.maxLines << std::max(1, shown);
        }
        out.height = stacked;
        out.fits = fits && stacked <= box.height() + 0.5;
        return out.fits;
    };
    // With no usable size or box there is nothing to scale against, so one attempt at the designed
    // sizes is the answer.
    if (largest <= 0 || box.width() <= 0 || box.height() <= 0) {
        attempt(1.0, result);
        return result;
    }
    // From the designed size down, a pixel of the largest style at a time.
    for (double px = largest; px >= 1; px -= 1) {
        // One scale for all blocks keeps their proportions until the floor steps in. With 40 and
        // 16 px fonts and a floor of 12, px = 30 gives scale 0.75, so the sizes are 30 and 12.
        const double scale = px / largest;
        if (attempt(scale, result))
            return result;
        bool allAtFloor = true;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const double designed = blocks.at(i).font.pixelSize();
            if (result.fonts.at(i).pixelSize() > std::min(designed, floor))
                allAtFloor = false;
        }
        // Once each font is at its lower bound, a smaller scale would repeat the same attempt. In
        // the example above that happens at px = 12.
        if (allAtFloor)
            break;
    }
    return result;
}
