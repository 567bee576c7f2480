#pragma once

#include "Decimal.h"
#include "OrderItem.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <optional>

// What one order line shows, decided from the record alone: every text, which parts exist,
// and the colour of each modifier price. The delegate only draws it.
struct OrderProductRow
{
    QString name;
    int nameLines = std::numeric_limits<int>::max(); // lines the name may take
    QString quantity; // empty: not shown
    QString price;
    QString currency;
    bool onlyName = false;

    bool operator==(const OrderProductRow &) const = default;
};

struct OrderModifierRow
{
    QString name;
    int nameLines = std::numeric_limits<int>::max();
    bool hasPrice = false; // quantity > 0: quantity and price box shown
    QString quantity;
    QString price;
    QString currency;
    QColor priceColor;

    bool operator==(const OrderModifierRow &) const = default;
};

struct OrderLine
{
    bool isFirst = false;
    bool isLast = false;
    bool compound = false;
    OrderProductRow first;
    QList<OrderModifierRow> modifiers; // the line's modifiers (and the primary's when plain)
    // Compound lines only.
    OrderProductRow primary;
    QList<OrderModifierRow> primaryModifiers;
    OrderProductRow secondary;
    QList<OrderModifierRow> secondaryModifiers;
    int closingGap = 0; // design units; 0 on the last line

    // Price boxes the line draws (a name-only row and a modifier without quantity have none).
    int priceBoxCount() const;

    bool operator==(const OrderLine &) const = default;
};

class OrderLineComposer
{
public:
    // A text longer than this is absurd on a guest screen: it may end in an ellipsis after
    // kLongTextLines lines. Every other text wraps in full.
    static constexpr int kLongTextLength = 200;
    static constexpr int kLongTextLines = 4;
    static int lineLimit(const QString &text);

    // Colour of a modifier price by whether it is greater than 0.
    using PriceColor = std::function<QColor(bool positive)>;

    static OrderLine compose(const OrderItem &item, bool isFirst, bool isLast,
                             const PriceColor &priceColor = {});

    // The name without bracketed parts (and the blanks around them), trimmed, upper-cased
    // when the design asks for it: "Пицца [30 см]" -> "Пицца", "Суп [острый] дня" -> "Супдня".
    static QString productName(const QString &name);
    // Empty for exactly 1, else the on-screen number: 2 -> "2", 0.5 -> "0.50".
    static QString quantityText(const Decimal &quantity);
    static OrderProductRow productRow(const ProductItem &product, bool onlyName);
    static OrderModifierRow modifierRow(const ModifierItem &modifier, const PriceColor &priceColor);
    // The currency sign after a price, through the upper-case rule.
    static QString currencyText();
    // The order title: the translation, then a blank and the number when there is one.
    static QString title(const std::optional<QString> &number);
};
