/*
 * Checks how a payload given as the first launch argument is parsed and put in place of the stored
 * one. The parse rows go straight to tryParsePayloadData and look at its result and log lines. The
 * other tests store a payload, pass arguments to handOver and then call startPayloadData, which
 * reports whether it replaced the payload. Services come from the shared Registry, which is filled
 * before and emptied after every test.
 */
#include "AppLaunchArgument.h"
#include "AppSupport.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "ServicePayloads.h"
#include "SupportDI.h"
#include "TestFixtures.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QFile>
#include <QJsonDocument>

using namespace RestTestSupport;

namespace {
QString valid(const QString &terminalId = QStringLiteral("iiko-terminal-1"))
{
    return QString::fromUtf8(
        QJsonDocument(TestFixtures::payloadData(terminalId)).toJson(QJsonDocument::Compact));
}

// Takes a valid payload and removes one nested key. value() and toObject() return copies, so each
// changed level has to be inserted back into the one above it, or the removal would be lost.
QString withoutAddress()
{
    QJsonObject data = TestFixtures::payloadData();
    QJsonObject info = data.value("terminal_info").toObject();
    QJsonObject restaurant = info.value("restaurant").toObject();
    restaurant.remove("address");
    info.insert("restaurant", restaurant);
    data.insert("terminal_info", info);
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}
} // namespace

class TestAppLaunchArgument : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        Registry::instance().registerLazySingleton<ServicePayloads>(
            [] { return std::make_unique<ServicePayloads>(); });
    }
    void cleanup()
    {
        // Pending events may still use registered services, so they are run before the registry is
        // emptied. Removing the storage file keeps a payload saved by one test from being loaded
        // in the next.
        drainEvents();
        Registry::instance().reset();
        QFile::remove(ToolsStorage::defaultFilePath());
    }

    // An empty terminalId stands for "no payload expected". No arguments is a normal start and is
    // logged as a skip; an argument that cannot be used is logged as an error.
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("terminalId");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no arguments") << QStringList() << ""
                                      << "Args is empty skip";
        QTest::newRow("valid") << QStringList { valid("t-7") } << "t-7"
                               << "step2 payload ";
        QTest::newRow("valid, more arguments ignored")
            << QStringList { valid("t-8"), "--x", "{}" } << "t-8"
            << "step2 payload ";
        QTest::newRow("not JSON") << QStringList { "--fullscreen" } << ""
                                  << "Error parse args";
        QTest::newRow("JSON list") << QStringList { "[1,2]" } << ""
                                   << "Error parse args";
        QTest::newRow("JSON number") << QStringList { "42" } << ""
                                     << "Error parse args";
        QTest::newRow("object without keys") << QStringList { "{}" } << ""
                                             << "Error parse args";
        QTest::newRow("restaurant without address") << QStringList { withoutAddress() } << ""
                                                    << "Error parse args";
        // Only the first argument counts: a valid one behind it is not searched for.
        QTest::newRow("bad first, good second") << QStringList { "oops", valid() } << ""
                                                << "Error parse args";
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, terminalId);
        QFETCH(QString, logged);
        const std::optional<PayloadData> data = AppLaunchArgument::tryParsePayloadData(args);
        QCOMPARE(data.has_value(), !terminalId.isEmpty());
        if (data)
            QCOMPARE(data->connection.terminalId, terminalId);
        // The opening line appears exactly once whatever the outcome, even without arguments.
        QCOMPARE(
            linesContaining("[AppLaunchArgument.tryParsePayloadData] tryParsePayloadData in args [")
                .size(),
            1);
        QCOMPARE(linesContaining(logged).size(), 1);
        if (logged == "Error parse args")
            QVERIFY(linesContaining(logged).first().contains(" [E] "));
    }

    void validArgumentReplacesStoredPayload()
    {
        // Stores another payload first, so that the checks show a replacement and not just a first
        // write.
        di<ServicePayloads>().setData(RootPayload::fromJson(TestFixtures::rootPayload("old")));
        AppLaunchArgument::handOver({ valid("from-launch") });
        QVERIFY(AppLaunchArgument::startPayloadData());
        const std::optional<RootPayload> &data = di<ServicePayloads>().data();
        QVERIFY(data);
        // The launch argument holds only the inner payload; the surrounding RootPayload is built
        // with secondsLeft 1.
        QCOMPARE(data->secondsLeft, 1);
        QCOMPARE(data->payload.connection.terminalId, QStringLiteral("from-launch"));
        const QString stored = di<ToolsStorage>().getString(ServicePayloads::kKeyPayload);
        // Pins the key order of the stored text. QJsonObject would sort "payload" before
        // "seconds_left", so writing it through one would break this check.
        QVERIFY(stored.startsWith(
            R"({"seconds_left":1,"payload":{"connection":{"terminal_id":"from-launch")"));
    }

    void invalidArgumentKeepsStoredPayload_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        QTest::newRow("broken") << QStringList { "{" };
    }
    void invalidArgumentKeepsStoredPayload()
    {
        QFETCH(QStringList, args);
        const RootPayload stored = RootPayload::fromJson(TestFixtures::rootPayload("old"));
        di<ServicePayloads>().setData(stored);
        AppLaunchArgument::handOver(args);
        QVERIFY(!AppLaunchArgument::startPayloadData());
        QVERIFY(di<ServicePayloads>().data());
        // Compares the whole payload, so a partial overwrite by the broken argument would show as
        // well.
        QVERIFY(*di<ServicePayloads>().data() == stored);
    }
};

GS_TEST_MAIN(TestAppLaunchArgument)
#include "tst_AppLaunchArgument.moc"
