#pragma once

// The order the screen benchmarks draw: `lines` dishes (every third with a sauce), loyalty
// points and a discount; `update` changes one line's price and the points, so consecutive
// updates differ the way a cashier's do.
#include "AppContext.h"
#include "Decimal.h"

#include <QString>

namespace bench {

inline AppContext orderContext(int lines, int update)
{
    AppContext context;
    context.orderOpened = true;
    Order order;
    order.id = QStringLiteral("bench");
    order.number = QStringLiteral("B-%1").arg(update);
    order.status = QStringLiteral("New");
    for (int i = 0; i < lines; ++i) {
        OrderItem item;
        item.primary.name = QStringLiteral("Блюдо %1 [порция]").arg(i + 1);
        item.primary.quantity = Decimal(i % 4 == 1 ? 2 : 1);
        // The line the update changes gets a new price.
        const int cost = 100 + 10 * i + (i == update % lines ? update : 0);
        item.primary.cost = Decimal(cost);
        item.primary.price = Decimal(cost);
        if (i % 3 == 0) {
            ModifierItem sauce;
            sauce.name = QStringLiteral("Сырный соус");
            sauce.quantity = Decimal(1);
            sauce.cost = Decimal(50);
            item.modifiers << sauce;
        }
        order.orderItems << item;
    }
    order.loyalty.loyaltyEnabled = true;
    order.loyalty.bonusEarnEnabled = true;
    order.loyalty.orderPointsEarned = 100 + update;
    order.discountAmount = Decimal(update % 7);
    context.order = order;
    return context;
}

} // namespace bench
