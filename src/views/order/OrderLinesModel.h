#pragma once

#include "OrderLineComposer.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The order lines for the list view. A new set of lines is compared with the shown one row
// by row: unchanged rows are left alone, changed ones get dataChanged, and only the tail is
// inserted or removed, so the view keeps (and does not redraw) the delegates of lines that
// did not change.
class OrderLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by OrderViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IsFirstRole = Qt::UserRole + 1,
        IsLastRole,
        CompoundRole,
        FirstRowRole,
        ModifiersRole,
        PrimaryRowRole,
        PrimaryModifiersRole,
        SecondaryRowRole,
        SecondaryModifiersRole,
        ClosingGapRole,
    };

    explicit OrderLinesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(QList<OrderLine> lines);
    const QList<OrderLine> &lines() const { return m_lines; }

    static QVariantMap toVariant(const OrderProductRow &row);
    static QVariantList toVariant(const QList<OrderModifierRow> &rows);

signals:
    void countChanged();

private:
    QList<OrderLine> m_lines;
};
