#include "WidgetIdleModel.h"

#include "EventAppContextChanged.h"
#include "EventBusSubscriber.h"
#include "FailedImageFlow.h"
#include "Log.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ToolsEventBus.h"

#include <QPointer>
#include <cmath>

WidgetIdleModel::WidgetIdleModel(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &WidgetIdleModel::tick);
    rebuild();
    if (Registry::instance().isRegistered<ToolsEventBus>())
        m_contextSubscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged &) {
                if (!m_disposed)
                    refresh();
            });
    startAutoScroll();
}

WidgetIdleModel::~WidgetIdleModel()
{
    m_timer.stop();
    if (m_contextSubscription)
        m_contextSubscription->unsubscribe();
}

int WidgetIdleModel::indexForPage(double page, int count)
{
    if (count <= 0 || !std::isfinite(page))
        return 0;
    const double whole = std::floor(page);
    const long long i = static_cast<long long>(whole) + (page - whole > 0.5 ? 1 : 0);
    const long long index = i % count;
    return int(index < 0 ? index + count : index);
}

void WidgetIdleModel::rebuild()
{
    m_images = Registry::instance().isRegistered<ServiceAppContext>()
        ? di<ServiceAppContext>().getGreetingPromoImages()
        : QStringList();
    m_backgroundColor = PanelLook::color(QStringLiteral("basic_1"));
    emit changed();
    updateCurrentIndex();
    if (m_images.isEmpty())
        emit picturesGone();
}

void WidgetIdleModel::refresh()
{
    const QStringList images = Registry::instance().isRegistered<ServiceAppContext>()
        ? di<ServiceAppContext>().getGreetingPromoImages()
        : QStringList();
    if (images != m_images)
        rebuild();
}

void WidgetIdleModel::updateCurrentIndex()
{
    const int index = indexForPage(m_page, count());
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void WidgetIdleModel::onPageChanged(double page)
{
    if (!std::isfinite(page))
        return;
    m_page = page;
    updateCurrentIndex();
    // A new page (the rounded position changed) keeps its picture a full interval.
    const int whole = int(std::floor(page) + (page - std::floor(page) > 0.5 ? 1 : 0));
    if (whole != m_wholePage) {
        m_wholePage = whole;
        startAutoScroll();
    }
}

void WidgetIdleModel::startAutoScroll()
{
    if (m_disposed)
        return;
    m_timer.start();
}

void WidgetIdleModel::tick()
{
    if (m_disposed)
        return;
    refresh();
    const int n = count();
    if (n == 0)
        return;
    int p = int(std::floor(m_page));
    if (p > n) {
        p %= n;
        m_page = p;
        emit jumpRequested(p);
    }
    emit animateRequested(p + 1, kSlideDurationMs);
}

void WidgetIdleModel::onImageBuildFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Builder, url, error, this, !m_disposed,
                            [this] {
                                if (!m_disposed)
                                    rebuild();
                            });
}

void WidgetIdleModel::onImageShowFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Loading, url, error, this, !m_disposed,
                            [this] { rebuild(); });
}

void WidgetIdleModel::dispose()
{
    m_disposed = true;
    m_timer.stop();
}

QVariantMap WidgetIdleModel::onDebugTap() const
{
    return { { QStringLiteral("title"), QStringLiteral("WidgetIdleState") },
             { QStringLiteral("entries"), QVariantList() } };
}
