#pragma once

#include "ContrastRatio.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <functional>

// Reads a rendered screen as a guest would: walks the item tree from a root, takes every
// visible text (Qt Quick's Text, and the painted texts that expose `text` and `font`) and
// reports what a guest could not read: a text cut or elided, painted outside the surface it
// sits on (the nearest ancestor that paints a background, a clipping ancestor, the window),
// overlapping another text, broken inside a word, or too faint against the pixels behind it.
// The checks read the item tree and the grabbed picture only, never the screens' own models,
// so a screen cannot pass by agreeing with itself.
class LayoutInspector
{
public:
    enum class Kind { Cut, Outside, Overlap, WordBreak, Contrast };

    struct Finding
    {
        Kind kind;
        QString path; // object names from the root down to the text
        QString text; // the text, shortened
        QString detail;
        double ratio = 0; // contrast findings: the ratio measured
        QRectF box = {}; // contrast findings: the text's visible box, in scene coordinates

        QString kindName() const
        {
            switch (kind) {
            case Kind::Cut:
                return QStringLiteral("cut");
            case Kind::Outside:
                return QStringLiteral("outside");
            case Kind::Overlap:
                return QStringLiteral("overlap");
            case Kind::WordBreak:
                return QStringLiteral("word-break");
            case Kind::Contrast:
                return QStringLiteral("contrast");
            }
            return {};
        }
        QString toString() const
        {
            return QStringLiteral("%1 %2 \"%3\": %4").arg(kindName(), path, text, detail);
        }
    };

    // A finding that a design choice makes right: its kind, a pattern over the screen's label,
    // the finding's path and its text ("label|path|text") and, for contrast, the lowest ratio
    // it covers; the reason is written beside it in the test.
    struct Exception
    {
        Kind kind;
        QRegularExpression pattern;
        QString reason;
        double atLeast = 0;
        // Where on the screen the exception holds, when only somewhere.
        std::function<bool(const Finding &)> where = {};

        bool covers(const Finding &finding, const QString &label) const
        {
            return finding.kind == kind && finding.ratio + 1e-6 >= atLeast
                && (!where || where(finding))
                && pattern
                       .match(label + QLatin1Char('|') + finding.path + QLatin1Char('|')
                              + finding.text)
                       .hasMatch();
        }
    };

    // The texts found by the last inspect().
    struct Text
    {
        QQuickItem *item = nullptr;
        QString path;
        QString text;
        QFont font;
        QColor color;
        double opacity = 1;
        QRectF box; // where the text is laid out, in scene coordinates
        QRectF visible; // the part of it inside every clipping ancestor and the window
        bool truncated = false;
        double ownHeight = 0; // a painted text draws only within its own item
        bool painted = false;
        int lineCount = 1;
        int wrapMode = 0; // QTextOption::WrapMode
        int maximumLineCount = 0; // 0 when unlimited
        QQuickItem *surface = nullptr; // the nearest ancestor that paints a background
        bool scrolled = false; // cut by a scrolling view (a list's edge), not a box
    };

    // Small tolerance for antialiased edges and rounding of scaled geometry.
    static constexpr double kSlack = 1.0;

    // Inspects every visible text under `root` against the picture `image` of the window
    // (grabbed after the last frame; its pixels are the scene's, device pixel ratio 1).
    QList<Finding> inspect(QQuickItem *root, const QImage &image)
    {
        m_texts.clear();
        m_window = QRectF(QPointF(0, 0), QSizeF(image.size()));
        collect(root, QString(), 1.0, m_window, false);
        QList<Finding> findings;
        for (const Text &text : m_texts) {
            checkCut(text, findings);
            checkOutside(text, findings);
            checkWordBreak(text, findings);
            checkContrast(text, image, findings);
        }
        checkOverlap(findings);
        return findings;
    }

    const QList<Text> &texts() const { return m_texts; }

    static QList<Finding> unexplained(const QList<Finding> &findings,
                                      const QList<Exception> &exceptions,
                                      const QString &label = QString())
    {
        QList<Finding> left;
        for (const Finding &finding : findings) {
            if (std::none_of(exceptions.cbegin(), exceptions.cend(),
                             [&](const Exception &e) { return e.covers(finding, label); }))
                left << finding;
        }
        return left;
    }

    // The contrast a text of this font needs: 3:1 for large text (24 px, or 18.7 px bold).
    static double requiredContrast(const QFont &font)
    {
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        const bool bold = font.weight() >= QFont::DemiBold;
        return px >= 24 - 0.01 || (bold && px >= 18.66) ? 3.0 : 4.5;
    }

    // The background behind a box: the commonest colour of its pixels. They are counted in
    // buckets of 16 levels a channel so a gradient or a picture counts as the colours it is
    // made of; of the commonest bucket the commonest exact colour is taken (a mean would mix
    // in the glyphs' antialiased edges and read a flat #F8F8F8 page as #F7F7F7). The text's
    // own colour is set aside unless it is most of the box (then the text cannot be told from
    // its background).
    static QColor backgroundOf(const QImage &image, const QRect &box, const QColor &text)
    {
        const auto bucket = [](QRgb c) {
            return (c >> 4) & 0x0f0f0fu;
        };
        QHash<QRgb, int> buckets;
        QHash<QRgb, int> exact;
        const QRect area = box.intersected(image.rect());
        const int step = std::max(1, int(std::sqrt(double(area.width()) * area.height() / 4000)));
        int total = 0;
        for (int y = area.top(); y <= area.bottom(); y += step) {
            for (int x = area.left(); x <= area.right(); x += step) {
                const QRgb c = image.pixel(x, y) & 0xffffffu;
                ++buckets[bucket(c)];
                ++exact[c];
                ++total;
            }
        }
        const QRgb own = bucket(text.rgb());
        const bool textIsMost = buckets.value(own) * 2 > total;
        QRgb best = 0;
        int bestCount = -1;
        for (auto it = buckets.cbegin(); it != buckets.cend(); ++it) {
            if (it.key() == own && !textIsMost)
                continue;
            // Ties go to the lower value: the hash's order changes from run to run.
            if (it.value() > bestCount || (it.value() == bestCount && it.key() < best)) {
                best = it.key();
                bestCount = it.value();
            }
        }
        if (bestCount <= 0)
            return text;
        QRgb colour = 0;
        int colourCount = -1;
        for (auto it = exact.cbegin(); it != exact.cend(); ++it) {
            if (bucket(it.key()) == best
                && (it.value() > colourCount || (it.value() == colourCount && it.key() < colour))) {
                colour = it.key();
                colourCount = it.value();
            }
        }
        return QColor(colour);
    }

private:
    static QString shorten(const QString &text)
    {
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, ' ');
        return flat.size() > 40 ? flat.left(37) + QStringLiteral("...") : flat;
    }

    static bool paintsBackground(const QQuickItem *item)
    {
        if (!item->inherits("QQuickRectangle"))
            return false;
        const QColor color = item->property("color").value<QColor>();
        return color.alpha() > 0 && item->width() > 0 && item->height() > 0;
    }

    static bool isScrollingView(const QQuickItem *item)
    {
        return item->inherits("QQuickFlickable");
    }

    void collect(QQuickItem *item, QString path, double opacity, QRectF clip, bool scrolled)
    {
        if (!item || !item->isVisible() || item->opacity() <= 0.001)
            return;
        opacity *= item->opacity();
        if (!item->objectName().isEmpty())
            path += QLatin1Char('/') + item->objectName();
        if (item->clip()) {
            const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF narrowed = clip.intersected(own);
            if (isScrollingView(item) && narrowed != clip)
                scrolled = true;
            clip = narrowed;
        }
        if (clip.isEmpty())
            return;
        addText(item, path, opacity, clip, scrolled);
        for (QQuickItem *child : item->childItems())
            collect(child, path, opacity, clip, scrolled);
    }

    void addText(QQuickItem *item, const QString &path, double opacity, const QRectF &clip,
                 bool scrolled)
    {
        const bool quickText = item->inherits("QQuickText");
        const bool paintedText = !quickText && item->inherits("QQuickPaintedItem")
            && item->metaObject()->indexOfProperty("text") >= 0;
        if (!quickText && !paintedText)
            return;
        Text text;
        text.item = item;
        text.path = path.isEmpty() ? QStringLiteral("/") : path;
        text.text = item->property("text").toString();
        if (text.text.trimmed().isEmpty() || item->width() <= 0)
            return;
        text.font = item->property("font").value<QFont>();
        text.color = item->property("color").value<QColor>();
        text.opacity = opacity;
        text.lineCount = std::max(1, item->property("lineCount").toInt());
        text.truncated = item->property("truncated").toBool();
        if (quickText) {
            text.wrapMode = item->property("wrapMode").toInt();
            const int maxLines = item->property("maximumLineCount").toInt();
            text.maximumLineCount = maxLines >= 0xffff ? 0 : maxLines;
            // The laid-out text, also where a negative padding makes its box shorter than
            // the lines painted (the last line's glyphs still hang below).
            QRectF laidOut = item->boundingRect();
            const double natural = item->property("contentHeight").toDouble()
                + item->property("topPadding").toDouble();
            laidOut.setHeight(std::max(laidOut.height(), natural));
            text.box = item->mapRectToScene(laidOut);
        } else {
            text.wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
            text.maximumLineCount = std::max(0, item->property("maximumLines").toInt());
            double height = item->property("contentHeight").toDouble();
            if (height <= 0)
                height = item->implicitHeight();
            text.box = item->mapRectToScene(QRectF(0, 0, item->width(), height));
            text.painted = true;
            text.ownHeight = item->height();
        }
        text.visible = text.box.intersected(clip);
        if (text.visible.width() < 1 || text.visible.height() < 1)
            return; // scrolled away or hidden behind a clip: nothing of it is on screen
        text.scrolled = scrolled;
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (paintsBackground(up)) {
                text.surface = up;
                break;
            }
        }
        m_texts << text;
    }

    void checkCut(const Text &text, QList<Finding> &findings) const
    {
        if (text.truncated)
            findings << Finding { Kind::Cut, text.path, shorten(text.text),
                                  QStringLiteral("elided or cut at %1 lines").arg(text.lineCount) };
        // Lines drawn past the item's own box are cut mid-line, elided or not.
        if (text.painted && text.box.height() > text.ownHeight + kSlack)
            findings << Finding { Kind::Outside, text.path, shorten(text.text),
                                  QStringLiteral("%1 px of lines drawn in a box %2 px high")
                                      .arg(text.box.height(), 0, 'f', 0)
                                      .arg(text.ownHeight, 0, 'f', 0) };
    }

    void checkOutside(const Text &text, QList<Finding> &findings) const
    {
        const auto outside = [](const QRectF &inner, const QRectF &outer) {
            return inner.left() < outer.left() - kSlack || inner.top() < outer.top() - kSlack
                || inner.right() > outer.right() + kSlack
                || inner.bottom() > outer.bottom() + kSlack;
        };
        const auto describe = [](const QRectF &r) {
            return QStringLiteral("(%1,%2 %3x%4)")
                .arg(r.x(), 0, 'f', 1)
                .arg(r.y(), 0, 'f', 1)
                .arg(r.width(), 0, 'f', 1)
                .arg(r.height(), 0, 'f', 1);
        };
        if (outside(text.box, m_window)) {
            findings << Finding {
                Kind::Outside, text.path, shorten(text.text),
                QStringLiteral("box %1 leaves the window").arg(describe(text.box))
            };
            return;
        }
        if (!text.scrolled && outside(text.box, text.visible)) {
            findings << Finding { Kind::Outside, text.path, shorten(text.text),
                                  QStringLiteral("box %1 is clipped to %2")
                                      .arg(describe(text.box), describe(text.visible)) };
            return;
        }
        if (text.surface) {
            const QRectF surface = text.surface->mapRectToScene(
                QRectF(0, 0, text.surface->width(), text.surface->height()));
            if (outside(text.visible, surface)) {
                QString name = text.surface->objectName();
                if (name.isEmpty())
                    name = QString::fromLatin1(text.surface->metaObject()->className());
                findings << Finding { Kind::Outside, text.path, shorten(text.text),
                                      QStringLiteral("box %1 leaves its surface %2 %3")
                                          .arg(describe(text.visible), name, describe(surface)) };
            }
        }
    }

    // Lays the text out as the item does and looks at each line end: one that falls between
    // two characters of a word broke that word.
    void checkWordBreak(const Text &text, QList<Finding> &findings) const
    {
        if (text.wrapMode == QTextOption::NoWrap || text.lineCount < 2)
            return;
        const double width = text.item->width();
        QString plain = text.text;
        plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(plain, text.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapMode(text.wrapMode));
        layout.setTextOption(option);
        layout.beginLayout();
        QList<int> ends;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            ends << line.textStart() + line.textLength();
        }
        layout.endLayout();
        const int shown = text.maximumLineCount > 0
            ? std::min(int(ends.size()), text.maximumLineCount)
            : int(ends.size());
        const QFontMetricsF metrics(text.font);
        const auto inWord = [](QChar c) {
            return !c.isSpace() && c != QChar::LineSeparator;
        };
        for (int i = 0; i + 1 < shown; ++i) {
            const int end = ends.at(i);
            if (end <= 0 || end >= plain.size() || !inWord(plain.at(end - 1))
                || !inWord(plain.at(end)) || plain.at(end - 1) == QLatin1Char('-'))
                continue;
            int start = end;
            while (start > 0 && inWord(plain.at(start - 1)))
                --start;
            int stop = end;
            while (stop < plain.size() && inWord(plain.at(stop)))
                ++stop;
            const QString word = plain.mid(start, stop - start);
            const double wordWidth = metrics.horizontalAdvance(word);
            findings << Finding { Kind::WordBreak, text.path, shorten(text.text),
                                  wordWidth <= width
                                      ? QStringLiteral("\"%1\" is broken though it fits a line "
                                                       "(%2 of %3 px)")
                                            .arg(word)
                                            .arg(wordWidth, 0, 'f', 0)
                                            .arg(width, 0, 'f', 0)
                                      : QStringLiteral("\"%1\" (%2 px) is wider than its line "
                                                       "(%3 px) and broken")
                                            .arg(word)
                                            .arg(wordWidth, 0, 'f', 0)
                                            .arg(width, 0, 'f', 0) };
        }
    }

    void checkContrast(const Text &text, const QImage &image, QList<Finding> &findings) const
    {
        const QRect box = text.visible.toAlignedRect();
        const QColor background = backgroundOf(image, box, text.color);
        // The text's colour as drawn: its alpha and its items' opacity over the background.
        const double a = text.color.alphaF() * text.opacity;
        const QColor drawn
            = QColor::fromRgbF(float(text.color.redF() * a + background.redF() * (1 - a)),
                               float(text.color.greenF() * a + background.greenF() * (1 - a)),
                               float(text.color.blueF() * a + background.blueF() * (1 - a)));
        const double ratio = contrastRatio(drawn, background);
        const double needed = requiredContrast(text.font);
        if (ratio + 1e-6 < needed) {
            findings << Finding { Kind::Contrast,
                                  text.path,
                                  shorten(text.text),
                                  QStringLiteral("%1 on %2: %3:1, needs %4:1")
                                      .arg(drawn.name(), background.name())
                                      .arg(ratio, 0, 'f', 2)
                                      .arg(needed, 0, 'f', 1),
                                  ratio,
                                  text.visible };
        }
    }

    void checkOverlap(QList<Finding> &findings) const
    {
        for (int i = 0; i < m_texts.size(); ++i) {
            for (int j = i + 1; j < m_texts.size(); ++j) {
                const Text &a = m_texts.at(i);
                const Text &b = m_texts.at(j);
                if (a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item))
                    continue;
                const QRectF both = a.visible.intersected(b.visible);
                if (both.width() > 2 * kSlack && both.height() > 2 * kSlack) {
                    findings << Finding { Kind::Overlap, a.path, shorten(a.text),
                                          QStringLiteral("overlaps %1 \"%2\" by %3x%4 px")
                                              .arg(b.path, shorten(b.text))
                                              .arg(both.width(), 0, 'f', 0)
                                              .arg(both.height(), 0, 'f', 0) };
                }
            }
        }
    }

    QList<Text> m_texts;
    QRectF m_window;
};
