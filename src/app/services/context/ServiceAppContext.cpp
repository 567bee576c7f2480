/*
 * Publishes the current order context as an immutable shared snapshot and filters its pictures
 * against recently failed addresses. The list is pruned before it is used, so a failure past its
 * time no longer hides a picture. The list keeps the order of age, a hash beside it keeps the
 * times, and prune() brings the two back in step.
 */
#include "ServiceAppContext.h"

#include "EventAppContextChanged.h"
#include "Registry.h"
#include "ToolsEventBus.h"
#include "UtilsClock.h"

#include <QSet>

void ServiceAppContext::setContext(AppContext context)
{
    // A new object each time, so a pointer handed out earlier still shows the old context. It is
    // in place before the event goes out.
    m_context = std::make_shared<const AppContext>(std::move(context));
    di<ToolsEventBus>().post(EventAppContextChanged {});
}

void ServiceAppContext::clear()
{
    m_context.reset();
}

QStringList ServiceAppContext::getGreetingPromoImages() const
{
    QStringList images;
    if (!m_context)
        return images;
    prune();
    for (const QString &url : m_context->greetingPromoImages) {
        if (!m_failedImageUrls.contains(url))
            images.append(url);
    }
    return images;
}

QList<Promotion> ServiceAppContext::getPromotions() const
{
    QList<Promotion> promotions;
    if (!m_context || !m_context->order)
        return promotions;
    prune();
    for (const Promotion &promotion : m_context->order->loyalty.promotions) {
        if (!m_failedImageUrls.contains(promotion.imageUrl))
            promotions.append(promotion);
    }
    return promotions;
}

bool ServiceAppContext::addFailedImageUrl(const QString &url)
{
    prune();
    if (m_failedImageUrls.contains(url))
        return false;
    m_failedImageUrls.append(url);
    m_failedAtMicros.insert(url, UtilsClock::steadyMicros());
    // The address just added may be number 201; the oldest then goes.
    prune();
    return true;
}

void ServiceAppContext::prune() const
{
    const qint64 now = UtilsClock::steadyMicros();
    // An address put in the list directly counts as failed now.
    for (const QString &url : std::as_const(m_failedImageUrls)) {
        // Without an entry, value() below would give 0 instead of a real failure time.
        if (!m_failedAtMicros.contains(url))
            m_failedAtMicros.insert(url, now);
    }
    m_failedImageUrls.removeIf([this, now](const QString &url) {
        if (now - m_failedAtMicros.value(url) < kFailedImageForgetMicros)
            return false;
        m_failedAtMicros.remove(url);
        return true;
    });
    while (m_failedImageUrls.size() > kMaxFailedImageUrls)
        m_failedAtMicros.remove(m_failedImageUrls.takeFirst());
    if (m_failedAtMicros.size() > m_failedImageUrls.size()) {
        // Removed from the list directly: forget their times too.
        const QSet<QString> kept(m_failedImageUrls.cbegin(), m_failedImageUrls.cend());
        m_failedAtMicros.removeIf(
            [&kept](const auto &entry) { return !kept.contains(entry.key()); });
    }
}
