#pragma once

#include "AppContext.h"
#include "QmlTestWindow.h"
#include "ViewTestSupport.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// What the home and order tests share: the services behind the screens, the design set by
// variant, order fixtures, and QML made from text in a shown window.
namespace HomeTestEnv {

inline void setUp()
{
    ScreenTest::registerHomeServices(QStringLiteral(GS_TEST_ASSETS_DIR));
}

inline void tearDown()
{
    ScreenTest::resetViewServices();
}

using ScreenTest::logMessages;
using ScreenTest::setPreset;

// The printed lines (level label and message) logged at error level.
inline QStringList errorLines()
{
    return ScreenTest::loggedErrors(true);
}

// Order fixtures.
inline Decimal dec(const char *text)
{
    return Decimal::parseOrThrow(QString::fromUtf8(text));
}

// `price` is the unit price; the cost is quantity × price, as the terminal sends it, so a view
// that shows the price where the cost belongs is caught whenever the quantity is not 1.
inline ModifierItem modifier(const QString &name, const char *quantity, const char *price)
{
    ModifierItem item;
    item.name = name;
    item.quantity = dec(quantity);
    item.price = dec(price);
    item.cost = item.quantity * item.price;
    return item;
}

inline ProductItem product(const QString &name, const char *quantity, const char *price,
                           QList<ModifierItem> modifiers = {})
{
    ProductItem item;
    item.name = name;
    item.quantity = dec(quantity);
    item.price = dec(price);
    item.cost = item.quantity * item.price;
    item.modifiers = std::move(modifiers);
    return item;
}

inline OrderItem line(ProductItem primary, QList<ModifierItem> modifiers = {},
                      std::optional<ProductItem> secondary = std::nullopt)
{
    OrderItem item;
    item.primary = std::move(primary);
    item.modifiers = std::move(modifiers);
    item.secondary = std::move(secondary);
    return item;
}

// An open order of `count` lines, every third with two modifiers.
inline AppContext orderContext(int count, const QString &number = QStringLiteral("A-17"))
{
    AppContext context;
    context.orderOpened = true;
    Order order;
    order.id = QStringLiteral("order-1");
    order.number = number;
    order.status = QStringLiteral("New");
    for (int i = 0; i < count; ++i) {
        QList<ModifierItem> modifiers;
        if (i % 3 == 0) {
            modifiers << modifier(QStringLiteral("Сырный соус"), "1", "50")
                      << modifier(QStringLiteral("Без лука"), "1", "0");
        }
        // Line costs 100, 110, 120, ...; every fourth line from the second holds two.
        const int quantity = i % 4 == 1 ? 2 : 1;
        order.orderItems << line(product(QStringLiteral("Блюдо %1 [порция]").arg(i + 1),
                                         QByteArray::number(quantity).constData(),
                                         QByteArray::number((100 + 10 * i) / quantity).constData()),
                                 modifiers);
    }
    order.loyalty.loyaltyEnabled = true;
    order.loyalty.bonusEarnEnabled = true;
    order.loyalty.promotionsApplied = 2;
    order.loyalty.orderPointsEarned = 1500;
    order.loyalty.orderPointsSpent = 120.5;
    order.discountAmount = dec("150");
    context.order = order;
    return context;
}

using Window = QmlTestWindow;

} // namespace HomeTestEnv
