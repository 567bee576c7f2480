#pragma once

#include "AppContext.h"
#include "Promotion.h"

#include <QList>
#include <QStringList>
#include <memory>

// The one holder of the current order context and the one place that announces its changes.
// It also remembers which image addresses failed to load this run, so screens stop offering them.
class ServiceAppContext
{
public:
    // Null until the first context arrives and after clear(). The context itself never
    // changes; a screen may keep the pointer while it draws.
    std::shared_ptr<const AppContext> context() const { return m_context; }

    // Replaces the context whole (no comparison with the old one) and posts
    // EventAppContextChanged, on every call.
    void setContext(AppContext context);
    // Drops the context without posting anything.
    void clear();

    // The context's greeting pictures without the failed ones, in their order.
    QStringList getGreetingPromoImages() const;
    // The order's promotions without those whose picture failed, in their order.
    QList<Promotion> getPromotions() const;

    // Only grows for the life of the run; clear() leaves it alone.
    QStringList &failedImageUrls() { return m_failedImageUrls; }
    const QStringList &failedImageUrls() const { return m_failedImageUrls; }
    // Appends the address unless it is there already; true when it was new.
    bool addFailedImageUrl(const QString &url);

private:
    std::shared_ptr<const AppContext> m_context;
    QStringList m_failedImageUrls;
};
