/*
 * Turns the current order's loyalty data and the design into what the anonymous guest panel shows.
 * A rebuild takes the content, panel colour and designed fonts afresh, while a new box size
 * repeats only the fitting; both paths end in refit and one changed signal that covers all the
 * properties. Fitting starts from the designed fonts each time, never from the previous result, so
 * a box that grows again gets its larger texts back.
 */
#include "WidgetAnonymModel.h"

#include "AppContext.h"
#include "AppTranslates.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "TextFit.h"

#include <QRegularExpression>
#include <algorithm>

WidgetAnonymModel::WidgetAnonymModel(QObject *parent)
    : QObject(parent)
{
    rebuild();
}

// Walks the digit runs and keeps position at the end of the last one, so the spans joined together
// give the text back. "Get 50 or 100" becomes "Get ", "50" (accent), " or ", "100" (accent), with
// no empty tail because position has reached the end. An empty text gives no spans.
QList<WidgetAnonymModel::Span> WidgetAnonymModel::styledSpans(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<Span> spans;
    qsizetype position = 0;
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > position)
            spans.append({ text.mid(position, match.capturedStart() - position), false });
        spans.append({ match.captured(), true });
        position = match.capturedEnd();
    }
    if (position < text.size())
        spans.append({ text.mid(position), false });
    return spans;
}

WidgetAnonymModel::Content WidgetAnonymModel::compute(const AppContext *context)
{
    Content content;
    if (!context)
        return content;
    const Loyalty loyalty = context->order ? context->order->loyalty : Loyalty();
    content.greeting = AppTranslates::toUpperCaseIfDefault(loyalty.anonymousGreetingText);
    content.loyaltyText = AppTranslates::toUpperCaseIfDefault(loyalty.anonymousLoyaltyText);
    // One of the two texts is enough for a panel; QR data alone is not, and then the content stays
    // empty with present false.
    if (content.greeting.isEmpty() && content.loyaltyText.isEmpty())
        return Content();
    content.present = true;
    content.height = kHeight;
    content.qrData = loyalty.anonymousQrData;
    return content;
}

QVariantList WidgetAnonymModel::loyaltySpans() const
{
    QVariantList list;
    for (const Span &span : styledSpans(m_content.loyaltyText))
        list.append(QVariantMap { { QStringLiteral("text"), span.text },
                                  { QStringLiteral("accent"), span.accent } });
    return list;
}

void WidgetAnonymModel::rebuild()
{
    std::shared_ptr<const AppContext> context;
    if (Registry::instance().isRegistered<ServiceAppContext>())
        context = di<ServiceAppContext>().context();
    m_content = compute(context.get());
    // Set before the backing and refit, which both read it. With no design registered it is
    // transparent, so its alpha of 0 also leaves the code without a white box.
    m_panelColor = PanelLook::color(PanelLook::panelKey());
    // A black code on a dark panel cannot be scanned: it gets a white box of its own there.
    m_qrBacking = m_panelColor.alpha() > 0 && m_panelColor.lightnessF() < 0.5
        ? QColor(Qt::white)
        : QColor(Qt::transparent);
    m_designGreetingFont = PanelLook::font(QStringLiteral("title"));
    m_designLoyaltyFont = PanelLook::font(QStringLiteral("medium"));
    refit();
    emit changed();
}

void WidgetAnonymModel::setContentSize(QSizeF size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    refit();
    emit changed();
}

// The order matters: the contrast the colours need depends on the font sizes that fitFonts has
// just chosen.
void WidgetAnonymModel::refit()
{
    fitFonts();
    applyColors();
}

// Each colour reads on the panel at the size of the texts it is drawn in, as fitted: the
// greeting and the loyalty text share the text colour, the loyalty text's numbers the accent.
void WidgetAnonymModel::applyColors()
{
    // The two texts share one colour, so it has to meet the stricter of their two contrast
    // demands.
    const double textContrast = std::max(PanelLook::minContrastFor(m_greetingFont),
                                         PanelLook::minContrastFor(m_loyaltyFont));
    m_textColor
        = PanelLook::readableOn(PanelLook::color(PanelLook::textKey()), m_panelColor, textContrast);
    m_accentColor = PanelLook::readableOn(PanelLook::color(PanelLook::accentKey()), m_panelColor,
                                          m_loyaltyFont);
}

void WidgetAnonymModel::fitFonts()
{
    m_qrSide = ServiceDisplayScale::f(kQrSize);
    if (m_contentSize.height() > 0)
        m_qrSide = std::min(m_qrSide, m_contentSize.height());
    // Back to the unfitted state first, so that the early return below leaves no fonts, line
    // limits or heights from earlier content or an earlier box.
    m_greetingFont = m_designGreetingFont;
    m_loyaltyFont = m_designLoyaltyFont;
    m_greetingLines = kMaxLines;
    m_loyaltyLines = kMaxLines;
    m_greetingHeight = -1;
    m_loyaltyHeight = -1;
    if (!m_content.present || m_contentSize.isEmpty())
        return;
    // The code and a gap of 20 scaled units are taken off the width only when the code is shown.
    // In a narrow box this can fall to zero or below, hence the floor of 1 pixel wherever it is
    // used.
    const double textWidth
        = m_contentSize.width() - (showQr() ? ServiceDisplayScale::w(20) + m_qrSide : 0);
    const TextFit::Result fitted = TextFit::fit(
        { { m_content.greeting, m_designGreetingFont, kMaxLines, 0 },
          { m_content.loyaltyText, m_designLoyaltyFont, kMaxLines, ServiceDisplayScale::h(20) } },
        QSizeF(std::max(1.0, textWidth), m_contentSize.height()));
    m_greetingFont = fitted.fonts.at(0);
    m_loyaltyFont = fitted.fonts.at(1);
    m_greetingLines = fitted.maxLines.at(0);
    m_loyaltyLines = fitted.maxLines.at(1);
    // The column takes these, not the texts' own heights: a text's height may still be the one
    // it had before the fit shrank it when the column is laid out.
    const double width = std::max(1.0, textWidth);
    // An empty text takes 0, not the -1 that means "not fitted yet".
    m_greetingHeight = m_content.greeting.isEmpty()
        ? 0
        : TextFit::height(m_content.greeting, m_greetingFont, width, m_greetingLines);
    m_loyaltyHeight = m_content.loyaltyText.isEmpty()
        ? 0
        : TextFit::height(m_content.loyaltyText, m_loyaltyFont, width, m_loyaltyLines);
}
