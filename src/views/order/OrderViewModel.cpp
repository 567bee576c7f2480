/*
 * Builds the order panel's state and routes its settings and debug buttons. read copies the
 * current order, derives the texts and colours, hands the lines to m_lines and the sums to
 * m_summary, and emits changed last; build runs it alone, while rebuild clears the price column
 * first. The buttons open nothing themselves: they emit a request and, when a PIN is set, leave
 * the rest to onPinResult, where m_pinForDebug tells which button asked.
 */
#include "OrderViewModel.h"

#include "AppContext.h"
#include "AppTranslates.h"
#include "Log.h"
#include "OrderLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"

#include <utility>

OrderViewModel::OrderViewModel(QObject *parent)
    : QObject(parent)
{
}

Order OrderViewModel::shownOrder(const AppContext *context)
{
    if (context && context->order)
        return *context->order;
    return Order();
}

void OrderViewModel::build()
{
    read();
}

void OrderViewModel::rebuild()
{
    // The reset has to come before read, which sets the new expected count; the other way round
    // that count would go back to 0 and the price boxes would never complete their round.
    m_priceController.reset();
    read();
    emit rebuilt();
}

void OrderViewModel::read()
{
    // Holding the shared pointer keeps the context alive while the order and the rounding rule are
    // read from it.
    std::shared_ptr<const AppContext> context;
    if (Registry::instance().isRegistered<ServiceAppContext>())
        context = di<ServiceAppContext>().context();
    m_order = shownOrder(context.get());
    const RoundingRule rule = context ? context->roundingRule : RoundingRule::down;

    m_title = OrderLineComposer::title(m_order.number);
    m_modifiersTitle = AppTranslates::toString(AppTranslates::orderModifiersTitle);
    m_modifiersHeaderFont = OrderLook::modifiersHeaderFontKey();
    m_titleBackground = OrderLook::color(OrderLook::pageBackgroundKey());
    // Texts take the design's colours as they read on the panel (a pale colour is deepened).
    // The text colour serves the title and the lines; the lines' modifiers are the smallest.
    m_textColor = OrderLook::textColor(OrderLook::textKey(), QStringLiteral("small"));
    // Uses m_modifiersHeaderFont, so that field has to be set first.
    m_mutedColor = OrderLook::textColor(OrderLook::mutedKey(), m_modifiersHeaderFont);

    // Lines: every line's own modifiers plus its product are expected to report a price box.
    const QColor positive
        = OrderLook::textColor(OrderLook::modifierPriceKey(true), QStringLiteral("small"));
    const QColor other
        = OrderLook::textColor(OrderLook::modifierPriceKey(false), QStringLiteral("small"));
    // Captures the two colours by reference, so the callback must not be kept beyond this call.
    const OrderLineComposer::PriceColor priceColor = [&](bool isPositive) {
        return isPositive ? positive : other;
    };
    QList<OrderLine> lines;
    const qsizetype count = m_order.orderItems.size();
    lines.reserve(count);
    int expected = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const OrderItem &item = m_order.orderItems.at(i);
        // Two items with 2 and 0 modifiers give 3 + 1 = 4 expected boxes.
        expected += int(item.modifiers.size()) + 1;
        lines.append(OrderLineComposer::compose(item, i == 0, i == count - 1, priceColor));
    }
    // Set before the lines are handed over, because the boxes made from them report against this
    // number and completion is tested only when a report arrives.
    m_priceController.setExpectedCount(expected);
    m_lines.setLines(std::move(lines));

    // Loyalty tiles.
    const Loyalty &loyalty = m_order.loyalty;
    m_loyaltyVisible = loyalty.loyaltyEnabled;
    m_bonusTileVisible = loyalty.loyaltyEnabled && loyalty.bonusEarnEnabled;
    const QColor activeTile = OrderLook::color(OrderLook::activeTileKey());
    const QColor activeText = OrderLook::color(OrderLook::activeTileTextKey());
    const QColor neutralTile = OrderLook::color(OrderLook::neutralTileKey());
    const QColor neutralText = OrderLook::color(OrderLook::neutralTileTextKey());
    m_promoTitle = AppTranslates::toUpperCaseIfDefault(AppTranslates::orderPromotions);
    m_promoValue = QString::number(loyalty.promotionsApplied);
    const bool promoActive = loyalty.promotionsApplied > 0;
    m_promoBackground = promoActive ? activeTile : neutralTile;
    // A tile's title is small, its value large: each reads at its own size.
    const QFont titleFont = OrderLook::font(QStringLiteral("small"));
    const QFont valueFont = OrderLook::font(QStringLiteral("medium"));
    const QColor promoText = promoActive ? activeText : neutralText;
    m_promoTextColor = OrderLook::readableOn(promoText, m_promoBackground, titleFont);
    m_promoValueColor = OrderLook::readableOn(promoText, m_promoBackground, valueFont);
    m_bonusTitle = AppTranslates::toUpperCaseIfDefault(
        m_order.client ? AppTranslates::orderFutureBonuses
                       : AppTranslates::orderFutureBonusesAnonym);
    m_bonusValue = double(loyalty.orderPointsEarned);
    m_bonusPrefix = loyalty.orderPointsEarned >= 1 ? QStringLiteral("+ ") : QString();
    const bool bonusActive = loyalty.orderPointsEarned > 0;
    m_bonusBackground = bonusActive ? activeTile : neutralTile;
    // The bonus text colour is used only with points; without them the tile takes the neutral
    // text, like the promotion tile.
    const QColor bonusText = bonusActive ? OrderLook::bonusTextColor() : neutralText;
    m_bonusTextColor = OrderLook::readableOn(bonusText, m_bonusBackground, titleFont);
    m_bonusValueColor = OrderLook::readableOn(bonusText, m_bonusBackground, valueFont);

    m_summary.setOrder(m_order, rule);
    emit changed();
}

QString OrderViewModel::settingsPin()
{
    // An unregistered terminal service yields an empty PIN, which both buttons take as none set.
    return Registry::instance().isRegistered<ServiceTerminals>()
        ? di<ServiceTerminals>().getSettingsPin()
        : QString();
}

QString OrderViewModel::onTapSettings()
{
    if (!settingsPin().isEmpty()) {
        m_pinForDebug = false;
        emit dialogRequested(QStringLiteral("pin"), true);
        return QStringLiteral("pin");
    }
    openAfterPin();
    // Repeats the test of openAfterPin so that the returned name matches the dialog requested;
    // change both together.
    return Registry::instance().isRegistered<ServicePayloads>() && di<ServicePayloads>().data()
        ? QStringLiteral("status")
        : QStringLiteral("connect");
}

QString OrderViewModel::onPinResult(const QString &result)
{
    // Clears the flag whatever the result, so a refused debug PIN cannot send a later settings PIN
    // to the debug screen.
    const bool forDebug = std::exchange(m_pinForDebug, false);
    if (result != QLatin1StringView("true"))
        return QString();
    if (forDebug) {
        emit debugScreenRequested();
        return QStringLiteral("debug");
    }
    openAfterPin();
    return Registry::instance().isRegistered<ServicePayloads>() && di<ServicePayloads>().data()
        ? QStringLiteral("status")
        : QStringLiteral("connect");
}

void OrderViewModel::openAfterPin()
{
    const bool hasPayload
        = Registry::instance().isRegistered<ServicePayloads>() && di<ServicePayloads>().data();
    if (hasPayload)
        emit dialogRequested(QStringLiteral("status"), true);
    else
        emit dialogRequested(QStringLiteral("connect"), true);
}

void OrderViewModel::onTapDebug()
{
    if (!settingsPin().isEmpty()) {
        // Set before the signal, since a directly connected handler may answer through onPinResult
        // before emit returns.
        m_pinForDebug = true;
        emit dialogRequested(QStringLiteral("pin"), true);
        return;
    }
    emit debugScreenRequested();
}
