/*
 * Offers composed order lines to QML as a flat list, one role for each part of a line. setLines()
 * takes a complete new list, compares it with the old one by position and reports just the
 * differences, so a view can keep the delegates of unchanged rows. data() and the toVariant()
 * helpers turn the stored structs into maps and lists that QML can read.
 */
#include "OrderLinesModel.h"

#include <algorithm>

OrderLinesModel::OrderLinesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int OrderLinesModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_lines.size());
}

// The keys are the names QML reads from the map, so renaming one means changing the delegate too.
QVariantMap OrderLinesModel::toVariant(const OrderProductRow &row)
{
    return {
        { QStringLiteral("name"), row.name },         { QStringLiteral("quantity"), row.quantity },
        { QStringLiteral("price"), row.price },       { QStringLiteral("currency"), row.currency },
        { QStringLiteral("onlyName"), row.onlyName }, { QStringLiteral("nameLines"), row.nameLines }
    };
}

QVariantList OrderLinesModel::toVariant(const QList<OrderModifierRow> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const OrderModifierRow &row : rows) {
        list.append(QVariantMap { { QStringLiteral("name"), row.name },
                                  { QStringLiteral("hasPrice"), row.hasPrice },
                                  { QStringLiteral("quantity"), row.quantity },
                                  { QStringLiteral("price"), row.price },
                                  { QStringLiteral("currency"), row.currency },
                                  { QStringLiteral("priceColor"), row.priceColor },
                                  { QStringLiteral("nameLines"), row.nameLines } });
    }
    return list;
}

QVariant OrderLinesModel::data(const QModelIndex &index, int role) const
{
    // An index outside the list gives an invalid QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_lines.size())
        return {};
    const OrderLine &line = m_lines.at(index.row());
    switch (role) {
    case IsFirstRole:
        return line.isFirst;
    case IsLastRole:
        return line.isLast;
    case CompoundRole:
        return line.compound;
    case FirstRowRole:
        return toVariant(line.first);
    case ModifiersRole:
        return toVariant(line.modifiers);
    case PrimaryRowRole:
        // On a plain line the primary and secondary roles still return maps, with empty texts, so
        // a delegate has to look at the compound role to know whether they apply.
        return toVariant(line.primary);
    case PrimaryModifiersRole:
        return toVariant(line.primaryModifiers);
    case SecondaryRowRole:
        return toVariant(line.secondary);
    case SecondaryModifiersRole:
        return toVariant(line.secondaryModifiers);
    case ClosingGapRole:
        return line.closingGap;
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderLinesModel::roleNames() const
{
    return { { IsFirstRole, "isFirst" },
             { IsLastRole, "isLast" },
             { CompoundRole, "compound" },
             { FirstRowRole, "firstRow" },
             { ModifiersRole, "modifiers" },
             { PrimaryRowRole, "primaryRow" },
             { PrimaryModifiersRole, "primaryModifiers" },
             { SecondaryRowRole, "secondaryRow" },
             { SecondaryModifiersRole, "secondaryModifiers" },
             { ClosingGapRole, "closingGap" } };
}

// Going from A B C D to A X Y reports rows 1 to 2 as changed, then removes row 3. As matching is
// by position, a line inserted at the front changes the rows after it instead of moving them.
void OrderLinesModel::setLines(QList<OrderLine> lines)
{
    // The old size is taken before the list is altered, because the insert, remove and count steps
    // below depend on it.
    const int oldCount = int(m_lines.size());
    const int newCount = int(lines.size());
    const int common = std::min(oldCount, newCount);

    // Changed rows among those both lists have, reported as contiguous runs.
    int runStart = -1;
    // The extra pass at i == common closes a run that reaches the last shared row. The bound test
    // comes first in the condition, so that pass reads no element.
    for (int i = 0; i <= common; ++i) {
        const bool changed = i < common && !(m_lines.at(i) == lines.at(i));
        if (changed) {
            // Stored before dataChanged() goes out, since a view may call data() while handling
            // the signal.
            m_lines[i] = lines.at(i);
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            // No roles are named, which tells views to treat all of them as changed.
            emit dataChanged(index(runStart), index(i - 1));
            runStart = -1;
        }
    }
    if (newCount > oldCount) {
        // The begin call must come before the list grows and the end call after it, or views lose
        // step with the rows. Both bounds are inclusive: growing from 3 to 5 inserts rows 3 to 4.
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i)
            m_lines.append(lines.at(i));
        endInsertRows();
    } else if (newCount < oldCount) {
        // The same order applies here: shrinking from 5 to 3 announces rows 3 to 4 while they
        // still exist.
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_lines.resize(newCount);
        endRemoveRows();
    }
    // Sent last, so a listener finds the final row count.
    if (newCount != oldCount)
        emit countChanged();
}
