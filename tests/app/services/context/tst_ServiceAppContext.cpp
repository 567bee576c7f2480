/*
 * Checks the store that holds the current AppContext and filters failed pictures out of its
 * greeting images and promotions. Each test gets a new store and a subscriber that counts
 * EventAppContextChanged, so m_events shows which calls post. The list of failed addresses is kept
 * apart from the context: it outlives setContext and clear, has an upper bound and forgets entries
 * with time. The tests drive that time through UtilsClock, whose sources are global and therefore
 * put back in cleanup.
 */
#include "EventAppContextChanged.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "UtilsClock.h"

#include <QTest>

namespace {

AppContext context(const char *json)
{
    return AppContext::fromJsonBytes(QByteArray(json));
}

QStringList imageUrls(const QList<Promotion> &promotions)
{
    // Keeps order and repeats, and a promotion without a picture gives "", so the result has one
    // entry per promotion.
    QStringList urls;
    for (const Promotion &p : promotions)
        urls << p.imageUrl;
    return urls;
}

// The repeats are deliberate: one failed address has to remove both "g2" entries, or promotions
// "a" and "c" together. Promotion "d" has no picture and must never be filtered.
const char *withPictures = R"({"greetingPromoImages":["g1","g2","g3","g2"],
    "order":{"loyalty":{"promotions":[{"name":"a","imageUrl":"p1"},{"name":"b","imageUrl":"p2"},
                                      {"name":"c","imageUrl":"p1"},{"name":"d"}]}}})";

} // namespace

class TestServiceAppContext : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmpty();
    void setContextPostsOnEveryCall();
    void listenerSeesTheNewContext();
    void clearPostsNothing();
    void heldContextSurvivesReplacement();
    void promotionsNeedAnOrder_data();
    void promotionsNeedAnOrder();
    void failedImagesAreLeftOut();
    void failedImagesOutliveContextsAndClear();
    void failedListIsBoundedAndForgets();
    void failedPictureForgettingIgnoresWallClockJumps();

private:
    ServiceAppContext *m_store = nullptr;
    int m_events = 0;
    // Must be kept for the length of a test; init creates it and cleanup unsubscribes it.
    std::shared_ptr<EventBusSubscriber> m_subscriber;
};

void TestServiceAppContext::init()
{
    setupSupportDI({});
    Registry::instance().registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    // Owned by the Registry, so the pointer is valid until cleanup resets it.
    m_store = &di<ServiceAppContext>();
    m_events = 0;
    m_subscriber = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged &) { ++m_events; });
}

void TestServiceAppContext::cleanup()
{
    // Unsubscribed while the bus still exists, since the bus goes with the Registry below.
    m_subscriber->unsubscribe();
    m_subscriber.reset();
    Registry::instance().reset();
    // An empty source puts the real clock back. Without this a frozen time would leak into the
    // next test.
    UtilsClock::setSource({});
    UtilsClock::setSteadySource({});
}

void TestServiceAppContext::startsEmpty()
{
    QVERIFY(!m_store->context());
    QVERIFY(m_store->getGreetingPromoImages().isEmpty());
    QVERIFY(m_store->getPromotions().isEmpty());
    QVERIFY(m_store->failedImageUrls().isEmpty());
    QCOMPARE(m_events, 0);
}

void TestServiceAppContext::setContextPostsOnEveryCall()
{
    m_store->setContext(context(R"({"terminalId":"t"})"));
    QCOMPARE(m_events, 1);
    QCOMPARE(m_store->context()->terminalId, QStringLiteral("t"));

    // An equal context is not compared away.
    m_store->setContext(context(R"({"terminalId":"t"})"));
    QCOMPARE(m_events, 2);

    m_store->setContext(context(R"({"terminalId":"u"})"));
    QCOMPARE(m_events, 3);
    QCOMPARE(m_store->context()->terminalId, QStringLiteral("u"));
}

void TestServiceAppContext::listenerSeesTheNewContext()
{
    QStringList seen;
    auto reader = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
        [&](const EventAppContextChanged &) {
            // Reads the store from inside the handler, so the context must be replaced before the
            // event is posted. Delivery has to be immediate too: events handled later would find
            // "second" both times.
            seen << di<ServiceAppContext>().context()->terminalId.value_or(QString());
        });
    m_store->setContext(context(R"({"terminalId":"first"})"));
    m_store->setContext(context(R"({"terminalId":"second"})"));
    reader->unsubscribe();
    QCOMPARE(seen, QStringList({ QStringLiteral("first"), QStringLiteral("second") }));
}

void TestServiceAppContext::clearPostsNothing()
{
    m_store->setContext(context(withPictures));
    QCOMPARE(m_events, 1);
    m_store->clear();
    QCOMPARE(m_events, 1);
    QVERIFY(!m_store->context());
    QVERIFY(m_store->getGreetingPromoImages().isEmpty());
    QVERIFY(m_store->getPromotions().isEmpty());

    // Clearing an empty store must be harmless and just as quiet.
    m_store->clear();
    QCOMPARE(m_events, 1);
}

void TestServiceAppContext::heldContextSurvivesReplacement()
{
    m_store->setContext(context(R"({"terminalId":"old"})"));
    // The shared pointer keeps the old context alive. A holder goes on reading "old" while the
    // store moves to "new" and then to nothing.
    const std::shared_ptr<const AppContext> held = m_store->context();
    m_store->setContext(context(R"({"terminalId":"new"})"));
    m_store->clear();
    QCOMPARE(held->terminalId, QStringLiteral("old"));
}

void TestServiceAppContext::promotionsNeedAnOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("images");

    // The first three rows each stop one level deeper: no order, no loyalty, no promotions. Each
    // gives an empty list and no failure.
    QTest::newRow("no order") << QByteArray(R"({"greetingPromoImages":["g"]})") << QStringList();
    QTest::newRow("order without loyalty") << QByteArray(R"({"order":{}})") << QStringList();
    QTest::newRow("loyalty without promotions")
        << QByteArray(R"({"order":{"loyalty":{"loyaltyEnabled":true}}})") << QStringList();
    QTest::newRow("promotions") << QByteArray(withPictures)
                                << QStringList({ "p1", "p2", "p1", "" });
}

void TestServiceAppContext::promotionsNeedAnOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, images);

    m_store->setContext(AppContext::fromJsonBytes(json));
    QCOMPARE(imageUrls(m_store->getPromotions()), images);
}

void TestServiceAppContext::failedImagesAreLeftOut()
{
    m_store->setContext(context(withPictures));
    // With nothing failed, the list comes back as it was sent, the repeated "g2" included.
    QCOMPARE(m_store->getGreetingPromoImages(), QStringList({ "g1", "g2", "g3", "g2" }));

    // The result tells whether the address was new: true for the first "p1", false for the second,
    // which is not listed again.
    QVERIFY(m_store->addFailedImageUrl(QStringLiteral("g2")));
    QVERIFY(m_store->addFailedImageUrl(QStringLiteral("p1")));
    QVERIFY(!m_store->addFailedImageUrl(QStringLiteral("p1")));
    QCOMPARE(m_store->failedImageUrls(), QStringList({ "g2", "p1" }));

    // Both "g2" entries go, so four images become two.
    QCOMPARE(m_store->getGreetingPromoImages(), QStringList({ "g1", "g3" }));
    const QList<Promotion> promotions = m_store->getPromotions();
    // "p1" removes "a" and "c"; "b" stays, and so does "d", whose empty address matches no
    // failure.
    QCOMPARE(imageUrls(promotions), QStringList({ "p2", "" }));
    QCOMPARE(promotions.at(0).name, QStringLiteral("b"));
    QCOMPARE(promotions.at(1).name, QStringLiteral("d"));

    // The getters hand out copies; the context itself is untouched.
    QCOMPARE(m_store->context()->greetingPromoImages.size(), 4);
    QCOMPARE(m_store->context()->order->loyalty.promotions.size(), 4);
    // Recording a failure posts nothing by itself.
    QCOMPARE(m_events, 1);
}

void TestServiceAppContext::failedImagesOutliveContextsAndClear()
{
    m_store->setContext(context(withPictures));
    // failedImageUrls returns the list itself and not a copy, so this append changes the store.
    m_store->failedImageUrls().append(QStringLiteral("p2"));

    m_store->clear();
    QCOMPARE(m_store->failedImageUrls(), QStringList({ "p2" }));

    m_store->setContext(context(withPictures));
    QCOMPARE(imageUrls(m_store->getPromotions()), QStringList({ "p1", "p1", "" }));
    // False, because an address appended directly counts as recorded just like one added through
    // addFailedImageUrl.
    QVERIFY(!m_store->addFailedImageUrl(QStringLiteral("p2")));
    QCOMPARE(m_store->failedImageUrls().size(), 1);
}

void TestServiceAppContext::failedListIsBoundedAndForgets()
{
    // Shared with the source lambda, which UtilsClock keeps until cleanup, after this function's
    // locals are gone. No steady source is set here, so the ageing below relies on following this
    // clock.
    auto clock = std::make_shared<qint64>(1'000'000'000'000);
    qint64 &now = *clock;
    UtilsClock::setSource([clock] { return *clock; });
    const qsizetype bound = ServiceAppContext::kMaxFailedImageUrls;
    // Five more than fit: u0 to u4 are dropped as the oldest, which leaves exactly the bound with
    // "u5" in front.
    for (qsizetype i = 0; i < bound + 5; ++i)
        QVERIFY(m_store->addFailedImageUrl(QStringLiteral("u%1").arg(i)));
    QCOMPARE(m_store->failedImageUrls().size(), bound);
    QCOMPARE(m_store->failedImageUrls().first(), QStringLiteral("u5"));
    // An address dropped for room may fail (and be recorded) again.
    QVERIFY(m_store->addFailedImageUrl(QStringLiteral("u0")));

    m_store->setContext(context(withPictures));
    QVERIFY(m_store->addFailedImageUrl(QStringLiteral("g1")));
    // One microsecond short of the limit the picture is still left out; the next one completes the
    // age and brings it back.
    now += ServiceAppContext::kFailedImageForgetMicros - 1;
    QVERIFY(!m_store->getGreetingPromoImages().contains(QStringLiteral("g1")));
    now += 1;
    // After a while the picture is offered again.
    QCOMPARE(m_store->getGreetingPromoImages(), QStringList({ "g1", "g2", "g3", "g2" }));
    // All addresses were recorded at the same clock value, so the whole list expires together with
    // "g1".
    QVERIFY(m_store->failedImageUrls().isEmpty());
}

void TestServiceAppContext::failedPictureForgettingIgnoresWallClockJumps()
{
    // Two independent clocks: moving one must not move the other, which is what separates real age
    // from a corrected date.
    auto wall = std::make_shared<qint64>(1'000'000'000'000);
    auto steady = std::make_shared<qint64>(7'000'000);
    UtilsClock::setSource([wall] { return *wall; });
    UtilsClock::setSteadySource([steady] { return *steady; });
    m_store->setContext(context(withPictures));
    QVERIFY(m_store->addFailedImageUrl(QStringLiteral("g1")));
    // Forth by a day: not forgotten yet; back by a day: not held longer.
    *wall += 24LL * 3600 * 1'000'000;
    // The wall clock is a day ahead, far past what one entry waits, yet no steady time has passed.
    QVERIFY(!m_store->getGreetingPromoImages().contains(QStringLiteral("g1")));
    *wall -= 48LL * 3600 * 1'000'000;
    *steady += ServiceAppContext::kFailedImageForgetMicros - 1;
    // The wall clock is now a day behind its start, and the steady age is one microsecond short.
    QVERIFY(!m_store->getGreetingPromoImages().contains(QStringLiteral("g1")));
    *steady += 1;
    QVERIFY(m_store->getGreetingPromoImages().contains(QStringLiteral("g1")));
}

GS_TEST_MAIN(TestServiceAppContext)
#include "tst_ServiceAppContext.moc"
