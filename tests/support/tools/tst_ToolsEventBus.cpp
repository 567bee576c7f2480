/*
 * Checks the typed event bus through a journal or counter that the callbacks write to, so each
 * test compares what arrived and in what order. Posting runs the callbacks before post() returns,
 * which is why results are read on the very next line with no event loop. The handles returned by
 * subscribe() are kept in locals for as long as a subscription has to last, and unsubscribe() ends
 * one early. The harder cases change the subscriber list from inside a callback, throw out of one,
 * or let a handle outlive its bus.
 */
#include "TestMain.h"
#include "ToolsEventBus.h"

namespace {
struct EventA
{
    int value = 0;
};
struct EventB
{
};
struct EventDerived : EventA
{
};
} // namespace

class TestToolsEventBus : public QObject
{
    Q_OBJECT

private slots:
    void deliversByExactClassInSubscriptionOrder()
    {
        ToolsEventBus bus;
        QStringList journal;
        auto a1 = bus.subscribe<EventA>(
            [&](const EventA &e) { journal << QStringLiteral("a1:%1").arg(e.value); });
        auto b = bus.subscribe<EventB>([&](const EventB &) { journal << QStringLiteral("b"); });
        auto a2 = bus.subscribe<EventA>(
            [&](const EventA &e) { journal << QStringLiteral("a2:%1").arg(e.value); });
        // The EventB subscription sits between the two EventA ones, so the expected list proves
        // both the filtering by type and the order a1, a2.
        bus.post(EventA { 7 });
        QCOMPARE(journal, QStringList({ "a1:7", "a2:7" }));
        journal.clear();
        // A subclass event reaches only subscribers of the subclass itself.
        bus.post(EventDerived {});
        QVERIFY(journal.isEmpty());
        bus.post(EventB {});
        QCOMPARE(journal, QStringList({ "b" }));
    }

    void eventWithoutSubscriberIsNotKept()
    {
        // A post with no subscriber is dropped: the later subscriber sees neither a replay on
        // subscribing nor the first event along with the second.
        ToolsEventBus bus;
        bus.post(EventA { 1 });
        int received = 0;
        auto s = bus.subscribe<EventA>([&](const EventA &) { ++received; });
        QCOMPARE(received, 0);
        bus.post(EventA { 2 });
        QCOMPARE(received, 1);
    }

    void unsubscribingInsideCallbackSkipsTheRemovedOnly()
    {
        ToolsEventBus bus;
        QStringList journal;
        // Both handles are declared before the subscriptions because the first callback captures
        // them by reference and uses them only when the event is posted, after both have been
        // assigned.
        std::shared_ptr<EventBusSubscriber> first;
        std::shared_ptr<EventBusSubscriber> second;
        first = bus.subscribe<EventA>([&](const EventA &) {
            journal << QStringLiteral("first");
            first->unsubscribe();
            second->unsubscribe();
        });
        second
            = bus.subscribe<EventA>([&](const EventA &) { journal << QStringLiteral("second"); });
        const auto third
            = bus.subscribe<EventA>([&](const EventA &) { journal << QStringLiteral("third"); });
        bus.post(EventA {});
        // The second was removed before its turn (its owner may be gone): not called; the
        // others still are.
        QCOMPARE(journal, QStringList({ "first", "third" }));
        journal.clear();
        bus.post(EventA {});
        QCOMPARE(journal, QStringList({ "third" }));
        third->unsubscribe();
        QCOMPARE(bus.subscriberCount(), 0);
    }

    void subscriberAddedDuringDeliveryGetsTheNextEvent()
    {
        ToolsEventBus bus;
        QStringList journal;
        std::shared_ptr<EventBusSubscriber> late;
        // The guard adds the late subscriber once. Event 1 gives only early:1, although late joins
        // during that delivery; event 2 then gives early:2 and late:2.
        auto s = bus.subscribe<EventA>([&](const EventA &e) {
            journal << QStringLiteral("early:%1").arg(e.value);
            if (!late)
                late = bus.subscribe<EventA>(
                    [&](const EventA &e2) { journal << QStringLiteral("late:%1").arg(e2.value); });
        });
        bus.post(EventA { 1 });
        QCOMPARE(journal, QStringList({ "early:1" }));
        bus.post(EventA { 2 });
        QCOMPARE(journal, QStringList({ "early:1", "early:2", "late:2" }));
    }

    void throwingCallbackStopsDeliveryAndReachesPoster()
    {
        ToolsEventBus bus;
        int after = 0;
        auto s1 = bus.subscribe<EventA>([](const EventA &) { throw std::runtime_error("bad"); });
        auto s2 = bus.subscribe<EventA>([&](const EventA &) { ++after; });
        // The exception passes through post() to the caller, and the subscriber after the throwing
        // one is not reached, so its counter stays 0.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, bus.post(EventA {}));
        QCOMPARE(after, 0);
    }

    void subscriptionOutlivingTheBusUnsubscribesSafely()
    {
        // The registry disposes newest first, so a service may drop its subscription after the
        // bus it came from is gone.
        std::shared_ptr<EventBusSubscriber> subscription;
        {
            auto bus = std::make_unique<ToolsEventBus>();
            subscription = bus->subscribe<EventA>([](const EventA &) {});
        }
        // The bus is already destroyed here. The second call checks that unsubscribing twice does
        // no harm, and a use count of 1 shows that this handle is the sole remaining owner.
        subscription->unsubscribe();
        subscription->unsubscribe();
        QVERIFY(subscription.use_count() == 1);
    }
};

GS_TEST_MAIN(TestToolsEventBus)
#include "tst_ToolsEventBus.moc"
