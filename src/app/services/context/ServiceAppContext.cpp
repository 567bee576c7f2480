#include "ServiceAppContext.h"

#include "EventAppContextChanged.h"
#include "Registry.h"
#include "ToolsEventBus.h"

void ServiceAppContext::setContext(AppContext context)
{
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
    for (const Promotion &promotion : m_context->order->loyalty.promotions) {
        if (!m_failedImageUrls.contains(promotion.imageUrl))
            promotions.append(promotion);
    }
    return promotions;
}

bool ServiceAppContext::addFailedImageUrl(const QString &url)
{
    if (m_failedImageUrls.contains(url))
        return false;
    m_failedImageUrls.append(url);
    return true;
}
