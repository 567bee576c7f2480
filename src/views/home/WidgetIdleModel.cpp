/*
 * Keeps a list of picture addresses beside a pager that owns the position and the timer. A context
 * event or a pager tick goes to refresh(), which calls rebuild() when the list in the store
 * differs from the one held; a failed picture reaches rebuild() through FailedImageFlow. The
 * pager's requests are passed on to the view as this model's own signals.
 */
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

WidgetIdleModel::WidgetIdleModel(QObject *parent)
    : QObject(parent)
{
    connect(&m_pager, &SlidePager::currentIndexChanged, this,
            &WidgetIdleModel::currentIndexChanged);
    connect(&m_pager, &SlidePager::jumpRequested, this, &WidgetIdleModel::jumpRequested);
    connect(&m_pager, &SlidePager::animateRequested, this, &WidgetIdleModel::animateRequested);
    // Every tick works on the list as it is now.
    connect(&m_pager, &SlidePager::ticking, this, &WidgetIdleModel::refresh);
    // The pager gets its count here, before the timer starts below. Nobody outside can be
    // connected yet, so a picturesGone() emitted now goes unheard and an empty start shows only in
    // count().
    rebuild();
    if (Registry::instance().isRegistered<ToolsEventBus>())
        m_contextSubscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged &) {
                if (!m_pager.isDisposed())
                    refresh();
            });
    startAutoScroll();
}

WidgetIdleModel::~WidgetIdleModel()
{
    // The handler captures this, so the subscription must end before the members go. It is null
    // when no event bus was registered.
    if (m_contextSubscription)
        m_contextSubscription->unsubscribe();
}

void WidgetIdleModel::rebuild()
{
    m_images = Registry::instance().isRegistered<ServiceAppContext>()
        ? di<ServiceAppContext>().getGreetingPromoImages()
        : QStringList();
    m_backgroundColor = PanelLook::color(QStringLiteral("basic_1"));
    // The view hears of the new list before the pager gets the new count, so a page request made
    // by the pager meets pages that already follow this list.
    emit changed();
    m_pager.setCount(count());
    if (m_images.isEmpty())
        emit picturesGone();
}

void WidgetIdleModel::refresh()
{
    const QStringList images = Registry::instance().isRegistered<ServiceAppContext>()
        ? di<ServiceAppContext>().getGreetingPromoImages()
        : QStringList();
    // The comparison covers order as well as content, so the same pictures in another order also
    // lead to a rebuild.
    if (images != m_images)
        rebuild();
}

void WidgetIdleModel::onPageChanged(double page)
{
    m_pager.onPageChanged(page);
}

void WidgetIdleModel::startAutoScroll()
{
    m_pager.startAutoScroll();
}

void WidgetIdleModel::tick()
{
    m_pager.tick();
}

void WidgetIdleModel::onImageBuildFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Builder, url, error, this,
                            !m_pager.isDisposed(), [this] {
                                // The rebuild comes after a delay, and dispose() may have run
                                // since the check above, so the state is read again.
                                if (!m_pager.isDisposed())
                                    rebuild();
                            });
}

void WidgetIdleModel::onImageShowFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Loading, url, error, this,
                            !m_pager.isDisposed(), [this] { rebuild(); });
}

void WidgetIdleModel::dispose()
{
    m_pager.dispose();
}

QVariantMap WidgetIdleModel::onDebugTap() const
{
    return { { QStringLiteral("title"), QStringLiteral("WidgetIdleState") },
             { QStringLiteral("entries"), QVariantList() } };
}
