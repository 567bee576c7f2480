#pragma once

#include "Decimal.h"
#include "Order.h"
#include "RoundingRule.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The four figures under the order lines: order sum, discount, points spent and the total
// to pay after the terminal's rounding rule, with their labels and colours.
class OrderSummaryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by OrderViewModel")
    Q_PROPERTY(QString sumLabel READ sumLabel NOTIFY changed)
    Q_PROPERTY(QString sumText READ sumText NOTIFY changed)
    Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY changed)
    Q_PROPERTY(double discountValue READ discountValue NOTIFY changed)
    Q_PROPERTY(int discountDecimals READ discountDecimals NOTIFY changed)
    Q_PROPERTY(QString discountPrefix READ discountPrefix NOTIFY changed)
    Q_PROPERTY(QColor discountColor READ discountColor NOTIFY changed)
    Q_PROPERTY(QColor discountCurrencyColor READ discountCurrencyColor NOTIFY changed)
    Q_PROPERTY(QString pointsLabel READ pointsLabel NOTIFY changed)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed)
    Q_PROPERTY(QColor pointsColor READ pointsColor NOTIFY changed)
    Q_PROPERTY(QString totalLabel READ totalLabel NOTIFY changed)
    Q_PROPERTY(double totalValue READ totalValue NOTIFY changed)
    Q_PROPERTY(int totalDecimals READ totalDecimals NOTIFY changed)
    Q_PROPERTY(QString totalSeparator READ totalSeparator NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QColor totalColor READ totalColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor mutedColor READ mutedColor NOTIFY changed)

public:
    explicit OrderSummaryModel(QObject *parent = nullptr);

    void setOrder(const Order &order, RoundingRule rule);

    // getTotalPrice − discountAmount − points spent (as a two-decimal amount), rounded by the
    // rule; not limited at 0.
    static Decimal total(const Order &order, RoundingRule rule);

    QString sumLabel() const { return m_sumLabel; }
    QString sumText() const { return m_sumText; }
    QString discountLabel() const { return m_discountLabel; }
    double discountValue() const { return m_discountValue; }
    int discountDecimals() const { return m_discountDecimals; }
    QString discountPrefix() const { return m_discountPrefix; }
    QColor discountColor() const { return m_discountColor; }
    QColor discountCurrencyColor() const { return m_discountCurrencyColor; }
    QString pointsLabel() const { return m_pointsLabel; }
    QString pointsText() const { return m_pointsText; }
    QColor pointsColor() const { return m_pointsColor; }
    QString totalLabel() const { return m_totalLabel; }
    double totalValue() const { return m_totalValue; }
    int totalDecimals() const { return m_totalDecimals; }
    // Between groups of three in the total: a full stop for a whole total ("1.250 ₽"); a
    // blank when it has decimals, where a full stop would read as a second point.
    QString totalSeparator() const { return m_totalSeparator; }
    Decimal totalDecimal() const { return m_total; }
    QString currency() const { return m_currency; }
    QColor labelColor() const { return m_labelColor; }
    // The total's label and value, in the larger style.
    QColor totalColor() const { return m_totalColor; }
    QColor mutedColor() const { return m_mutedColor; }

signals:
    void changed();

private:
    QString m_sumLabel;
    QString m_sumText;
    QString m_discountLabel;
    double m_discountValue = 0;
    int m_discountDecimals = 0;
    QString m_discountPrefix;
    QColor m_discountColor;
    QColor m_discountCurrencyColor;
    QString m_pointsLabel;
    QString m_pointsText;
    QColor m_pointsColor;
    QString m_totalLabel;
    double m_totalValue = 0;
    int m_totalDecimals = 0;
    QString m_totalSeparator;
    Decimal m_total;
    QString m_currency;
    QColor m_labelColor;
    QColor m_totalColor;
    QColor m_mutedColor;
};
