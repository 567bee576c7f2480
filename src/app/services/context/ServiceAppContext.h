#pragma once

#include "AppContext.h"
#include "Promotion.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>

// The one holder of the current order context and the one place that announces its changes.
// It also remembers which image addresses failed to load lately, so screens stop offering them.
class ServiceAppContext
{
public:
    // The failed list is bounded: the oldest failure goes first, and a failure is forgotten
    // after a while (a picture that failed while the network was down comes back).
    static constexpr qsizetype kMaxFailedImageUrls = 200;
    static constexpr qint64 kFailedImageForgetMicros = 10LL * 60 * 1000 * 1000;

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

    // Oldest first; clear() leaves it alone.
    QStringList &failedImageUrls()
    {
        prune();
        return m_failedImageUrls;
    }
    const QStringList &failedImageUrls() const
    {
        prune();
        return m_failedImageUrls;
    }
    // Appends the address unless it is there already; true when it was new.
    bool addFailedImageUrl(const QString &url);

private:
    // Drops failures past their time and the oldest beyond the bound.
    void prune() const;

    std::shared_ptr<const AppContext> m_context;
    mutable QStringList m_failedImageUrls;
    // When each failed, on the steady clock: forgetting is an interval.
    mutable QHash<QString, qint64> m_failedAtMicros;
};
