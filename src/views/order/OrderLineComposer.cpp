/*
 * Turns an order record into the finished texts and flags of one line. compose() decides whether
 * the line is plain or compound, then builds its parts with productRow() and modifierRow(), which
 * share the name, quantity and currency rules. All functions are static and keep no state of their
 * own; the price colour comes from the caller's function.
 */
#include "OrderLineComposer.h"

#include "AppTranslates.h"
#include "ToolsMapperDecimal.h"

#include <QRegularExpression>

int OrderLine::priceBoxCount() const
{
    const auto withPrice = [](const QList<OrderModifierRow> &rows) {
        int count = 0;
        for (const OrderModifierRow &row : rows)
            count += row.hasPrice ? 1 : 0;
        return count;
    };
    // A plain line with two modifiers, one of them priced, gives 1 + 1 = 2. A compound line's
    // first row is name-only and adds 0, while its two products add 2 plus their own priced
    // modifiers.
    int count = (first.onlyName ? 0 : 1) + withPrice(modifiers);
    if (compound)
        count += 2 + withPrice(primaryModifiers) + withPrice(secondaryModifiers);
    return count;
}

int OrderLineComposer::lineLimit(const QString &text)
{
    // Exactly 200 characters still wrap in full; 201 are limited to 4 lines.
    return text.size() > kLongTextLength ? kLongTextLines : std::numeric_limits<int>::max();
}

QString OrderLineComposer::productName(const QString &name)
{
    // Needs both brackets: an opening one that is never closed stays in the name.
    static const QRegularExpression bracketed(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*"));
    QString cleaned = name;
    cleaned.remove(bracketed);
    return AppTranslates::toUpperCaseIfDefault(cleaned.trimmed());
}

QString OrderLineComposer::quantityText(const Decimal &quantity)
{
    if (quantity == Decimal(1))
        return QString();
    return ToolsMapperDecimal::roundPrice_optionalDot(quantity);
}

QString OrderLineComposer::currencyText()
{
    return QStringLiteral(" ") + AppTranslates::toUpperCaseIfDefault(QStringLiteral("₽"));
}

OrderProductRow OrderLineComposer::productRow(const ProductItem &product, bool onlyName)
{
    OrderProductRow row;
    row.name = productName(product.name);
    // Measured on the cleaned name, so bracketed text does not count towards the limit.
    row.nameLines = lineLimit(row.name);
    row.onlyName = onlyName;
    if (!onlyName) {
        row.quantity = quantityText(product.quantity);
        row.price = ToolsMapperDecimal::roundPrice_optionalDot(product.cost);
        row.currency = currencyText();
    }
    return row;
}

OrderModifierRow OrderLineComposer::modifierRow(const ModifierItem &modifier,
                                                const PriceColor &priceColor)
{
    OrderModifierRow row;
    row.name = AppTranslates::toUpperCaseIfDefault(modifier.name);
    row.nameLines = lineLimit(row.name);
    row.hasPrice = modifier.quantity > Decimal(0);
    // Quantity, price and currency stay empty and the colour stays invalid.
    if (!row.hasPrice)
        return row;
    const bool positive = modifier.cost > Decimal(0);
    row.quantity = ToolsMapperDecimal::roundPrice_optionalDot(modifier.quantity);
    const QString cost = ToolsMapperDecimal::roundPrice_optionalDot(modifier.cost);
    // Only a cost above 0 gets the plus sign; zero and negative costs appear as formatted.
    row.price = positive ? QStringLiteral("+ ") + cost : cost;
    row.currency = currencyText();
    // compose() passes an empty function by default, and calling one would throw.
    if (priceColor)
        row.priceColor = priceColor(positive);
    return row;
}

OrderLine OrderLineComposer::compose(const OrderItem &item, bool isFirst, bool isLast,
                                     const PriceColor &priceColor)
{
    OrderLine line;
    line.isFirst = isFirst;
    line.isLast = isLast;
    // A second product that is present but empty still makes a plain line.
    line.compound = item.secondary.has_value() && !item.secondary->isEmpty();

    QList<ModifierItem> all = item.modifiers;
    // A plain line lists the item's modifiers first, then the product's. In a compound line the
    // product's modifiers go under its own row below, so adding them here would show them twice.
    if (!line.compound)
        all += item.primary.modifiers;
    line.modifiers.reserve(all.size());
    for (const ModifierItem &modifier : all)
        line.modifiers.append(modifierRow(modifier, priceColor));

    // In a compound line this row is a heading with the primary product's name alone; its price
    // appears in the primary row.
    line.first = productRow(item.primary, line.compound);
    if (line.compound) {
        line.primary = productRow(item.primary, false);
        for (const ModifierItem &modifier : item.primary.modifiers)
            line.primaryModifiers.append(modifierRow(modifier, priceColor));
        line.secondary = productRow(*item.secondary, false);
        for (const ModifierItem &modifier : item.secondary->modifiers)
            line.secondaryModifiers.append(modifierRow(modifier, priceColor));
    }
    // Only the line's own modifiers count: a compound line whose modifiers all belong to its
    // products gets 12.
    if (!isLast)
        line.closingGap = line.modifiers.isEmpty() ? 12 : 17;
    return line;
}

QString OrderLineComposer::title(const std::optional<QString> &number)
{
    const QString text = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderTitle);
    if (!number)
        return text;
    return text + QLatin1Char(' ') + *number;
}
