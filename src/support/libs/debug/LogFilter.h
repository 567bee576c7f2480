#pragma once

#include "LogItem.h"

#include <QList>
#include <QStringList>

// Which log items are shown: any included label (lower case) present, no excluded one, and
// the search text present. An empty label is in every text.
struct LogFilter
{
    QStringList included;
    QStringList excluded;
    QString search;

    bool accepts(const LogItem &item) const
    {
        if (!included.isEmpty()) {
            bool any = false;
            for (const QString &label : included)
                if (item.lowerText.contains(label)) {
                    any = true;
                    break;
                }
            if (!any)
                return false;
        }
        for (const QString &label : excluded)
            if (item.lowerText.contains(label))
                return false;
        return search.isEmpty() || item.lowerText.contains(search);
    }

    QList<int> shown(const QList<LogItem> &items) const
    {
        QList<int> rows;
        for (int i = 0; i < items.size(); ++i)
            if (accepts(items.at(i)))
                rows << i;
        return rows;
    }
};
