#include "WidgetClientModel.h"

#include "AppContext.h"
#include "AppTranslates.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ToolsMapper.h"

WidgetClientModel::WidgetClientModel(QObject *parent)
    : QObject(parent)
{
    rebuild();
}

QString WidgetClientModel::pointsText(qint64 points)
{
    // Whole points grouped by thousands ("12 500"); the sign stays outside the groups and
    // no value goes through a double.
    QString digits = QString::number(points);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const QString grouped = ToolsMapper::groupThousands(digits, QStringLiteral(" "));
    return negative ? QLatin1Char('-') + grouped : grouped;
}

WidgetClientModel::Content WidgetClientModel::compute(const AppContext *context)
{
    Content content;
    if (!context || !context->order || !context->order->client)
        return content;
    const Order &order = *context->order;
    const Loyalty &loyalty = order.loyalty;
    const Client &client = *order.client;
    // The lists as received: a failed promotion picture does not change the panel.
    const bool showRecommendationsTitle
        = !loyalty.recommendations.isEmpty() && loyalty.promotions.isEmpty();
    content.present = true;
    content.bottomText = showRecommendationsTitle
        ? AppTranslates::toUpperCaseIfDefault(AppTranslates::recommendationsTitle)
        : AppTranslates::toUpperCaseIfDefault(loyalty.clientGreetingMessage);
    content.height = !loyalty.clientGreetingMessage.isEmpty() || showRecommendationsTitle
        ? kTallHeight
        : kShortHeight;
    content.greeting = AppTranslates::toString(AppTranslates::profileGreeting);
    content.name = AppTranslates::toUpperCaseIfDefault(client.name);
    content.showPoints = loyalty.bonusEarnEnabled;
    content.pointsLabel = AppTranslates::toString(AppTranslates::pluralBonusZero);
    content.pointsText = pointsText(loyalty.clientPointsTotal);
    return content;
}

void WidgetClientModel::rebuild()
{
    std::shared_ptr<const AppContext> context;
    if (Registry::instance().isRegistered<ServiceAppContext>())
        context = di<ServiceAppContext>().context();
    m_content = compute(context.get());
    m_panelColor = PanelLook::color(PanelLook::panelKey());
    m_textColor = PanelLook::textColorOn(PanelLook::textKey(), m_panelColor);
    m_mutedColor = PanelLook::textColorOn(PanelLook::mutedKey(), m_panelColor);
    m_accentColor = PanelLook::textColorOn(PanelLook::accentKey(), m_panelColor);
    m_labelFont = PanelLook::font(QStringLiteral("small"));
    m_nameFont = PanelLook::font(QStringLiteral("title"));
    m_bottomFont = PanelLook::font(QStringLiteral("medium"));
    emit changed();
}
