// The service dialogs in the real root window: pairing by code, the status and disconnecting,
// the PIN dialog with its masked field and throttle, the service menu and the debug button,
// all driven by key events as a physical keyboard would.
#include "AppSettings.h"
#include "AppTranslates.h"
#include "DialogConnectModel.h"
#include "DialogNavigator.h"
#include "DialogSettingsPinModel.h"
#include "FakeHttpServer.h"
#include "FakePayloadsService.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "KitTestEnv.h"
#include "OrderViewModel.h"
#include "PayloadsRestClient.h"
#include "PinAttemptThrottle.h"
#include "SecretStore.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionSequence.h"
#include "ServiceDialogs.h"
#include "ServiceDisplayScale.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"
#include "TestFixtures.h"
#include "TestMain.h"
#include "ToolsNavigator.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

// Waits until the top dialog is `route` and shown; ends the test on failure.
#define WAIT_TOP(route)                                                                            \
    do {                                                                                           \
        waitForTop(route);                                                                         \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {
// The PIN that init() puts in force through useSettings(); a test that needs another one calls
// useSettings() again before it makes a dialog or a model.
const QString kPin = QStringLiteral("4321");
// The one pairing code that init() teaches the fake payload service. It answers with the fixture
// that samplePayload() parses too, so pairing by code and starting out paired give the same
// terminal and restaurant names.
const QString kCode = QStringLiteral("123456");

// The paired state without going through the connection dialog: tests pass it to ServicePayloads
// or straight to the alert builders.
RootPayload samplePayload()
{
    return RootPayload::fromJson(TestFixtures::rootPayload());
}
} // namespace

// init() and cleanup() build and drop the registry, the fake server and the overrides around each
// data row, while the temporary directory lasts as long as the fixture. Window tests call
// loadRoot() themselves, after the PIN, the stored payload and the flags are in place, because the
// home screen acts on them as soon as it loads. Tests of texts, throttle and models skip the
// engine and use the classes directly.
class TestServiceDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the root window and everything QML made in it, so resetting it ends the life of
    // m_window and of any item pointer a test holds.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Borrowed from the engine; null until loadRoot() has run and again after cleanup().
    QQuickWindow *m_window = nullptr;
    // Must outlive m_payloads, which is built on a reference to it.
    std::unique_ptr<FakeHttpServer> m_server;
    // Answers the payload requests that the connection dialog really sends over HTTP; the dialog's
    // connect and subscribe steps are replaced in init() instead.
    std::unique_ptr<FakePayloadsService> m_payloads;
    // What the connection dialog's outside steps saw and answer.
    bool m_connectFails = false;
    // Counted before the outcome is chosen, so a failing connect counts as well.
    int m_connects = 0;
    int m_subscribes = 0;
    // Set to false by tests that open a service dialog themselves; otherwise the home screen,
    // having no payload, would put its own connection dialog on the stack and the expected depths
    // and routes would be off.
    bool m_homeOpensConnect = true;
    // The time UtilsClock reports, in microseconds: adding 29'000'000 moves it 29 seconds on. The
    // source reads this field at each call, so a change takes effect at once.
    qint64 m_now = 0;

    // Writes the settings file anew and registers an AppSettings on it. A test calls it before
    // loadRoot() or before it builds a PIN model, since the number of cells and the way into the
    // service menu depend on the PIN found then.
    void useSettings(const QString &pin)
    {
        // One path for every call, so a later call overwrites the file of an earlier one.
        const QString path = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An empty pin leaves the key with no value, which is how the "empty PIN" rows get past
        // the PIN dialog.
        file.write(QStringLiteral("[terminals]\nfallbackPin=%1\n").arg(pin).toUtf8());
        // Closing writes out what QFile still buffers; an AppSettings made before that could find
        // an empty file.
        file.close();
        Registry::instance().registerSingleton<AppSettings>(std::make_unique<AppSettings>(path));
    }

    // Brings up the whole application window and ends with it exposed and active, so that keys and
    // clicks can follow directly. The steps depend on each other: the navigator can be handed over
    // only once the QML tree exists.
    void loadRoot()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // Lets imports resolve against the resource tree that AppRoot.qml itself is loaded from.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/GuestScreen/Root/AppRoot.qml")));
        // load() returns nothing, and a QML error shows itself as an empty list of root objects.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        // A fixed size gives the dialogs a known area, which the click at (5, 5) on the barrier
        // counts on.
        m_window->resize(1024, 768);
        // The navigator is a QML item while ToolsNavigator is a C++ singleton, so the two have to
        // be joined by hand after each load.
        di<ToolsNavigator>().setNavigator(
            m_window->findChild<QObject *>(QStringLiteral("navigator")));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Qt Quick gives an item active focus only while its window is the active one; without
        // this the focus checks would fail and typed keys would reach no field.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    DialogNavigator &dialogs() { return di<DialogNavigator>(); }

    // Asks the dialog layer afresh at each call, because the item changes with every route shown
    // or closed. The result is null when there is no layer or its property holds no item.
    QQuickItem *topDialog() const
    {
        auto *layer = m_window->findChild<QQuickItem *>(QStringLiteral("dialogLayer"));
        return layer ? layer->property("topDialog").value<QQuickItem *>() : nullptr;
    }

    // Objects under `root` through the visual and the object tree (loaded and repeated items
    // are only in the first); an empty name matches any of the type.
    template<class T = QQuickItem> static QList<T *> findAllIn(QObject *root, const QString &name)
    {
        // Walks breadth first from `root`, which is itself a candidate, so matches nearer to the
        // root come first in the list.
        QList<T *> found;
        QSet<QObject *> seen;
        QList<QObject *> pending { root };
        while (!pending.isEmpty()) {
            QObject *object = pending.takeFirst();
            // An item is often both an object child and a visual child, and would be queued twice.
            // Without the set it would be listed twice, and the check for exactly four PIN cells
            // would fail.
            if (!object || seen.contains(object))
                continue;
            seen.insert(object);
            // A match does not end the walk, and an object of the wrong name or type is still
            // searched below.
            if (name.isEmpty() || object->objectName() == name)
                if (T *typed = qobject_cast<T *>(object))
                    found << typed;
            // The object tree also leads to things that are not items, such as the view models
            // that tests look up by type.
            pending += object->children();
            if (auto *item = qobject_cast<QQuickItem *>(object))
                for (QQuickItem *child : item->childItems())
                    pending << child;
        }
        return found;
    }

    // Searches the whole window, including dialogs that lie under the top one, and gives the match
    // nearest to the content item or null.
    template<class T = QQuickItem> T *find(const QString &name = QString()) const
    {
        const QList<T *> all = findAllIn<T>(m_window->contentItem(), name);
        return all.isEmpty() ? nullptr : all.first();
    }

    // An item of the top dialog by object name.
    template<class T = QQuickItem> T *inTop(const QString &name) const
    {
        // Object names repeat between dialogs: the status dialog and the alert above it both have
        // an "alertMessage". Limiting the search to the top dialog picks the one the user sees.
        QQuickItem *top = topDialog();
        const QList<T *> all = top ? findAllIn<T>(top, name) : QList<T *>();
        return all.isEmpty() ? nullptr : all.first();
    }

    // Returns an empty name when nothing has the focus, so a polling check can go on waiting while
    // the focus moves.
    QString focusedName() const
    {
        QQuickItem *item = m_window->activeFocusItem();
        return item ? item->objectName() : QString();
    }

    // Plain characters, one key at a time.
    void type(const QString &text)
    {
        // toLatin1() gives 0 for a character outside Latin-1, so this suits codes and PINs but not
        // Cyrillic text.
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    // For keys without a printable character, and for shortcuts such as Ctrl+V.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_window, k, modifiers);
    }

    // Waits first for the route and then for its item to fade in, so that the next key or click
    // does not meet a dialog in the middle of its transition. A failed check returns from this
    // helper alone, which is why tests go through WAIT_TOP.
    void waitForTop(const QString &route)
    {
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().currentName(), route, 5000);
        // The item is fetched again at each poll and tested for null first, since the route name
        // may be there before its item.
        QTRY_VERIFY_WITH_TIMEOUT(topDialog() && topDialog()->property("opacity").toDouble() > 0.99,
                                 5000);
    }

    // Empty both for an empty field and when the top dialog has no PIN field, so wait for the PIN
    // route before relying on it.
    QString pinCode() const
    {
        auto *input = inTop(QStringLiteral("code_input"));
        return input ? input->property("text").toString() : QString();
    }

    // Empty both when no error is shown and when the top dialog has no such label.
    QString pinError() const
    {
        auto *label = inTop(QStringLiteral("dialogSettingsPinError"));
        return label ? label->property("text").toString() : QString();
    }

private slots:
    // The registrations are mostly lazy: their factories run at the first use, when the overrides
    // set further down are in place. Since they run after init() has returned, they capture local
    // values by copy.
    void init()
    {
        QVERIFY(m_dir.isValid());
        KitTestEnv::setUp();
        Registry &registry = Registry::instance();
        registry.registerLazySingleton<ServiceAppContext>(
            [] { return std::make_unique<ServiceAppContext>(); });
        registry.registerLazySingleton<ServiceDisplayScale>(
            [] { return std::make_unique<ServiceDisplayScale>(); });
        registry.registerLazySingleton<ServicePayloads>(
            [] { return std::make_unique<ServicePayloads>(); });
        registry.registerLazySingleton<ServiceTerminals>(
            [] { return std::make_unique<ServiceTerminals>(); });
        const QString secrets = m_dir.filePath(QStringLiteral("secrets"));
        // The store is given no backend, only a path inside the fixture's temporary directory.
        registry.registerLazySingleton<SecretStore>([secrets] {
            return std::make_unique<SecretStore>(std::unique_ptr<SecretBackend>(), secrets);
        });
        useSettings(kPin);

        // The server has to be listening before the payload service is built on it and its base
        // URL is taken for the REST client.
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
        m_payloads = std::make_unique<FakePayloadsService>(*m_server);
        m_payloads->addCode(kCode, TestFixtures::rootPayload());
        const QUrl payloadsUrl = m_payloads->baseUrl();
        registry.registerLazySingleton<PayloadsRestClient>(
            [payloadsUrl] { return std::make_unique<PayloadsRestClient>(payloadsUrl); });

        // The fixture object is shared by all tests, so a flag or counter changed by one would
        // carry over to the next.
        m_connectFails = false;
        m_connects = 0;
        m_subscribes = 0;
        m_homeOpensConnect = true;
        // Replaces three steps of the connection dialog and keeps the rest of the defaults.
        // Looking up a code therefore stays a real request to the fake server, while token,
        // connect and subscribe answer without a network.
        DialogConnectModel::setStepsOverride([this] {
            DialogConnectModel::Steps steps = DialogConnectModel::defaultSteps();
            steps.hasToken = [] {
                return true;
            };
            // Reads the flag when it is called, so a test can choose the outcome at any time
            // before it accepts the confirmation.
            steps.connect = [this] {
                ++m_connects;
                // The failure comes inside the future, as from an asynchronous connect, and is not
                // thrown at the caller.
                if (m_connectFails)
                    return RestFuture<bool>::failed(
                        std::make_exception_ptr(std::runtime_error("connect failed")));
                return RestFuture<bool>::completed(true);
            };
            steps.subscribe = [this] {
                ++m_subscribes;
            };
            return steps;
        });
        // The home screen: no network; without a payload it opens the connection dialog
        // only when the test wants it.
        ServiceConnectionSequence::Steps sequenceSteps = ServiceConnectionSequence::defaultSteps();
        // With a token present and both later steps answering as completed, the start-up sequence
        // of the home screen runs through without a connection.
        sequenceSteps.hasToken = [] {
            return true;
        };
        sequenceSteps.connect = [] {
            return RestFuture<bool>::completed(true);
        };
        sequenceSteps.subscribe = [] {
            return RestFuture<bool>::completed(true);
        };
        // The second function disposes of the sequence; the first gets its own copy of the steps.
        registry.registerLazySingleton<ServiceConnectionSequence>(
            [sequenceSteps] { return std::make_unique<ServiceConnectionSequence>(sequenceSteps); },
            [](ServiceConnectionSequence &s) { s.dispose(); });
        // Wraps the default dialogs rather than replacing them, so that the real connection dialog
        // opens when m_homeOpensConnect allows it.
        HomeViewModel::setDialogsOverride([this] {
            HomeViewModel::Dialogs dialogs = HomeViewModel::defaultDialogs();
            // The default action is copied out before the member is overwritten; calling the
            // member from inside the new lambda would call that lambda itself.
            const auto open = dialogs.openConnectDialog;
            dialogs.openConnectDialog = [this, open] {
                if (m_homeOpensConnect)
                    open();
            };
            return dialogs;
        });
        m_now = 1'800'000'000'000'000;
        // Everything timed by UtilsClock now stands still until a test moves m_now.
        UtilsClock::setSource([this] { return m_now; });
    }

    // The engine goes first, because its QML objects use the services, the server and the
    // overrides released after it. The overrides are cleared since several of them capture this
    // fixture, and the registry is torn down last.
    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        // Before the server it refers to.
        m_payloads.reset();
        m_server.reset();
        UtilsClock::setSource({});
        // Set by a single test, as is the upper-case source below; clearing both here also covers
        // a test that ended early on a failed check.
        UtilsClock::setSteadySource({});
        DialogConnectModel::setStepsOverride({});
        HomeViewModel::setDialogsOverride({});
        AppTranslates::setUpperCaseSource({});
        KitTestEnv::tearDown();
    }

    // ---- texts ----

    void placeholdersAreFilledInOrderAndTrimmed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("filled");
        // Each %s takes the next value from the list.
        QTest::newRow("two in order")
            << "Терминал №%s в %s" << QStringList { "1", "Юг" } << "Терминал №1 в Юг";
        // The two places become empty and leave only blanks around the words, which the trimming
        // removes.
        QTest::newRow("missing values are empty, result trimmed")
            << " в ресторане %s %s " << QStringList {} << "в ресторане";
        // The search goes on behind an inserted value: the first place becomes the text "%s" and
        // the second takes "b". Starting over from the beginning would put "b" into the first
        // place.
        QTest::newRow("a value holding %s is not filled again")
            << "%s и %s" << QStringList { "%s", "b" } << "%s и b";
        // Surplus values are dropped without an error.
        QTest::newRow("more values than places") << "код %s" << QStringList { "1", "2" } << "код 1";
    }
    void placeholdersAreFilledInOrderAndTrimmed()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QString, filled);
        QCOMPARE(ServiceDialogs::fillPlaceholders(text, values), filled);
    }

    void textsComeFromTheCatalogueUpperCasedWhereAsked_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::newRow("design asks for upper case") << true;
        QTest::newRow("design keeps the case") << false;
    }
    // Expected texts are built from the catalogue's defaults, so a change of wording there does
    // not break the test; the messages with names filled in are spelled out, because there the
    // filling is what is checked.
    void textsComeFromTheCatalogueUpperCasedWhereAsked()
    {
        QFETCH(bool, upper);
        // Stays in force until cleanup() clears it.
        AppTranslates::setUpperCaseSource([upper] { return upper; });
        const auto cased = [upper](AppTranslates::Value value) {
            const QString text = AppTranslates::defaultText(value);
            return upper ? text.toUpper() : text;
        };
        // The models are built without a window, as their texts need none.
        DialogConnectModel connect;
        QCOMPARE(connect.title(), cased(AppTranslates::dialogConnectTitle));
        QCOMPARE(connect.hint(), cased(AppTranslates::dialogConnectFieldHint));
        QCOMPARE(connect.buttonText(), cased(AppTranslates::dialogConnectButton));
        // Messages and errors keep their case.
        QCOMPARE(connect.message(),
                 AppTranslates::defaultText(AppTranslates::dialogConnectMessage));
        DialogSettingsPinModel pin;
        QCOMPARE(pin.title(), cased(AppTranslates::settingsPinTitle));
        QCOMPARE(pin.buttonText(), cased(AppTranslates::settingsPinAction));

        const QVariantMap status = ServiceDialogs::statusAlert(samplePayload());
        QCOMPARE(status.value("title").toString(), cased(AppTranslates::connectSuccessTitle));
        QCOMPARE(status.value("buttonText").toString(), cased(AppTranslates::connectSuccessAction));
        // U+2028 is a line separator: the name of the restaurant starts a new line within one
        // text.
        QCOMPARE(status.value("message").toString(),
                 QStringLiteral("Терминал №Касса 1\u2028в ресторане Ромашка"));
        const QVariantMap confirm = ServiceDialogs::connectConfirmAlert(QStringLiteral("Юг"));
        QCOMPARE(confirm.value("title").toString(), cased(AppTranslates::connectConfirmTitle));
        QCOMPARE(confirm.value("buttonText").toString(),
                 cased(AppTranslates::connectConfirmAccept));
        QCOMPARE(confirm.value("secondaryButtonText").toString(),
                 cased(AppTranslates::buttonCancel));
        // U+00A0 is a no-break space and keeps the one-letter preposition on the same line as the
        // word after it.
        QCOMPARE(confirm.value("message").toString(),
                 QStringLiteral("Вы хотите подключить терминал в\u00A0ресторане Юг?"));
        const QVariantMap disconnect = ServiceDialogs::disconnectConfirmAlert(QStringLiteral("Юг"));
        QCOMPARE(disconnect.value("title").toString(), cased(AppTranslates::disconnectTitle));
        QCOMPARE(disconnect.value("buttonText").toString(), cased(AppTranslates::disconnectAccept));
        QCOMPARE(disconnect.value("message").toString(),
                 QStringLiteral("Вы хотите отключить терминал в ресторане Юг"));
    }

    // ---- connection dialog ----

    void homeWithoutPayloadPairsByCodeFromTheKeyboard()
    {
        // Nothing is stored yet, and m_homeOpensConnect is true, so loading the window is enough
        // to bring up the dialog.
        loadRoot();
        // The home screen opens it by itself, not cancelable, with the field ready to type.
        WAIT_TOP(ServiceDialogs::kRouteConnect);
        QVERIFY(!topDialog()->property("isCancelable").toBool());
        // This pointer and the button's stay valid through the whole exchange, because the
        // confirmation opens above the connection dialog and does not replace it until the pairing
        // succeeds.
        auto *input = inTop(QStringLiteral("fieldInput"));
        QVERIFY(input);
        QTRY_VERIFY(input->hasActiveFocus());
        auto *button = inTop(QStringLiteral("dialogConnectButton"));
        QVERIFY(button);
        QVERIFY(!button->property("isEnabled").toBool());

        // Enter with an empty field and Escape on a dialog that cannot be dismissed: nothing.
        key(Qt::Key_Return);
        key(Qt::Key_Escape);
        // Leaves time for a request or a closing dialog to happen before checking that neither
        // did.
        QTest::qWait(50);
        QCOMPARE(m_payloads->payloadRequests(), 0);
        QCOMPARE(dialogs().depth(), 1);

        // A code the service does not know: the field's error, until the next keystroke.
        type(QStringLiteral("99999"));
        QVERIFY(button->property("isEnabled").toBool());
        key(Qt::Key_Return);
        auto *error = inTop(QStringLiteral("fieldError"));
        QVERIFY(error);
        QTRY_COMPARE(error->property("text").toString(),
                     AppTranslates::defaultText(AppTranslates::dialogConnectErrorCode));
        QTRY_VERIFY(input->hasActiveFocus());
        // The refusal is shown in the field alone; no alert was opened over the dialog.
        QCOMPARE(dialogs().names(), QStringList { ServiceDialogs::kRouteConnect });
        key(Qt::Key_Backspace);
        QCOMPARE(error->property("text").toString(), QString());
        // Five characters were typed and one Backspace has cleared the error, so four more empty
        // the field and disable the button again.
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Backspace);
        QVERIFY(!button->property("isEnabled").toBool());

        // The right code: the confirmation names the restaurant; Tab and Enter cancel it.
        type(kCode);
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        QVERIFY(inTop(QStringLiteral("alertMessage"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Ромашка")));
        // The confirmation starts on its accepting button, so one Tab reaches the cancelling one.
        key(Qt::Key_Tab);
        QTRY_COMPARE(focusedName(), QStringLiteral("alertSecondaryButton"));
        key(Qt::Key_Return);
        QTRY_COMPARE(dialogs().names(), QStringList { ServiceDialogs::kRouteConnect });
        // Nothing may be kept before the user accepts: neither in memory nor in storage, and no
        // connect is tried.
        QVERIFY(!di<ServicePayloads>().data());
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
        QCOMPARE(m_connects, 0);
        // The focus has to come back by itself, since the next key is sent without a click on the
        // field.
        QTRY_VERIFY(input->hasActiveFocus());

        // Again, and Enter accepts: stored, connected, subscribed, replaced by the status.
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        key(Qt::Key_Return);
        WAIT_TOP(ServiceDialogs::kRouteStatus);
        // The status dialog is on top before the connection dialog has left the stack, hence the
        // wait.
        QTRY_COMPARE(dialogs().depth(), 1);
        QCOMPARE(m_connects, 1);
        QCOMPARE(m_subscribes, 1);
        QVERIFY(di<ServicePayloads>().data());
        QCOMPARE(di<ServicePayloads>().data()->payload.terminalInfo.restaurant.name,
                 QStringLiteral("Ромашка"));
        // The payload has to reach storage as well as memory, otherwise the next start would ask
        // for the code again.
        QVERIFY(di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
        QCOMPARE(inTop(QStringLiteral("alertMessage"))->property("text").toString(),
                 QStringLiteral("Терминал №Касса 1\u2028в ресторане Ромашка"));
    }

    // A blank typed or pasted around the code is not part of it: the service is asked for the
    // code itself and the restaurant is confirmed, not "wrong code".
    void connectionCodeIsTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("leading blank") << QStringLiteral(" ") + kCode;
        QTest::newRow("trailing blanks") << kCode + QStringLiteral("  ");
        QTest::newRow("both") << QStringLiteral(" ") + kCode + QStringLiteral(" ");
    }
    void connectionCodeIsTrimmed()
    {
        QFETCH(QString, typed);
        loadRoot();
        WAIT_TOP(ServiceDialogs::kRouteConnect);
        type(typed);
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        QVERIFY(inTop(QStringLiteral("alertMessage"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Ромашка")));
        // One request for one Enter: the code is trimmed before it is sent, not tried again after
        // a refusal.
        QCOMPARE(m_payloads->payloadRequests(), 1);
        // The slash directly before the code shows that no leading blank was sent, and the end of
        // the path that no trailing one was.
        QVERIFY(m_server->requests().last().path.endsWith(QStringLiteral("/payload/") + kCode));
    }

    // The confirmation is accepted and the connect step then fails, which removes the alert but
    // not the connection dialog, so the user can try again.
    void failedConnectKeepsTheDialogAndThePayload()
    {
        m_connectFails = true;
        loadRoot();
        WAIT_TOP(ServiceDialogs::kRouteConnect);
        type(kCode);
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        key(Qt::Key_Return);
        QTRY_COMPARE(m_connects, 1);
        QTRY_COMPARE(dialogs().names(), QStringList { ServiceDialogs::kRouteConnect });
        // Subscribing follows a successful connect only.
        QCOMPARE(m_subscribes, 0);
        // Stored before connecting: the next start uses it.
        QVERIFY(di<ServicePayloads>().data());
        QTRY_VERIFY(inTop(QStringLiteral("fieldInput"))->hasActiveFocus());
    }

    void otherPayloadFailuresTakeTheDefaultErrorDisplay()
    {
        // The queued reply is served for this path instead of the payload, so a code that is
        // otherwise known gets a server error.
        m_server->enqueue("GET", m_payloads->payloadPath(kCode), FakeReply::text("boom", 500));
        loadRoot();
        WAIT_TOP(ServiceDialogs::kRouteConnect);
        type(kCode);
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        // The request framework's error alert, not the field's error.
        QVERIFY(!inTop(QStringLiteral("alertSecondaryButton")));
        // Looked up in the whole window because the model belongs to the connection dialog, now
        // under the alert.
        auto *model = find<DialogConnectModel>();
        QVERIFY(model);
        QVERIFY(!model->errorCode());
        QVERIFY(!di<ServicePayloads>().data());
    }

    // ---- status and disconnecting ----

    void statusWithoutPayloadShowsEmptyNames()
    {
        // No payload is stored, so the home screen would otherwise open the connection dialog.
        m_homeOpensConnect = false;
        loadRoot();
        ServiceDialogs::instance().showStatus();
        WAIT_TOP(ServiceDialogs::kRouteStatus);
        QVERIFY(topDialog()->property("isCancelable").toBool());
        // Both names are filled in as empty, and the blank before the missing restaurant name is
        // trimmed away.
        QCOMPARE(inTop(QStringLiteral("alertMessage"))->property("text").toString(),
                 QStringLiteral("Терминал №\u2028в ресторане"));
        // Cancelable: Escape dismisses it.
        key(Qt::Key_Escape);
        QTRY_COMPARE(dialogs().depth(), 0);
    }

    void disconnectLeavesAConnectionDialogThatCannotBeDismissed()
    {
        // Stored before loading, so the home screen starts as paired and does not ask for a code.
        di<ServicePayloads>().setData(samplePayload());
        loadRoot();
        // The dialogs need the root window's layer, and hasContext() tells when the navigator has
        // it.
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        ServiceDialogs::instance().showStatus();
        WAIT_TOP(ServiceDialogs::kRouteStatus);
        // Enter presses the status dialog's button, which does not disconnect yet but asks for
        // confirmation.
        key(Qt::Key_Return);
        WAIT_TOP(DialogNavigator::kAlertName);
        QVERIFY(inTop(QStringLiteral("alertMessage"))
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("Ромашка")));
        key(Qt::Key_Return);
        WAIT_TOP(ServiceDialogs::kRouteConnect);
        // The status dialog and the confirmation are both gone; only the new connection dialog is
        // left.
        QTRY_COMPARE(dialogs().depth(), 1);
        // Disconnecting clears the payload in memory and in storage, and the application context
        // with it.
        QVERIFY(!di<ServicePayloads>().data());
        QVERIFY(!di<ToolsStorage>().getStringNullable(ServicePayloads::kKeyPayload));
        QVERIFY(!di<ServiceAppContext>().context());

        QVERIFY(!topDialog()->property("isCancelable").toBool());
        QQuickItem *closeIcon = inTop(QStringLiteral("dialogCloseIcon"));
        QVERIFY(closeIcon);
        QVERIFY(!closeIcon->isVisible());
        key(Qt::Key_Escape);
        // back() answers false because it closed nothing.
        QVERIFY(!dialogs().back());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(5, 5)); // the barrier
        // Long enough for a wrongly started close to take effect, so the check below does not pass
        // too early.
        QTest::qWait(300);
        QCOMPARE(dialogs().names(), QStringList { ServiceDialogs::kRouteConnect });
    }

    // ---- the service menu ----

    void serviceMenuAsksForThePinFirst_data()
    {
        // The payload decides where the menu leads: to the status when paired, to the connection
        // dialog when not. The PIN decides only whether a dialog comes before it.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("payload");
        QTest::addColumn<QString>("opened");
        QTest::newRow("PIN set, no payload") << kPin << false << ServiceDialogs::kRouteConnect;
        QTest::newRow("PIN set, paired") << kPin << true << ServiceDialogs::kRouteStatus;
        QTest::newRow("empty PIN skips the PIN dialog")
            << QString() << false << ServiceDialogs::kRouteConnect;
        // The field takes as many characters as the PIN in force has.
        QTest::newRow("six-digit PIN")
            << QStringLiteral("853210") << false << ServiceDialogs::kRouteConnect;
        QTest::newRow("two-digit PIN")
            << QStringLiteral("42") << true << ServiceDialogs::kRouteStatus;
        QTest::newRow("PIN with letters")
            << QStringLiteral("ab12c") << true << ServiceDialogs::kRouteStatus;
    }
    void serviceMenuAsksForThePinFirst()
    {
        QFETCH(QString, pin);
        QFETCH(bool, payload);
        QFETCH(QString, opened);
        // Puts the row's PIN in place of the one from init(), before the window is loaded.
        useSettings(pin);
        if (payload)
            di<ServicePayloads>().setData(samplePayload());
        m_homeOpensConnect = false;
        loadRoot();
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        // Attached before the menu is opened, since the first route may be announced during that
        // call.
        QSignalSpy shown(&ServiceDialogs::instance(), &ServiceDialogs::shown);
        ServiceDialogs::instance().openServiceMenu();
        if (!pin.isEmpty()) {
            WAIT_TOP(ServiceDialogs::kRoutePin);
            QTRY_COMPARE(focusedName(), QStringLiteral("code_input"));
            type(pin);
            key(Qt::Key_Return);
        }
        WAIT_TOP(opened);
        // The PIN dialog does not stay under the dialog it led to.
        QTRY_COMPARE(dialogs().depth(), 1);
        // Opened from the menu, even the connection dialog can be dismissed, unlike the one the
        // home screen opens on its own.
        QVERIFY(topDialog()->property("isCancelable").toBool());
        // The routes in order of appearance; comparing the count as well rules out a dialog that
        // flashed by unexpectedly.
        const QStringList expected = pin.isEmpty()
            ? QStringList { opened }
            : QStringList { ServiceDialogs::kRoutePin, opened };
        QCOMPARE(shown.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(shown.at(i).at(0).toString(), expected.at(i));
    }

    // ---- the PIN dialog ----

    void pinFieldTakesOnlyFourDigits_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fifth digit cannot be typed") << "12345"
                                                     << "1234";
        QTest::newRow("letters are refused") << "1a2b"
                                             << "12";
        // In these rows \b stands for the Backspace key; the other characters are typed as they
        // are.
        QTest::newRow("backspace deletes the last digit") << "1234\b"
                                                          << "123";
    }
    void pinFieldTakesOnlyFourDigits()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        m_homeOpensConnect = false;
        loadRoot();
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        // An empty callback will do, as no PIN is submitted here.
        ServiceDialogs::instance().showSettingsPin({});
        WAIT_TOP(ServiceDialogs::kRoutePin);
        for (QChar c : keys) {
            if (c == QLatin1Char('\b'))
                key(Qt::Key_Backspace);
            else
                type(QString(c));
        }
        QCOMPARE(pinCode(), shown);
        // The cells show the digits typed, the underlines where typing stands.
        QList<QQuickItem *> digits
            = findAllIn<QQuickItem>(topDialog(), QStringLiteral("dialogSettingsPinDigit"));
        QList<QQuickItem *> lines
            = findAllIn<QQuickItem>(topDialog(), QStringLiteral("dialogSettingsPinLine"));
        // In the order they stand.
        const auto byX = [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        };
        // The lists come in the order of the tree walk, not of the screen, so they are sorted by
        // scene position before being compared cell by cell.
        std::sort(digits.begin(), digits.end(), byX);
        std::sort(lines.begin(), lines.end(), byX);
        // As many cells as kPin has characters.
        QCOMPARE(digits.size(), 4);
        QCOMPARE(lines.size(), 4);
        // With "12" shown, cells 0 and 1 hold the digits and cells 2 and 3 are empty, while each
        // underline takes the colour the model gives for its index and a length of 2.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(digits.at(i)->property("text").toString(),
                     i < shown.size() ? QString(shown.at(i)) : QString());
            QCOMPARE(lines.at(i)->property("color").value<QColor>(),
                     DialogSettingsPinModel::lineColorFor(i, int(shown.size())));
        }
    }

    void pastingKeepsOnlyTheDigits()
    {
        m_homeOpensConnect = false;
        loadRoot();
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        ServiceDialogs::instance().showSettingsPin({});
        WAIT_TOP(ServiceDialogs::kRoutePin);
        // The clipboard belongs to the whole process, so it is filled just before it is used.
        QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(pinCode(), QStringLiteral("123"));
        // The cursor stands behind the third digit that was kept, not at position 4 where the
        // pasted text would have ended.
        QCOMPARE(inTop(QStringLiteral("code_input"))->property("cursorPosition").toInt(), 3);
    }

    void wrongPinsAreRefusedUntilTheNextEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("three digits, a prefix of the PIN") << "432";
        QTest::newRow("four wrong digits") << "1111";
        QTest::newRow("nothing typed") << "";
    }
    void wrongPinsAreRefusedUntilTheNextEdit()
    {
        QFETCH(QString, typed);
        m_homeOpensConnect = false;
        loadRoot();
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        // Empty means the callback has not run, which differs from having run with false.
        std::optional<bool> result;
        ServiceDialogs::instance().showSettingsPin([&](bool accepted) { result = accepted; });
        WAIT_TOP(ServiceDialogs::kRoutePin);
        type(typed);
        key(Qt::Key_Return);
        QCOMPARE(pinError(), AppTranslates::defaultText(AppTranslates::settingsPinErrorCode));
        QCOMPARE(pinCode(), typed); // the typed code stays
        // A refused PIN is no result: the dialog stays open and its caller hears nothing yet.
        QVERIFY(!result);
        // The label goes with the next edit; the keyboard stays in the field.
        key(Qt::Key_Backspace);
        if (typed.isEmpty()) // nothing to delete: no edit, the label stays
            QCOMPARE(pinError(), AppTranslates::defaultText(AppTranslates::settingsPinErrorCode));
        else
            QCOMPARE(pinError(), QString());
        QCOMPARE(focusedName(), QStringLiteral("code_input"));
        // Escape dismisses it without a result.
        key(Qt::Key_Escape);
        QTRY_VERIFY(result.has_value());
        // Dismissing reports false, so the caller can tell it from an accepted PIN.
        QVERIFY(!*result);
        // No wrong PIN reaches the log with its digits.
        const QStringList wrong
            = KitTestEnv::logMessages().filter(QStringLiteral("Неверный пинкод"));
        // One submit, one log entry.
        QCOMPARE(wrong.size(), 1);
        // Every string contains the empty one, so the row with nothing typed has to be left out.
        if (!typed.isEmpty())
            QVERIFY2(!wrong.first().contains(typed), qPrintable(wrong.first()));
    }

    void returningToTheAppRefocusesTheField_data()
    {
        // States: H hidden, S suspended, I inactive, A active; per state 1 when the field takes
        // the keyboard again.
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("refocus");
        QTest::newRow("back from hidden") << "HA"
                                          << "01";
        QTest::newRow("back from suspended via hidden") << "SHA"
                                                        << "001";
        QTest::newRow("straight from inactive: nothing") << "IA"
                                                         << "00";
        // In these rows the field is refocused only when active comes directly after hidden. Here
        // inactive comes in between, and the second active changes nothing.
        QTest::newRow("inactive is not remembered on the way back") << "HIAA"
                                                                    << "0000";
        QTest::newRow("hidden, inactive, hidden, active") << "HIHA"
                                                          << "0001";
    }
    // Feeds the states straight to the model, one digit of the result for each, so no real window
    // has to be hidden.
    void returningToTheAppRefocusesTheField()
    {
        QFETCH(QString, states);
        QFETCH(QString, refocus);
        DialogSettingsPinModel model;
        const QHash<QChar, Qt::ApplicationState> byLetter {
            { QLatin1Char('H'), Qt::ApplicationHidden },
            { QLatin1Char('S'), Qt::ApplicationSuspended },
            { QLatin1Char('I'), Qt::ApplicationInactive },
            { QLatin1Char('A'), Qt::ApplicationActive },
        };
        QString seen;
        // A letter missing from the table would read as the default value of the enum, so a new
        // row needs its letters listed above.
        for (QChar c : states)
            seen += model.applicationStateChanged(byLetter.value(c)) ? QLatin1Char('1')
                                                                     : QLatin1Char('0');
        QCOMPARE(seen, refocus);
    }

    // Runs through one long streak of failures, moving m_now by hand. Each step builds on the
    // count left by the one before, so the order matters.
    void pinGuessingIsThrottled()
    {
        DialogSettingsPinModel model;
        // Empties the field first, as a user would, so that every attempt starts with an edit and
        // no old refusal is on display.
        const auto attempt = [&model](const QString &code) {
            model.edit(QString(), 0);
            model.edit(code, int(code.size()));
            return model.submit();
        };
        const QString wait = AppTranslates::defaultText(AppTranslates::settingsPinWait);
        // kFreeFailures is the count that locks: the loop makes four failures without a lock, and
        // the attempt after it is the fifth.
        for (int i = 1; i < PinAttemptThrottle::kFreeFailures; ++i) {
            QVERIFY(!attempt(QStringLiteral("1111")));
            QVERIFY(!model.locked());
        }
        // The fifth wrong PIN in a row: 30 s of refusal, shown on the dialog.
        QVERIFY(!attempt(QStringLiteral("1111")));
        QVERIFY(model.locked());
        QCOMPARE(model.errorText(), QString(wait).replace("%s", "0:30"));
        // Even the right PIN is refused meanwhile, and does not count.
        QSignalSpy accepted(&model, &DialogSettingsPinModel::accepted);
        // 29 of the 30 seconds have passed, so one is left on the display.
        m_now += 29'000'000;
        QVERIFY(!attempt(kPin));
        QCOMPARE(model.errorText(), QString(wait).replace("%s", "0:01"));
        QCOMPARE(accepted.count(), 0);
        // Still five: an attempt made while locked is not counted, or trying during the wait would
        // lengthen the next one.
        QCOMPARE(di<PinAttemptThrottle>().failures(), 5);
        m_now += 1'000'000;
        // The lock has run out by now, and refresh() makes the model take note of it.
        model.refresh();
        QVERIFY(!model.locked());
        // A further wrong PIN doubles the wait.
        QVERIFY(!attempt(QStringLiteral("2222")));
        QCOMPARE(model.errorText(), QString(wait).replace("%s", "1:00"));
        m_now += 60'000'000;
        // A new dialog keeps the count: closing it does not reset guessing.
        DialogSettingsPinModel reopened;
        // The wait is over, so the new dialog accepts input, yet it shares the count through the
        // registry's PinAttemptThrottle.
        QVERIFY(!reopened.locked());
        reopened.edit(QStringLiteral("3333"), 4);
        // The seventh failure, counted across both dialogs: 120 seconds.
        QVERIFY(!reopened.submit());
        QCOMPARE(reopened.errorText(), QString(wait).replace("%s", "2:00"));
        m_now += 120'000'000;
        // The right PIN ends the streak: the next wrong one locks nothing.
        QVERIFY(attempt(kPin));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(di<PinAttemptThrottle>().failures(), 0);
        // The first failure of a new streak, so the plain error is shown and not a waiting time.
        QVERIFY(!attempt(QStringLiteral("1111")));
        QVERIFY(!model.locked());
        QCOMPARE(model.errorText(),
                 AppTranslates::defaultText(AppTranslates::settingsPinErrorCode));
    }

    void pinFieldFollowsThePinInForce_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Each PIN other than kPin has a length of its own: the settings file is rewritten
        // within one second, and a file of the same size and time may be read from cache.
        QTest::newRow("four digits") << "4321" << 4 << "432187"
                                     << "4321";
        QTest::newRow("six digits") << "853210" << 6 << "85321099"
                                    << "853210";
        QTest::newRow("two digits") << "42" << 2 << "421"
                                    << "42";
        QTest::newRow("digits only for a digit PIN") << "4321" << 4 << "4a3b"
                                                     << "43";
        QTest::newRow("letters for a PIN that has them") << "ab12c" << 5 << "ab12c"
                                                         << "ab12c";
        QTest::newRow("bounded") << QString(40, QLatin1Char('7'))
                                 << DialogSettingsPinModel::kMaxCells
                                 << QString(40, QLatin1Char('7'))
                                 << QString(DialogSettingsPinModel::kMaxCells, QLatin1Char('7'));
    }
    // Needs no window: the model takes its number of cells and the kind of characters it accepts
    // from the PIN in force when it is built.
    void pinFieldFollowsThePinInForce()
    {
        QFETCH(QString, pin);
        QFETCH(int, cells);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        useSettings(pin);
        DialogSettingsPinModel model;
        QCOMPARE(model.cellCount(), cells);
        QCOMPARE(model.cells().size(), cells);
        // Cells of 30 with gaps of 10 between them: four cells take 4 * 30 + 3 * 10 = 150, six
        // take 230.
        QCOMPARE(model.columnWidth(), cells * 30.0 + (cells - 1) * 10.0);
        // The dialog may not become narrower than its row of cells with a margin on both sides.
        QVERIFY(model.minWidth() >= model.columnWidth() + 2 * model.margin());
        // edit() returns the text the field should hold afterwards, so "4a3b" comes back as "43".
        QCOMPARE(model.edit(typed, int(typed.size())).value(QStringLiteral("text")).toString(),
                 kept);
        // Accepted only if what was kept is the whole PIN; "43" is refused.
        QCOMPARE(model.submit(), kept == pin);
    }

    void lockGrowsByDoublingUpToFifteenMinutes_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("4") << 4 << qint64(0);
        QTest::newRow("5") << 5 << qint64(30);
        QTest::newRow("6") << 6 << qint64(60);
        QTest::newRow("7") << 7 << qint64(120);
        // The wait is 30 seconds at the fifth failure and doubles with each further one: the ninth
        // gives 30 * 16 = 480.
        QTest::newRow("9") << 9 << qint64(480);
        // Doubling again would give 960, which is above the limit of 900.
        QTest::newRow("10 (capped)") << 10 << qint64(900);
        // A long streak stays at the limit, however often the doubling would have been applied.
        QTest::newRow("50") << 50 << qint64(900);
    }
    void lockGrowsByDoublingUpToFifteenMinutes()
    {
        QFETCH(int, failures);
        QFETCH(qint64, seconds);
        QCOMPARE(PinAttemptThrottle::lockSecondsFor(failures), seconds);
        // A throttle of its own, so the count starts at zero whatever the registry's one holds.
        PinAttemptThrottle throttle;
        qint64 last = 0;
        // The clock stands still in this loop, so the later failures are registered while a lock
        // is running; they still count and lengthen it.
        for (int i = 0; i < failures; ++i)
            last = throttle.registerFailure();
        QCOMPARE(last, seconds);
        QCOMPARE(throttle.secondsLeft(), seconds);
        // The lock ends at exactly the last second, not one after. With four failures nothing is
        // added, and the throttle was not locked to begin with.
        m_now += seconds * 1'000'000;
        QVERIFY(!throttle.isLocked());
    }

    // The lock runs on the steady clock: setting the wall clock forth or back neither lifts
    // nor stretches it.
    void pinLockIgnoresWallClockJumps_data()
    {
        QTest::addColumn<qint64>("jumpMicros");
        QTest::newRow("+2 h") << qint64(2) * 3600 * 1'000'000;
        QTest::newRow("-2 h") << qint64(-2) * 3600 * 1'000'000;
    }
    void pinLockIgnoresWallClockJumps()
    {
        QFETCH(qint64, jumpMicros);
        // Shared with the clock source, which stays installed until cleanup(), when the locals of
        // this test are already gone.
        auto steadyNow = std::make_shared<qint64>(5'000'000'000);
        qint64 &steady = *steadyNow;
        // Separates the two clocks. Without a steady source of its own the lock follows m_now,
        // which the other throttle tests use to let it expire.
        UtilsClock::setSteadySource([steadyNow] { return *steadyNow; });
        PinAttemptThrottle throttle;
        for (int i = 0; i < PinAttemptThrottle::kFreeFailures; ++i)
            throttle.registerFailure();
        QCOMPARE(throttle.secondsLeft(), qint64(30));
        // Moves the wall clock alone; the 30 seconds must be left as they were.
        m_now += jumpMicros;
        QCOMPARE(throttle.secondsLeft(), qint64(30));
        // Moves the steady clock alone, and now the lock does run down: one second left, then
        // none.
        steady += 29'000'000;
        QCOMPARE(throttle.secondsLeft(), qint64(1));
        steady += 1'000'000;
        QVERIFY(!throttle.isLocked());
    }

    // ---- the debug button ----

    void debugButtonAsksForThePin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("PIN set") << kPin;
        QTest::newRow("empty PIN") << QString();
    }
    // Goes from the home screen to the order view and taps its debug button there. Without a PIN
    // the debug screen opens directly, with one the PIN dialog has to be passed first.
    void debugButtonAsksForThePin()
    {
        QFETCH(QString, pin);
        useSettings(pin);
        m_homeOpensConnect = false;
        loadRoot();
        QTRY_VERIFY(di<DialogNavigator>().hasContext());
        auto *home = find<HomeViewModel>();
        QVERIFY(home);
        home->onDoubleTap();
        QQuickItem *debugButton = nullptr;
        // The assignment sits inside the polled expression, so the button is looked up again until
        // the order view has made it and shows it.
        QTRY_VERIFY((debugButton = find(QStringLiteral("orderDebugButton")))
                    && debugButton->isVisible());
        auto *order = find<OrderViewModel>();
        QVERIFY(order);
        // Attached before the tap, because without a PIN the request may come during the click
        // itself.
        QSignalSpy debugScreen(order, &OrderViewModel::debugScreenRequested);
        QTest::mouseClick(
            m_window, Qt::LeftButton, {},
            debugButton->mapToScene(QPointF(debugButton->width() / 2, debugButton->height() / 2))
                .toPoint());
        // The debug screen itself comes up, on the page stack made for it now.
        const auto debugScreenShown = [this] {
            // Depth 2 is the home screen with the debug page above it.
            QTRY_COMPARE(di<ToolsNavigator>().depth(), 2);
            QCOMPARE(di<ToolsNavigator>().navigator()->property("currentName").toString(),
                     QStringLiteral("ScreenDebug"));
            QQuickItem *stack = find(QStringLiteral("pageStackView"));
            QVERIFY(stack);
            auto *page = stack->property("currentItem").value<QQuickItem *>();
            QVERIFY(page);
            QCOMPARE(page->objectName(), QStringLiteral("screenDebug"));
            // Being the current page is not enough: it also has to finish its transition and be
            // visible.
            QTRY_VERIFY(page->isVisible() && page->opacity() > 0.99);
        };
        if (pin.isEmpty()) {
            QTRY_COMPARE(debugScreen.count(), 1);
            // No PIN dialog was left on the stack.
            QCOMPARE(dialogs().depth(), 0);
            debugScreenShown();
            return;
        }
        WAIT_TOP(ServiceDialogs::kRoutePin);
        QCOMPARE(debugScreen.count(), 0);
        // Asking for the PIN does not yet create the page stack; it comes with the first page
        // pushed.
        QVERIFY(!find(QStringLiteral("pageStackView")));
        // A wrong PIN keeps it shut, the right one opens it.
        type(QStringLiteral("0000"));
        key(Qt::Key_Return);
        QCOMPARE(debugScreen.count(), 0);
        // The refused code stays in the four-cell field, so it has to be deleted before the right
        // one can be typed.
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Backspace);
        type(pin);
        key(Qt::Key_Return);
        QTRY_COMPARE(debugScreen.count(), 1);
        QTRY_COMPARE(dialogs().depth(), 0);
        debugScreenShown();
    }

    // The order model keeps in mind which button asked for the PIN; this checks that a dismissal
    // clears it. No window is needed, as the model only announces the dialogs it wants.
    void dismissedPinOpensNothing()
    {
        OrderViewModel order;
        QSignalSpy dialogsAsked(&order, &OrderViewModel::dialogRequested);
        QSignalSpy debugScreen(&order, &OrderViewModel::debugScreenRequested);
        order.onTapDebug();
        QCOMPARE(dialogsAsked.count(), 1);
        QCOMPARE(dialogsAsked.at(0).at(0).toString(), QStringLiteral("pin"));
        // A dismissed dialog arrives as the text "undefined", and the empty answer means that no
        // dialog follows.
        QCOMPARE(order.onPinResult(QStringLiteral("undefined")), QString());
        QCOMPARE(debugScreen.count(), 0);
        // The next PIN is the settings button's again.
        order.onTapSettings();
        // Had the debug request survived the dismissal, this accepted PIN would open the debug
        // screen. Instead it leads to the settings button's target, the connection dialog, as no
        // payload is stored.
        QCOMPARE(order.onPinResult(QStringLiteral("true")), QStringLiteral("connect"));
        QCOMPARE(debugScreen.count(), 0);
    }
};

GS_TEST_MAIN(TestServiceDialogs)
#include "tst_ServiceDialogs.moc"
