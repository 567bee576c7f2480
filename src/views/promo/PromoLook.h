#pragma once

#include "DesignLook.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <algorithm>
#include <optional>

// What the promotion bar's pages take from the design beyond the lookup underneath: the card
// corner and the shade that the modern page lays over its picture.
class PromoLook : public DesignLook
{
public:
    // The card corner radius of the record ("rounded_card"), or none.
    static std::optional<double> roundedCard() { return config().roundedCard; }
    // The modern page's shade over the top of the picture, opaque at its top edge.
    static QColor shadeColor() { return QColor(Qt::black); }
    // What the texts over a promotion picture (the name, the modern tags) are read against:
    // the shade in the modern variant, where they stand in the top part of the page; in the
    // others the picture itself (nothing known to measure against, transparent).
    static QColor textBackdrop()
    {
        return byVariant(QColor(Qt::transparent), QColor(Qt::transparent), shadeColor());
    }
    // The text colour through the readable-colour rule against every colour a text stands on
    // (the ends of a gradient under it): the least change that reads on all of them, else the
    // one that reads best on the worst. No backdrop: unchanged.
    static QColor readableOver(const QColor &text, const QList<QColor> &backdrops,
                               const QFont &font)
    {
        const double need = minContrastFor(font);
        QColor best = text;
        double bestWorst = -1;
        QList<QColor> candidates { text };
        for (const QColor &backdrop : backdrops)
            candidates << readableOn(text, backdrop, need);
        const auto worstOf = [&backdrops](const QColor &candidate) {
            double worst = 21;
            for (const QColor &backdrop : backdrops) {
                if (backdrop.alpha() > 0)
                    worst = std::min(worst, contrast(candidate, backdrop));
            }
            return worst;
        };
        for (const QColor &candidate : candidates) {
            const double worst = worstOf(candidate);
            if (worst >= need)
                return candidate;
            if (worst > bestWorst) {
                bestWorst = worst;
                best = candidate;
            }
        }
        // A mid-tone gradient where each end alone would turn the text the other way: the
        // least move towards white or black that reads on every end.
        for (const QColor &end : { QColor(Qt::white), QColor(Qt::black) }) {
            const auto mixed = [&text, &end](double amount) {
                return QColor::fromRgbF(
                    float(text.redF() + (end.redF() - text.redF()) * amount),
                    float(text.greenF() + (end.greenF() - text.greenF()) * amount),
                    float(text.blueF() + (end.blueF() - text.blueF()) * amount), text.alphaF());
            };
            if (worstOf(mixed(1)) < need)
                continue;
            double low = 0;
            double high = 1;
            for (int i = 0; i < 20; ++i) {
                const double middle = (low + high) / 2;
                (worstOf(mixed(middle)) >= need ? high : low) = middle;
            }
            QColor candidate = QColor::fromRgba(mixed(high).rgba());
            if (worstOf(candidate) < need)
                candidate = QColor::fromRgba(mixed(std::min(1.0, high + 0.01)).rgba());
            if (worstOf(candidate) >= need
                && (bestWorst < need || contrast(candidate, text) < contrast(best, text))) {
                best = candidate;
                bestWorst = worstOf(candidate);
            }
        }
        return best;
    }
};
