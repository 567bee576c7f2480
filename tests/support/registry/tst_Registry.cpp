/*
 * Pins down when a container keyed by type creates, returns and disposes its objects. Alpha, Beta
 * and Gamma write to a shared journal as they are made or destroyed, and the tests compare that
 * journal with an expected order. Each test starts with a new Registry and an empty journal, and
 * the disposal tests clear the journal once more after their setup so that the creation lines
 * don't count.
 */
#include "Registry.h"
#include "TestMain.h"

#include <QStringList>

namespace {
// Kept at file level so that destructors and capture-free dispose callbacks can reach it; it
// outlives each test's Registry.
QStringList g_journal;

// A common parent for Alpha, there to show that registering a derived type does not answer a
// lookup of its base.
struct Base
{
    virtual ~Base() = default;
};

struct Alpha : Base
{
    Alpha() { g_journal << "make Alpha"; }
    ~Alpha() override { g_journal << "destroy Alpha"; }
    int value = 1;
};

struct Beta
{
    Beta() { g_journal << "make Beta"; }
    ~Beta() { g_journal << "destroy Beta"; }
};

// Has no journal line for its creation, so only its end can appear in an expected list.
struct Gamma
{
    ~Gamma() { g_journal << "destroy Gamma"; }
};

struct Widget
{
    // In the initialiser the name outside the brackets is the member and the one inside is the
    // parameter, so the argument is moved into the member.
    Widget(int size, QString name)
        : size(size)
        , name(std::move(name))
    {
    }
    int size;
    QString name;
};

struct Cyclic
{
};
} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The registry is replaced before the journal is cleared, so anything an earlier registry
        // wrote while being destroyed is wiped too.
        m_registry = std::make_unique<Registry>();
        g_journal.clear();
    }
    // Some makers hold references to locals of the test body, so no lookup may happen after that
    // body has returned.
    void cleanup() { m_registry.reset(); }

    void lazySingletonIsMadeOnFirstLookupAndKept()
    {
        int made = 0;
        m_registry->registerLazySingleton<Alpha>([&made] {
            ++made;
            return std::make_unique<Alpha>();
        });
        // Registering must not run the maker: the type is known but not yet created until the
        // first get().
        QCOMPARE(made, 0);
        QVERIFY(m_registry->isRegistered<Alpha>());
        QVERIFY(!m_registry->isCreated<Alpha>());
        Alpha &first = m_registry->get<Alpha>();
        first.value = 42;
        // The 42 was written through the first reference, so reading it back shows that get()
        // returns the same object and not a copy.
        QCOMPARE(m_registry->get<Alpha>().value, 42);
        QCOMPARE(&m_registry->get<Alpha>(), &first);
        QCOMPARE(made, 1);
    }

    void singletonIsTheGivenInstance()
    {
        auto alpha = std::make_unique<Alpha>();
        // The address is taken before the move empties the pointer, so identity can be checked
        // afterwards.
        Alpha *raw = alpha.get();
        m_registry->registerSingleton<Alpha>(std::move(alpha));
        QCOMPARE(&m_registry->get<Alpha>(), raw);
        // A ready instance counts as created from registration on, with no lookup needed.
        QVERIFY(m_registry->isCreated<Alpha>());
    }

    void lookupIsByExactType()
    {
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); });
        QVERIFY(!m_registry->isRegistered<Base>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->get<Base>());
    }

    void factoryGivesNewObjectsWithParameters()
    {
        // The first template argument is the product, the rest are the parameter types that
        // create() passes to the maker. The caller owns the returned object.
        m_registry->registerFactory<Widget, int, QString>(
            [](int size, QString name) { return std::make_unique<Widget>(size, name); });
        std::unique_ptr<Widget> a = m_registry->create<Widget>(3, QStringLiteral("a"));
        std::unique_ptr<Widget> b = m_registry->create<Widget>(5, QStringLiteral("b"));
        // Both objects are alive here, so different addresses prove that they are two objects.
        QVERIFY(a.get() != b.get());
        QCOMPARE(a->size, 3);
        QCOMPARE(b->name, QStringLiteral("b"));
        // A factory is not a singleton.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->get<Widget>());
    }

    void factoryWithoutParameters()
    {
        m_registry->registerFactory<Beta>([] { return std::make_unique<Beta>(); });
        auto one = m_registry->create<Beta>();
        auto two = m_registry->create<Beta>();
        QVERIFY(one.get() != two.get());
        // Neither object has been destroyed yet, so the journal holds two creations and nothing
        // else.
        QCOMPARE(g_journal, QStringList({ "make Beta", "make Beta" }));
    }

    void resetDisposesNewestFirstWithCallbacks()
    {
        // Registered in one order, created in another: disposal follows creation, newest first.
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); },
                                                 [](Alpha &) { g_journal << "dispose Alpha"; });
        m_registry->registerLazySingleton<Beta>([] { return std::make_unique<Beta>(); },
                                                [](Beta &) { g_journal << "dispose Beta"; });
        // Gamma is registered last but exists from this moment, while Alpha and Beta wait for a
        // lookup. The creation order is therefore Gamma, Beta, Alpha, and reset() runs it
        // backwards. Each callback comes before its object's destructor, so it still receives a
        // live object.
        m_registry->registerSingleton<Gamma>(std::make_unique<Gamma>());
        m_registry->get<Beta>();
        m_registry->get<Alpha>();
        g_journal.clear();
        m_registry->reset();
        QCOMPARE(g_journal,
                 QStringList({ "dispose Alpha", "destroy Alpha", "dispose Beta", "destroy Beta",
                               "destroy Gamma" }));
        // reset() drops the registrations too, not just the instances.
        QVERIFY(!m_registry->isRegistered<Alpha>());
    }

    void disposeAllExceptKeepsWhatTheDisposalsStillWriteTo()
    {
        // Gamma (kept) is oldest; Alpha and Beta go first, newest first, and write to it while
        // they do; reset() then ends Gamma too.
        m_registry->registerSingleton<Gamma>(std::make_unique<Gamma>());
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); },
                                                 [this](Alpha &) {
                                                     // A failed check returns from this callback, not
                                                     // from the test, so the journal line below would
                                                     // then be missing as well.
                                                     QVERIFY(m_registry->isCreated<Gamma>());
                                                     g_journal << "dispose Alpha";
                                                 });
        m_registry->registerLazySingleton<Beta>([] { return std::make_unique<Beta>(); },
                                                [](Beta &) { g_journal << "dispose Beta"; });
        // With Gamma already there, the creation order is Gamma, Alpha, Beta, so Beta has to be
        // disposed first.
        m_registry->get<Alpha>();
        m_registry->get<Beta>();
        g_journal.clear();
        m_registry->disposeAllExcept({ typeid(Gamma) });
        QCOMPARE(g_journal,
                 QStringList({ "dispose Beta", "destroy Beta", "dispose Alpha", "destroy Alpha" }));
        QVERIFY(m_registry->isCreated<Gamma>());
        QVERIFY(!m_registry->isCreated<Alpha>());
        // Gone for good: a late lookup does not bring a disposed service back.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->get<Alpha>());
        // The journal was cleared after the setup, so a count of zero shows that the refused
        // lookup did not run the maker.
        QCOMPARE(g_journal.count(QStringLiteral("make Alpha")), 0);
        g_journal.clear();
        m_registry->reset();
        // Alpha and Beta were finished earlier and must not be disposed a second time.
        QCOMPARE(g_journal, QStringList({ "destroy Gamma" }));
    }

    void lazyNeverLookedUpIsNeverMade()
    {
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); });
        // Reset must not create an object just to dispose of it.
        m_registry->reset();
        QVERIFY(g_journal.isEmpty());
    }

    void reRegisteringDisposesTheOldInstance()
    {
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); });
        m_registry->get<Alpha>();
        m_registry->registerLazySingleton<Alpha>([] {
            auto a = std::make_unique<Alpha>();
            a->value = 7;
            return a;
        });
        // The old instance goes at once on re-registration, and the new maker has not run yet: one
        // creation, one destruction. The next lookup then runs the new maker, which sets 7.
        QCOMPARE(g_journal, QStringList({ "make Alpha", "destroy Alpha" }));
        QCOMPARE(m_registry->get<Alpha>().value, 7);
    }

    void unregisterDisposes()
    {
        m_registry->registerLazySingleton<Alpha>([] { return std::make_unique<Alpha>(); });
        m_registry->get<Alpha>();
        m_registry->unregister<Alpha>();
        QCOMPARE(g_journal.last(), QStringLiteral("destroy Alpha"));
        QVERIFY(!m_registry->isRegistered<Alpha>());
        m_registry->unregister<Alpha>(); // a second time is harmless
    }

    void cyclicLookupFailsInsteadOfRecursing()
    {
        Registry *registry = m_registry.get();
        // The maker asks for its own type while the first get() is still waiting for it. The inner
        // lookup throws, the error passes out through the outer one, and no instance is stored.
        m_registry->registerLazySingleton<Cyclic>([registry] {
            registry->get<Cyclic>();
            return std::make_unique<Cyclic>();
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->get<Cyclic>());
        QVERIFY(!m_registry->isCreated<Cyclic>());
    }

    void failingFactoryCanBeRetried()
    {
        bool fail = true;
        // The flag is captured by reference, so the same registered maker throws on the first
        // lookup and succeeds on the second. The maker's own exception type must reach the caller.
        // The failed attempt must also leave no sign of a creation in progress, or the retry would
        // look like a cyclic lookup.
        m_registry->registerLazySingleton<Alpha>([&fail] {
            if (fail)
                throw std::runtime_error("not yet");
            return std::make_unique<Alpha>();
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_registry->get<Alpha>());
        fail = false;
        QCOMPARE(m_registry->get<Alpha>().value, 1);
    }

    void unknownTypeThrows()
    {
        // The registry is new for each test, so neither type is known here; get() and create()
        // report that with the same exception type.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->get<Alpha>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_registry->create<Widget>(1, QString()));
    }

private:
    std::unique_ptr<Registry> m_registry;
};

GS_TEST_MAIN(TestRegistry)
#include "tst_Registry.moc"
