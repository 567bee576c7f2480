#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class EventBusSubscriber;

// Whether the order on screen is to be marked as not current. Customer displays keep showing
// the last figures when their link is gone, and guests pay by them: while an order or the
// payment dialog is on screen and the broker link has been down (no consumer) for
// `staleAfter`, the order is marked; once the link is back and a context has been applied
// after that (the resync's, as a rule), the mark goes. The interval runs on the steady clock
// (UtilsClock::steadyMicros), so a clock jump neither brings nor delays the mark. Logged when
// it comes and goes, counted in ServiceConnectionHealth (when registered). The home screen
// says what is on screen and shows the mark; the link's events come through the health marks.
class OrderStaleMark : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultStaleAfter = std::chrono::seconds(30);

    explicit OrderStaleMark(QObject *parent = nullptr);
    ~OrderStaleMark() override;

    // The deployment setting "display/staleAfterSeconds": whole seconds from 0 (off) to a day;
    // anything else (empty, not a number, out of range) keeps the 30 s.
    static std::chrono::milliseconds staleAfterFromSetting(const QString &seconds);
    // 0: never marks (and a mark shown goes).
    void setStaleAfter(std::chrono::milliseconds after);
    std::chrono::milliseconds staleAfter() const { return m_staleAfter; }

    // The broker link lost its consumer / has one again.
    void linkDown();
    void linkUp();
    // A context went into the store (the event bus says so too).
    void contextApplied();
    // Whether an order or the payment dialog is on screen now.
    void setOrderShown(bool shown);

    bool isMarked() const { return m_marked; }
    bool isLinkUp() const { return m_linkUp; }
    bool isOrderShown() const { return m_orderShown; }
    // The pending wake-up for the mark (for tests).
    bool isTimerActive() const { return m_timer.isActive(); }

signals:
    void markedChanged(bool marked);

private:
    void evaluate();
    void setMarked(bool marked);

    std::chrono::milliseconds m_staleAfter = kDefaultStaleAfter;
    // No consumer yet at start: the link counts as down from then.
    bool m_linkUp = false;
    qint64 m_downSinceSteady = 0;
    bool m_orderShown = false;
    bool m_marked = false;
    qint64 m_markedAtSteady = 0;
    // Link back, the mark waits for a context applied since.
    bool m_awaitingContext = false;
    QTimer m_timer;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
};
