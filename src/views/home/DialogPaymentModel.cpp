/*
 * Fills the payment dialog in one pass: compute() turns a context into texts and gaps, and
 * rebuild() feeds it the stored context, adds colours and fonts from the active look and emits
 * changed() last, so bindings never read a half-updated set. The constructor runs the same pass,
 * which gives the getters values before anything can connect. Services that are not registered are
 * replaced by fallbacks instead of stopping the pass.
 */
#include "DialogPaymentModel.h"

#include "AppContext.h"
#include "AppTranslates.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "WidgetKitStyle.h"

DialogPaymentModel::DialogPaymentModel(QObject *parent)
    : QObject(parent)
{
    rebuild();
}

DialogPaymentModel::Content DialogPaymentModel::compute(const AppContext *context)
{
    // A null context or a context without an order becomes a default Order, so the code below
    // needs no null checks.
    const Order order = context && context->order ? *context->order : Order();
    Content content;
    content.paid = order.isPayed();
    const qint64 points = order.loyalty.orderPointsEarned;
    // A paid order without a client, or with 0 points, leaves both point texts empty and keeps the
    // default gaps.
    content.withPoints = content.paid && points >= 1 && order.client.has_value();
    content.title = AppTranslates::toUpperCaseIfDefault(
        content.paid ? AppTranslates::dialogPaymentSuccessTitle
                     : AppTranslates::dialogPaymentTitle);
    if (!content.paid) {
        content.message = AppTranslates::toString(AppTranslates::dialogPaymentMessage);
    } else if (order.client && !order.client->name.isEmpty()) {
        QString text
            = AppTranslates::toString(AppTranslates::dialogPaymentSuccessMessageClientName);
        // Only the first "%s" is replaced, its two characters giving way to the name; a
        // translation without it is shown unchanged.
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, order.client->name);
        content.message = text;
    } else {
        content.message = AppTranslates::toString(AppTranslates::dialogPaymentSuccessMessageAnonym);
    }
    if (content.withPoints) {
        content.pointsText = QLatin1Char('+') + QString::number(points);
        content.pointsWord = AppTranslates::pluralBonus(double(points)).toLower();
        content.gapAfterTitle = 18;
        content.gapAfterMessage = 26;
    }
    return content;
}

void DialogPaymentModel::rebuild()
{
    // Shared ownership keeps the context alive while compute() reads it through a raw pointer.
    std::shared_ptr<const AppContext> context;
    if (Registry::instance().isRegistered<ServiceAppContext>())
        context = di<ServiceAppContext>().context();
    m_content = compute(context.get());
    if (PanelLook::variant() == PanelLook::Classic) {
        m_scrimColor = PanelLook::color(QStringLiteral("superdark"));
        // 204 of 255 is 80% opacity; the other variant uses black at 102, which is 40%.
        m_scrimColor.setAlpha(204);
    } else {
        m_scrimColor = QColor(0, 0, 0, 102);
    }
    // The card, its title and message look like the designed alert's.
    const bool kit = Registry::instance().isRegistered<WidgetKitStyle>();
    m_cardColor = kit ? di<WidgetKitStyle>().dialogColor() : QColor(Qt::white);
    m_textColor
        = kit ? di<WidgetKitStyle>().alertMessageColor() : PanelLook::color(PanelLook::textKey());
    m_successColor = PanelLook::color(PanelLook::successKey());
    m_titleFont
        = kit ? di<WidgetKitStyle>().alertTitleFont() : PanelLook::font(QStringLiteral("name"));
    m_messageFont
        = kit ? di<WidgetKitStyle>().alertMessageFont() : PanelLook::font(QStringLiteral("medium"));
    // The points at 24/20 of the message size.
    m_pointsFont = m_messageFont;
    // pixelSize() is -1 for a font sized in points, so the look's size stands in, and 20 if that
    // is not positive either. A message of 20 gives points of 24, one of 15 gives 18. The lower
    // bound of 1 is there because Qt refuses pixel sizes of zero or less.
    const double size = m_messageFont.pixelSize() > 0
        ? m_messageFont.pixelSize()
        : PanelLook::fontSize(QStringLiteral("medium"));
    m_pointsFont.setPixelSize(qMax(1, qRound((size > 0 ? size : 20) * 24.0 / 20.0)));
    // The points are read on the card: the accent moved far enough to read there at their size.
    m_accentColor = PanelLook::readableOn(PanelLook::color(PanelLook::accentKey()), m_cardColor,
                                          m_pointsFont);
    emit changed();
}
