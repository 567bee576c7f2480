#pragma once

#include <QString>
#include <QVariantList>

// Where a search text occurs in a shown text (case-insensitive), as [start, length] pairs for
// the views to mark; at most `limit` of them.
struct TextHighlights
{
    static QVariantList find(const QString &text, const QString &search, int limit = 50)
    {
        QVariantList ranges;
        if (search.isEmpty())
            return ranges;
        qsizetype from = 0;
        while (ranges.size() < limit) {
            const qsizetype at = text.indexOf(search, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            ranges << QVariant(QVariantList { int(at), int(search.size()) });
            from = at + search.size();
        }
        return ranges;
    }
};
