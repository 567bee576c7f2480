/*
 * Turns an order into ready figures, labels and colours for the summary rows. setOrder fills the
 * fields in one pass, taking the amount to pay from total, and a single changed signal then tells
 * bound views to read them again. The total is computed and rounded as a Decimal and becomes a
 * double only afterwards, for display.
 */
#include "OrderSummaryModel.h"

#include "AppTranslates.h"
#include "OrderLineComposer.h"
#include "OrderLook.h"
#include "ToolsMapper.h"
#include "ToolsMapperDecimal.h"

OrderSummaryModel::OrderSummaryModel(QObject *parent)
    : QObject(parent)
{
    // An order with defaults fills the labels and colours, so the getters have values before the
    // first real order.
    setOrder(Order(), RoundingRule::down);
}

Decimal OrderSummaryModel::total(const Order &order, RoundingRule rule)
{
    // A sum of 500 with a discount of 50 and 30 points spent gives 420 before rounding.
    const Decimal t = order.getTotalPrice() - order.discountAmount
        - ToolsMapperDecimal::doubleToDecimal(order.loyalty.orderPointsSpent);
    return ToolsMapperDecimal::roundByRule(t, rule);
}

void OrderSummaryModel::setOrder(const Order &order, RoundingRule rule)
{
    m_currency = OrderLineComposer::currencyText();
    const QString rowStyle = QStringLiteral("small_2");
    m_labelColor = OrderLook::textColor(OrderLook::textKey(), rowStyle);
    m_totalColor = OrderLook::textColor(OrderLook::textKey(), QStringLiteral("medium"));
    m_mutedColor = OrderLook::textColor(OrderLook::mutedKey(), rowStyle);
    const QColor highlight = OrderLook::textColor(OrderLook::highlightKey(), rowStyle);

    m_sumLabel = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderSummaryName);
    m_sumText = ToolsMapperDecimal::roundPrice_optionalDot(order.getTotalPrice());

    m_discountLabel = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderSummaryDiscount);
    // A zero or negative discount gets the muted colours and no dash, yet its value is still
    // passed on unchanged.
    const bool hasDiscount = order.discountAmount > Decimal(0);
    m_discountValue = order.discountAmount.toDouble();
    m_discountDecimals = ToolsMapperDecimal::decimalPlaces(order.discountAmount);
    m_discountPrefix = hasDiscount ? QStringLiteral("\u2014") : QString();
    m_discountColor = hasDiscount ? highlight : m_mutedColor;
    m_discountCurrencyColor = hasDiscount ? m_labelColor : m_mutedColor;

    m_pointsLabel = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderSummaryPoints);
    m_pointsText = ToolsMapper::roundPrice_optionalDot(order.loyalty.orderPointsSpent);
    m_pointsColor = order.loyalty.orderPointsSpent > 0 ? highlight : m_mutedColor;

    m_totalLabel = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderSummaryTotal);
    m_total = total(order, rule);
    m_totalValue = m_total.toDouble();
    m_totalDecimals = ToolsMapperDecimal::decimalPlaces(m_total);
    m_totalSeparator = m_totalDecimals > 0 ? QStringLiteral(" ") : QStringLiteral(".");
    emit changed();
}
