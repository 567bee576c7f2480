#include "WidgetClientModel.h"

#include "AppContext.h"
#include "AppTranslates.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "TextFit.h"
#include "ToolsMapper.h"

#include <QFontMetricsF>
#include <algorithm>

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
    m_labelFont = PanelLook::font(QStringLiteral("small"));
    m_designNameFont = PanelLook::font(QStringLiteral("title"));
    m_designBottomFont = PanelLook::font(QStringLiteral("medium"));
    refit();
    emit changed();
}

void WidgetClientModel::setContentSize(QSizeF size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    refit();
    emit changed();
}

void WidgetClientModel::refit()
{
    fitFonts();
    applyColors();
}

// Each colour reads on the panel at the size of the texts it is drawn in, as fitted: the
// name and the bottom text share one.
void WidgetClientModel::applyColors()
{
    const double textContrast
        = std::max(PanelLook::minContrastFor(m_nameFont), PanelLook::minContrastFor(m_bottomFont));
    m_textColor
        = PanelLook::readableOn(PanelLook::color(PanelLook::textKey()), m_panelColor, textContrast);
    m_mutedColor
        = PanelLook::readableOn(PanelLook::color(PanelLook::mutedKey()), m_panelColor, m_labelFont);
    m_accentColor = PanelLook::readableOn(PanelLook::color(PanelLook::accentKey()), m_panelColor,
                                          m_pointsFont);
}

void WidgetClientModel::fitFonts()
{
    m_nameFont = m_designNameFont;
    m_pointsFont = m_designNameFont;
    m_bottomFont = m_designBottomFont;
    m_bottomLines = 0;
    if (!m_content.present || m_contentSize.isEmpty())
        return;
    // The column beside the avatar (greeting, name) over the bottom text, with the gaps
    // between them: the row's gaps of 3 and 6, its bottom inset of 20, the bottom text's top
    // inset of 20 (the divider lies within it).
    const bool bottom = !m_content.bottomText.isEmpty();
    const double width = m_contentSize.width();
    const TextFit::Result fitted = TextFit::fit(
        { { m_content.greeting, m_labelFont, 1, 0, true },
          { m_content.name, m_designNameFont, 1, ServiceDisplayScale::h(6), true },
          { m_content.bottomText, m_designBottomFont, 0, ServiceDisplayScale::h(20 + 20), false } },
        // The layouts round each part to whole pixels: a pixel for each of the four.
        QSizeF(width, m_contentSize.height() - ServiceDisplayScale::h(3) - 4));
    m_nameFont = fitted.fonts.at(1);
    // The balance's column: at least 100 wide, up to a third of the panel.
    const double pointsWidth
        = std::max(ServiceDisplayScale::w(100), (width + ServiceDisplayScale::w(40)) / 3);
    m_pointsFont = m_nameFont;
    while (m_pointsFont.pixelSize() > TextFit::kReadableFloor
           && QFontMetricsF(m_pointsFont).horizontalAdvance(m_content.pointsText) > pointsWidth)
        m_pointsFont.setPixelSize(m_pointsFont.pixelSize() - 1);
    if (bottom) {
        m_bottomFont = fitted.fonts.at(2);
        m_bottomLines = fitted.maxLines.at(2);
    }
}