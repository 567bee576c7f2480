/*
 * Decides whether the order on screen is marked as out of date. Link, context and screen events
 * only change the inputs; evaluate() derives the mark from them, and setMarked() is the one place
 * that changes it, logs it and signals it. While the link is down and the wait is not over, the
 * timer calls evaluate() again when it ends.
 */
#include "OrderStaleMark.h"

#include "EventAppContextChanged.h"
#include "Log.h"
#include "Registry.h"
#include "ServiceConnectionHealth.h"
#include "ToolsEventBus.h"
#include "UtilsClock.h"

#include <algorithm>

namespace {
constexpr qint64 kStaleMicrosPerMs = 1000;

QString staleMsText(qint64 micros)
{
    // A negative span reads as 0 and part milliseconds are dropped: 1999 gives "1".
    return QString::number(std::max<qint64>(0, micros) / kStaleMicrosPerMs);
}
} // namespace

OrderStaleMark::OrderStaleMark(QObject *parent)
    : QObject(parent)
    , m_downSinceSteady(UtilsClock::steadyMicros())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OrderStaleMark::evaluate);
    if (Registry::instance().isRegistered<ToolsEventBus>())
        m_contextSubscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged &) { contextApplied(); });
}

OrderStaleMark::~OrderStaleMark()
{
    // The handler captures this, so the subscription must end before the object does.
    if (m_contextSubscription)
        m_contextSubscription->unsubscribe();
}

std::chrono::milliseconds OrderStaleMark::staleAfterFromSetting(const QString &seconds)
{
    bool ok = false;
    const qint64 value = seconds.trimmed().toLongLong(&ok);
    constexpr qint64 kDay = 24 * 60 * 60;
    if (!ok || value < 0 || value > kDay)
        return kDefaultStaleAfter;
    return std::chrono::seconds(value);
}

void OrderStaleMark::setStaleAfter(std::chrono::milliseconds after)
{
    // A negative value becomes 0, which turns marking off.
    m_staleAfter = std::max(after, std::chrono::milliseconds(0));
    evaluate();
}

void OrderStaleMark::linkDown()
{
    // A repeated report must not restart the wait: it runs from the first loss.
    if (!m_linkUp)
        return;
    m_linkUp = false;
    m_awaitingContext = false;
    m_downSinceSteady = UtilsClock::steadyMicros();
    evaluate();
}

void OrderStaleMark::linkUp()
{
    if (m_linkUp)
        return;
    m_linkUp = true;
    // Only a mark already shown waits for a context; a drop too short to bring the mark needs
    // none.
    m_awaitingContext = m_marked;
    evaluate();
}

void OrderStaleMark::contextApplied()
{
    // A context fetched while the link is still down (a keep-alive) does not bring the
    // updates back: the mark stays.
    if (!m_linkUp)
        return;
    m_awaitingContext = false;
    evaluate();
}

void OrderStaleMark::setOrderShown(bool shown)
{
    if (shown == m_orderShown)
        return;
    m_orderShown = shown;
    evaluate();
}

void OrderStaleMark::evaluate()
{
    // Each pass drops the pending wake-up; only the waiting path at the end starts it again.
    m_timer.stop();
    if (m_staleAfter.count() == 0 || !m_orderShown) {
        setMarked(false);
        return;
    }
    if (m_linkUp) {
        if (!m_awaitingContext)
            setMarked(false);
        return;
    }
    const qint64 downMicros = UtilsClock::steadyMicros() - m_downSinceSteady;
    // With 30 s set and 29,999,500 µs down, 500 µs remain and the timer gets 1 ms; rounded down it
    // would fire before the wait is over.
    const qint64 afterMicros = qint64(m_staleAfter.count()) * kStaleMicrosPerMs;
    if (downMicros >= afterMicros) {
        setMarked(true);
        return;
    }
    // Wakes when the wait is over (rounded up to the next millisecond).
    m_timer.start(int((afterMicros - downMicros + kStaleMicrosPerMs - 1) / kStaleMicrosPerMs));
}

void OrderStaleMark::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    const qint64 now = UtilsClock::steadyMicros();
    const bool health = Registry::instance().isRegistered<ServiceConnectionHealth>();
    if (marked) {
        m_markedAtSteady = now;
        logI(QStringLiteral("Заказ отмечен как неактуальный: нет связи с терминалом downMs[")
             + staleMsText(now - m_downSinceSteady) + QLatin1Char(']'));
        if (health)
            di<ServiceConnectionHealth>().markOrderStaleShown();
    } else {
        logI(QStringLiteral("Отметка неактуального заказа снята markedMs[")
             + staleMsText(now - m_markedAtSteady) + QLatin1Char(']'));
        if (health)
            di<ServiceConnectionHealth>().markOrderStaleCleared();
    }
    // Emitted last, so a listener already sees the new state in isMarked().
    emit markedChanged(marked);
}
