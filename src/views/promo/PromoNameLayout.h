#pragma once

#include "TextItem.h"
#include "TextStyle.h"
#include "ToolsRichText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <memory>

class Promotion;
class QTextLayout;

// The promotion name: its rich-text items, the fitted size, the laid-out lines and the
// highlight boxes behind coloured words. Measuring and drawing share one QTextLayout on the
// real font, so a fitted name never runs past its box.
class PromoNameLayout
{
public:
    static constexpr int kMaxLinesModern = 2;
    static constexpr int kMaxLinesOther = 3;

    struct Style
    {
        TextStyle style; // size already multiplied by the font scale
        QColor color;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    struct Highlight
    {
        QRectF rect;
        QColor color;
        TextItemType kind = TextItemType::text;
    };

    static QList<TextItem> getNameTextItems(const Promotion &promotion, int maxLines);
    // The name's style, colour and alignment in the active variant and theme.
    static Style styleFor(const Promotion &promotion);
    static int maxLinesForVariant();
    // The styled spans of the items (the promo code and links in "general"), each colour
    // readable on what the name stands on (PromoLook::textBackdrop).
    static QList<TextSpan> spansFor(const QList<TextItem> &items, const Style &style);
    // A colour kind's highlight in the active variant; transparent where the variant has none.
    static QColor getColor(TextItemType kind);
    // The same by variant: 0 basic, 1 classic, 2 modern.
    static QString colorKeyFor(TextItemType kind, int variant);

    // A layout of the spans at `scale` times the style's size within `maxWidth`, at most
    // `maxLines` lines; `lines` gets the lines the text wanted (up to maxLines + 1).
    static std::unique_ptr<QTextLayout> layout(const QList<TextSpan> &spans, const TextStyle &style,
                                               double scale, Qt::Alignment align, double maxWidth,
                                               int maxLines, int *lines = nullptr,
                                               double *height = nullptr,
                                               double *contentWidth = nullptr);
    static bool _checkTextFits(const QList<TextSpan> &spans, const TextStyle &style, int maxLines,
                               QSizeF box, Qt::Alignment align, double scale);
    // The fitted size (pixels) between `minimum` and `maximum`; k is the platform text scale.
    static double _calculateFontSize(const QList<TextSpan> &spans, QSizeF box,
                                     const TextStyle &style, int maxLines, double minimum,
                                     double maximum, Qt::Alignment align, double k = 1.0);
    // Highlight boxes of the coloured items: the first occurrence of each item's text in the
    // whole text (case-insensitive), a box per line it spans, widened by the family offsets.
    static QList<Highlight> highlights(const QList<TextItem> &items, const QString &plainText,
                                       const QTextLayout &layout, const QString &family);
    static QString plainText(const QList<TextSpan> &spans);
};
