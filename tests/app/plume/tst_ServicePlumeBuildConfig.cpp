/*
 * Exercises how the program gets its build configuration at start: from the asset file, else from
 * the configuration service followed by a font step, else from a built-in fallback. An HTTP stub
 * on loopback plays the service and records its requests, so their number shows how far a run got.
 * Before each test init() rebuilds the asset directory, settings, stub and registry, and a test
 * then arranges its inputs before starting the service. cleanup() drops the registry and the
 * static debug values, which would otherwise carry over. Further slots cover the record's JSON
 * form, the remembered debug source and the asset path.
 */
#include "AppAssetsPath.h"
#include "AppSettings.h"
#include "AppSupport.h"
#include "BuildConfig.h"
#include "LimitedConsoleOutput.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "SecretStore.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {
// The same constants feed the settings file and the stub's key check, so the client and the
// service agree unless a test overrides the secret.
const QByteArray kKey = "test.key";
const QByteArray kConfigId = "cfg-1";

QJsonObject jsonObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A missing file stops the whole run through qFatal. QVERIFY cannot be used here, since it expands
// to a return without a value and this function returns one.
QByteArray readData(const QString &name)
{
    QFile file(QFINDTESTDATA("app/plume/data/" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

// The lines of one event are joined into a single string, so a caller can search a multi-line
// message as a whole.
QStringList logMessages()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}

// Matches a fragment anywhere in a message, so callers can give just the stable beginning of a
// line.
bool logHas(const QString &text)
{
    for (const QString &line : logMessages()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// The configuration service on loopback: answers GET /api/v01/config-app/<id>/ with the
// body and status set by the test, and refuses a wrong "Authorization".
class ConfigServiceStub
{
public:
    ConfigServiceStub()
    {
        // The handler notes the id and the header before it checks the key, so refused requests
        // are counted as well. Tests that expect a refusal rely on that.
        m_server.route("/api/v01/config-app/<arg>/",
                       [this](const QString &id, const QHttpServerRequest &request) {
                           ids << id;
                           QByteArray authorization;
                           // Header names are case-insensitive in HTTP, so the client's spelling
                           // must not matter. If no such header came, an empty value is recorded
                           // and the request is refused.
                           for (const auto &header : request.headers()) {
                               if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
                                   authorization = header.second;
                           }
                           authorizations << authorization;
                           // This check comes ahead of the configured status and body: with a
                           // wrong key the reply is 401 even when status is 200.
                           if (authorization != "Api-Key " + kKey)
                               return QHttpServerResponse(
                                   QHttpServerResponse::StatusCode::Unauthorized);
                           // The body and status are read when a request arrives, so a test may
                           // change them after the stub has been built.
                           return QHttpServerResponse("application/json", body,
                                                      QHttpServerResponse::StatusCode(status));
                       });
        // Port 0 lets the system choose a free port, which avoids clashes between runs. The chosen
        // number is kept for building addresses, and a 0 here means that listening failed.
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port = 0;
    int status = 200;
    QByteArray body;
    // One entry per routed request, in order of arrival. authorizations grows in step with it.
    QStringList ids;
    QList<QByteArray> authorizations;

private:
    // Declared last, so it is destroyed first, while the lists and the body used by its handler
    // still exist.
    QHttpServer m_server;
};
} // namespace

class TestServicePlumeBuildConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced before each test, so the port may differ each time and the settings have to be
    // written again.
    std::unique_ptr<ConfigServiceStub> m_stub;
    int m_fontCalls = 0;
    QString m_fontHost;
    // Handed to the font step's callback by the substitute downloader. Empty means success, any
    // other text means failure.
    QString m_fontError;

    // Resolved anew on each call. Do not keep the reference beyond a test, because cleanup()
    // resets the registry.
    ServicePlumeBuildConfig &service() { return di<ServicePlumeBuildConfig>(); }

    QString assetsDir() const { return m_dir.filePath(QStringLiteral("assets")); }

    // Bytes are written as given, so a test can plant malformed JSON. The file is closed when the
    // helper returns, and the call must precede the service's init(). A failing QVERIFY marks the
    // test as failed but returns from this helper alone, not from the calling slot.
    void writeAsset(const QByteArray &bytes)
    {
        QFile file(QDir(assetsDir()).filePath(QStringLiteral("build_config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Writes a fresh settings file and registers an AppSettings that reads it. The old file is
    // removed first so that no earlier key survives.
    void writeSettings(const QString &host)
    {
        const QString path = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        QFile::remove(path);
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("config/host"), host);
        ini.setValue(QStringLiteral("config/id"), QString::fromLatin1(kConfigId));
        ini.setValue(QStringLiteral("config/apiKey"), QString::fromLatin1(kKey));
        ini.setValue(QStringLiteral("config/devServerUrl"),
                     QStringLiteral("https://dev.example.com"));
        // The values must reach the disk here: ini is still alive when AppSettings is given the
        // same path on the next line.
        ini.sync();
        Registry::instance().registerSingleton<AppSettings>(std::make_unique<AppSettings>(path));
    }

    // Runs init to its end; false when it did not complete.
    bool runInit()
    {
        bool done = false;
        service().init([&done] { done = true; });
        // qWaitFor() keeps the event loop turning. That is essential because the stub and the
        // client share this thread, and a blocking wait would stop both.
        return QTest::qWaitFor([&done] { return done; }, 10000);
    }

    // Compares the full JSON text of both records, so a configuration that merely resembles the
    // fallback in a few fields does not pass.
    bool isFallback() const
    {
        return di<ServicePlumeBuildConfig>().getBuildConfig().toJsonString()
            == ServicePlumeBuildConfig::debugConfig().toJsonString();
    }

private slots:
    // Runs once, ahead of the tests. If it fails, Qt Test does not run them.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test calls this before every test function and again for each data row. The stub must be
    // listening before the settings are written, because its port is part of the host.
    void init()
    {
        // Leaves the directory without build_config.json. A test that does not call writeAsset()
        // therefore takes the path for a missing asset.
        QDir(assetsDir()).removeRecursively();
        QVERIFY(QDir().mkpath(assetsDir()));
        AppAssetsPath::setOverride(assetsDir());
        setupSupportDI({});
        AppSupport::init();
        m_stub = std::make_unique<ConfigServiceStub>();
        QVERIFY(m_stub->port);
        // By default the service answers with a complete configuration, so a test changes the stub
        // only when it wants a different reply.
        m_stub->body = readData(QStringLiteral("build_config.json"));
        writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(m_stub->port));
        Registry &registry = Registry::instance();
        registry.registerLazySingleton<ServicePlumeBuildConfig>([this] {
            auto service = std::make_unique<ServicePlumeBuildConfig>();
            // The stub speaks plain HTTP; the upgrade has its own test.
            service->setUpgradeToHttps(false);
            // Stands in for the real download: it records the call and reports back at once with
            // m_fontError, so no font is fetched.
            service->setFontsDownloader([this](const QString &host, const QJsonObject &body,
                                               ServicePlumeBuildConfig::StepResult done) {
                ++m_fontCalls;
                m_fontHost = host;
                QVERIFY(body.contains(QStringLiteral("general_config")));
                done(m_fontError);
            });
            return service;
        });
        registry.registerLazySingleton<ServicePlumeDesign>(
            [] { return std::make_unique<ServicePlumeDesign>(); });
        // Protected storage without a keyring: the encrypted file only.
        registry.registerLazySingleton<SecretStore>([this] {
            return std::make_unique<SecretStore>(nullptr,
                                                 m_dir.filePath(QStringLiteral("secrets")));
        });
        registry.registerLazySingleton<ServicePlumeBaseUrl>(
            [] { return std::make_unique<ServicePlumeBaseUrl>(); });
        // Qt Test uses one object for all slots, so the members must be cleared by hand.
        m_fontCalls = 0;
        m_fontHost.clear();
        m_fontError.clear();
    }

    // Runs after a failed test too. The registry goes first, so that the services are released
    // while the stub still exists. The debug values are static and survive the registry, hence the
    // explicit resets at the end.
    void cleanup()
    {
        Registry::instance().reset();
        m_stub.reset();
        AppAssetsPath::setOverride(QString());
        ServicePlumeBuildConfig::setDebugConfigLoaded(false);
        ServicePlumeBuildConfig::restoreBuiltInDebugValues();
    }

    void serverUrlGetsATrailingSlash_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("serverUrl");
        QTest::newRow("without") << QByteArray("{\"server_url\":\"https://a.example.com/api\"}")
                                 << "https://a.example.com/api/";
        QTest::newRow("with") << QByteArray("{\"server_url\":\"https://a.example.com/\"}")
                              << "https://a.example.com/";
        // The slash is added even to an absent address, which gives "/" and not an empty string.
        // An address that already ends in a slash does not get a second one.
        QTest::newRow("missing") << QByteArray("{}") << "/";
    }
    void serverUrlGetsATrailingSlash()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, serverUrl);
        QCOMPARE(Localization::fromJson(JsonReader(jsonObject(json))).serverUrl, serverUrl);
    }

    void getTranslate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("string") << "k" << QVariant(QStringLiteral("x"));
        QTest::newRow("by language") << "l" << QVariant(QStringLiteral("y"));
        // The lookup wants the "ru" entry. An "en" text alone is not used as a substitute, and a
        // value that is neither text nor an object, such as 5, gives nothing.
        QTest::newRow("no ru entry") << "e" << QVariant();
        QTest::newRow("missing") << "nothing" << QVariant();
        QTest::newRow("number") << "n" << QVariant();
    }
    void getTranslate()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const BuildConfig config = BuildConfig::fromJson(JsonReader(jsonObject(
            R"({"texts_model":{"k":"x","l":{"ru":"y","en":"z"},"e":{"en":"z"},"n":5}})")));
        const std::optional<QString> text = config.getTranslate(key);
        // An invalid QVariant in the table means that no translation is expected. An empty string
        // would count as a found one.
        QCOMPARE(text.has_value(), expected.isValid());
        if (text)
            QCOMPARE(*text, expected.toString());
    }

    void recordShapes()
    {
        // A missing "general_config" still gives an empty design record.
        const BuildConfig empty = BuildConfig::fromJson(JsonReader(QJsonObject()));
        QCOMPARE(empty.generalConfig.designConfig.toJsonString(), QStringLiteral("{}"));
        const OrderedJson json = empty.toJson();
        QStringList keys;
        // Keys are collected in iteration order, so the order of writing is checked together with
        // the names.
        for (auto it = json.begin(); it != json.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList { "general_config", "localizations", "texts_model" }));
        // The count covers the fields that are written even when the input is empty. It has to be
        // updated when such a field is added or removed.
        QCOMPARE(json["general_config"].size(), 14u); // optional ones left out

        const BuildConfig full = BuildConfig::fromJson(JsonReader(jsonObject(
            R"({"general_config":{"firebase_config":{"ios_app_id":"i"},"agconnect_services":"a"},)"
            R"("localizations":[{"brands":[{"name":"b"}]}]})")));
        // Only ios_app_id was given. The two other fields are written as empty strings, in an
        // order set by the record and not by the input.
        QCOMPARE(
            JsonText::dump(full.toJson()["general_config"]["firebase_config"]),
            QStringLiteral(R"({"android_package_name":"","ios_app_id":"i","ios_bundle_id":""})"));
        QCOMPARE(full.toJson()["general_config"]["agconnect_services"].get<std::string>(), "a");
        QCOMPARE(JsonText::dump(full.toJson()["localizations"][0]["brands"][0]),
                 QStringLiteral(R"({"name":"b","company_name":"","slug":"","config":{}})"));
        // A second read of the written form gives the same record.
        QCOMPARE(
            BuildConfig::fromJson(JsonReader(PlumeJson::toQtObject(full.toJson()))).toJsonString(),
            full.toJsonString());

        // The path runs from the root of the document: keys are joined by dots and list positions
        // stand in brackets, so the first localization's preset is reported as
        // localizations[0].config.preset.
        try {
            BuildConfig::fromJson(JsonReader(
                jsonObject(R"({"localizations":[{"config":{"rounded_card":1,"preset":[]}}]})")));
            QFAIL("no error");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), QStringLiteral("localizations[0].config.preset"));
        }
    }

    void httpsRewrite_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http") << "http://config.example.com/api/"
                              << "https://config.example.com/api/";
        QTest::newRow("https kept") << "https://config.example.com/"
                                    << "https://config.example.com/";
        QTest::newRow("every occurrence") << "http://a/?next=http://b"
                                          << "https://a/?next=https://b";
        QTest::newRow("no scheme") << "config.example.com"
                                   << "config.example.com";
    }
    void httpsRewrite()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(ServicePlumeBuildConfig::toHttps(url), expected);
    }

    // With the upgrade on (as the program runs), an http:// address is asked over TLS: the
    // plain-HTTP stub never sees a request and the fallback follows.
    void httpAddressIsRequestedOverHttps()
    {
        // The factory in init() switches the upgrade off, so it has to be switched on again before
        // the run starts.
        service().setUpgradeToHttps(true);
        QVERIFY(runInit());
        // The client's TLS greeting is not an HTTP request, so the route handler does not run and
        // nothing is recorded.
        QCOMPARE(m_stub->ids.size(), 0);
        QVERIFY(isFallback());
    }

    void debugValuesComeFromSettings()
    {
        // The address is put together from the settings: host, fixed path, configuration id and a
        // closing slash. The secret is the key behind the "Api-Key " prefix.
        QCOMPARE(ServicePlumeBuildConfig::debugUrl(),
                 QStringLiteral("http://127.0.0.1:%1/api/v01/config-app/cfg-1/").arg(m_stub->port));
        QCOMPARE(ServicePlumeBuildConfig::debugSecret(), QStringLiteral("Api-Key test.key"));
        // Values set by hand replace those from the settings until restoreBuiltInDebugValues() is
        // called.
        ServicePlumeBuildConfig::setDebugUrl(QStringLiteral("https://other/"));
        ServicePlumeBuildConfig::setDebugSecret(QStringLiteral("Api-Key other"));
        QCOMPARE(ServicePlumeBuildConfig::debugUrl(), QStringLiteral("https://other/"));
        QCOMPARE(ServicePlumeBuildConfig::debugSecret(), QStringLiteral("Api-Key other"));
        ServicePlumeBuildConfig::restoreBuiltInDebugValues();
        QCOMPARE(ServicePlumeBuildConfig::debugSecret(), QStringLiteral("Api-Key test.key"));

        // A bare host gets the https scheme.
        Registry::instance().unregister<AppSettings>();
        // The earlier AppSettings had to be unregistered first, since this helper registers a new
        // one.
        writeSettings(QStringLiteral("config.example.com"));
        // The built-in address follows the settings now registered, not the ones in force when the
        // test began.
        QCOMPARE(ServicePlumeBuildConfig::builtInDebugUrl(),
                 QStringLiteral("https://config.example.com/api/v01/config-app/cfg-1/"));
    }

    void fallbackConfiguration()
    {
        const BuildConfig config = ServicePlumeBuildConfig::debugConfig();
        QCOMPARE(config.generalConfig.deepLinkSchema, QStringLiteral("plume://"));
        QCOMPARE(config.generalConfig.title, QString());
        // The fallback design sets nothing but the code type, so the remaining design values come
        // from their defaults.
        QCOMPARE(config.generalConfig.designConfig.toJsonString(),
                 QStringLiteral(R"({"code_type":"qr"})"));
        QCOMPARE(config.localizations.size(), 1);
        // The settings hold the development server without a closing slash. It is added here as it
        // is for addresses read from JSON.
        QCOMPARE(config.localizations.first().serverUrl,
                 QStringLiteral("https://dev.example.com/"));
        QCOMPARE(config.localizations.first().brands.size(), 1);
        QCOMPARE(config.localizations.first().brands.first().toJsonString(),
                 QStringLiteral(R"({"name":"alpha","company_name":"","slug":"","config":{}})"));
    }

    // A readable asset file must be enough by itself: the run finishes inside init() and the
    // service is not contacted.
    void assetFileWins()
    {
        writeAsset(readData(QStringLiteral("build_config.json")));
        bool done = false;
        service().init([&done] { done = true; });
        // Checked without turning the event loop, so a callback that arrived later would fail
        // here.
        QVERIFY(done); // no network: complete at once
        QVERIFY(service().lastFileLoadResult());
        QCOMPARE(service().getBuildConfig().generalConfig.slug, QStringLiteral("guest-screen"));
        QCOMPARE(service().getBuildConfig().getTranslate(QStringLiteral("greeting")),
                 QStringLiteral("Здравствуйте"));
        // Loading the configuration must also have updated the design service, not just stored the
        // record.
        QVERIFY(di<ServicePlumeDesign>().isModern());
        QVERIFY(di<ServicePlumeDesign>().isDark());
        // A request of the test's own to the configuration service: one the program had sent
        // would have come before it.
        QNetworkAccessManager network;
        // Sent without a key, so the stub refuses it, but its id is recorded before the key check.
        // Waiting for the reply gives any earlier request the time to appear in the list.
        QNetworkReply *sentinel = network.get(QNetworkRequest(QUrl(
            QStringLiteral("http://127.0.0.1:%1/api/v01/config-app/sentinel/").arg(m_stub->port))));
        QTRY_VERIFY(sentinel->isFinished());
        sentinel->deleteLater();
        // The list must hold the marker alone: an extra entry would mean that the program had gone
        // to the network.
        QCOMPARE(m_stub->ids, QStringList { QStringLiteral("sentinel") });
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.init] вызван")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.init] релизный режим")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.initFromFile] текст файла[{")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.initFromFile] завершен")));
        QVERIFY(!logHas(QStringLiteral("[ServicePlumeBuildConfig.initDev]")));
    }

    void serviceWhenNoAssetFile()
    {
        // Nothing was planted in the asset directory, so the file step fails and the run moves on
        // to the service.
        QVERIFY(runInit());
        QVERIFY(!service().lastFileLoadResult());
        // The configuration, then again for the font step; both with the key.
        QCOMPARE(m_stub->ids, QStringList(2, QString::fromLatin1(kConfigId)));
        QCOMPARE(m_stub->authorizations, QList<QByteArray>(2, "Api-Key " + kKey));
        QCOMPARE(service().getBuildConfig().generalConfig.slug, QStringLiteral("guest-screen"));
        QVERIFY(di<ServicePlumeDesign>().isModern());
        // The font step fetched again and handed the reply over.
        QCOMPARE(m_fontCalls, 1);
        // The downloader receives the bare host name, without the scheme or the port.
        QCOMPARE(m_fontHost, QStringLiteral("127.0.0.1"));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.initFromFile] Ошибка")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig._initFromBackEnd] вызван")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.fetchFromBackEnd] ответ[{")));
        QVERIFY(
            logHas(QStringLiteral("[ServicePlumeBuildConfig._initFromBackEnd] Загрузка шрифтов")));
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig._initFromBackEnd] завершен")));
        // The key is a credential: never in a log line.
        for (const QString &line : logMessages())
            QVERIFY2(!line.contains(QLatin1String(kKey)), qPrintable(line));
    }

    // A configuration that reads but breaks the design rebuild counts as a failed file.
    void assetFailingInTheDesignUpdate()
    {
        // The file is sound as a record, so this covers a failure that comes after the reading,
        // while the design is being rebuilt.
        writeAsset(readData(QStringLiteral("build_config_design_fails.json")));
        QVERIFY(runInit());
        QVERIFY(!service().lastFileLoadResult());
        // Two requests mean that the complete service path was taken, with the configuration and
        // the font step, just as for a missing file.
        QCOMPARE(m_stub->ids.size(), 2);
        QCOMPARE(service().getBuildConfig().generalConfig.slug, QStringLiteral("guest-screen"));
    }

    // Fetched and set, then the font step fails: the fallback is what stays in force.
    void fontFailureEndsInTheFallback()
    {
        // The broken asset sends the run to the service, whose default reply is good, so the font
        // step is the one that fails.
        writeAsset("{ not json");
        m_fontError = QStringLiteral("Failed load font: [fonts/X.ttf]");
        QVERIFY(runInit());
        QCOMPARE(m_stub->ids.size(), 2); // configuration, then again for the fonts
        QVERIFY(isFallback());
        // The design must have followed the record back. The fallback's code type is in force, and
        // since its design names no preset, the design reads as basic.
        QCOMPARE(di<ServicePlumeDesign>().designConfig().codeType, QStringLiteral("qr"));
        QVERIFY(di<ServicePlumeDesign>().isBasic());
        // The log message names the step that failed, setupFonts here, which tells this case from
        // a failed fetch.
        QVERIFY(logHas(QStringLiteral("[ServicePlumeBuildConfig.initDev] Ошибка загрузки, "
                                      "подстановка тестового конфига "
                                      "(in ServicePlumeBuildConfig.setupFonts)")));
    }

    void serviceFailuresEndInTheFallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("secret");
        // "{}" parses as JSON in both of these rows, so the status alone has to cause the failure.
        QTest::newRow("server error") << 500 << QByteArray("{}") << "";
        QTest::newRow("not found") << 404 << QByteArray("{}") << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "";
        // The body is valid JSON, but the root of a configuration must be an object.
        QTest::newRow("a list") << 200 << QByteArray("[]") << "";
        QTest::newRow("record does not read")
            << 200 << QByteArray(R"({"general_config":{"config":{"preset":1}}})") << "";
        // The status column has no effect in this row: the stub answers 401 because the key does
        // not match.
        QTest::newRow("wrong key") << 200 << QByteArray("{}") << "Api-Key wrong";
    }
    void serviceFailuresEndInTheFallback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, secret);
        m_stub->status = status;
        m_stub->body = body;
        // An empty column leaves the secret from the settings in place, which the stub accepts.
        if (!secret.isEmpty())
            ServicePlumeBuildConfig::setDebugSecret(secret);
        QVERIFY(runInit());
        // A single request shows that the fetch is not repeated and that the font step, which
        // would ask again, was not reached.
        QCOMPARE(m_stub->ids.size(), 1);
        QVERIFY(isFallback());
        QCOMPARE(m_fontCalls, 0);
        QVERIFY(logHas(QStringLiteral("(in ServicePlumeBuildConfig.fetchFromBackEnd)")));
    }

    void unreachableServiceEndsInTheFallback()
    {
        // Saved before the stub goes away, so that the address points to a port where nothing
        // listens.
        const quint16 port = m_stub->port;
        m_stub.reset(); // nothing listens there any more
        ServicePlumeBuildConfig::setDebugUrl(
            QStringLiteral("http://127.0.0.1:%1/api/v01/config-app/cfg-1/").arg(port));
        QVERIFY(runInit());
        QVERIFY(isFallback());
    }

    void silentServiceTimesOut()
    {
        // The server accepts the connection and stays silent, so neither a refusal nor a reply can
        // end the request and the timeout has to. The held sockets are children of the server and
        // are deleted with it.
        QTcpServer silent;
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                held << socket; // read nothing, answer nothing
        });
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ServicePlumeBuildConfig::setDebugUrl(
            QStringLiteral("http://127.0.0.1:%1/api/v01/config-app/cfg-1/")
                .arg(silent.serverPort()));
        // Kept far below the 10 seconds that runInit() waits, so the request times out before the
        // test gives up.
        service().setRequestTimeoutMs(300);
        QVERIFY(runInit());
        QVERIFY(isFallback());
        // Shows that a connection really was made. Without it a refused connection could pass for
        // a timeout.
        QVERIFY(!held.isEmpty());
    }

    void configLoadedFromDebugSkipsTheAsset()
    {
        writeAsset(readData(QStringLiteral("build_config.json")));
        // The flag has to be set before init() runs. It is static, which is why cleanup() clears
        // it.
        ServicePlumeBuildConfig::setDebugConfigLoaded(true);
        // The slug differs from the "guest-screen" of the asset file, so the result reveals which
        // source was used.
        m_stub->body
            = R"({"general_config":{"slug":"from-service","config":{"preset":"classic"}}})";
        QVERIFY(runInit());
        QVERIFY(!logHas(QStringLiteral("релизный режим")));
        QCOMPARE(service().getBuildConfig().generalConfig.slug, QStringLiteral("from-service"));
        QVERIFY(di<ServicePlumeDesign>().designConfig().isClassic());
    }

    void fetchReportsToItsCaller()
    {
        std::optional<BuildConfig> received;
        QString error;
        bool called = false;
        service().fetchFromBackEnd(QStringLiteral("Api-Key ") + QString::fromLatin1(kKey),
                                   ServicePlumeBuildConfig::debugUrl(),
                                   [&](std::optional<BuildConfig> config, const QString &text) {
                                       received = std::move(config);
                                       error = text;
                                       called = true;
                                   });
        // The reply arrives through the event loop, which QTRY_VERIFY keeps running while it polls
        // the flag.
        QTRY_VERIFY(called);
        QVERIFY(received.has_value());
        QVERIFY(error.isEmpty());
        QCOMPARE(received->generalConfig.slug, QStringLiteral("guest-screen"));
        // Fetching does not set anything.
        QVERIFY(!service().hasBuildConfig());

        // Without this reset the wait below would succeed at once on the first call's flag, and
        // the checks would look at the old result.
        called = false;
        service().fetchFromBackEnd(QStringLiteral("Api-Key nope"),
                                   ServicePlumeBuildConfig::debugUrl(),
                                   [&](std::optional<BuildConfig> config, const QString &text) {
                                       received = std::move(config);
                                       error = text;
                                       called = true;
                                   });
        QTRY_VERIFY(called);
        QVERIFY(!received.has_value());
        // The HTTP status must appear in the text given to the caller. On failure the
        // configuration is empty and the text is the only explanation.
        QVERIFY(error.contains(QLatin1String("401")));
    }

    // The debug source's secret never lands in the plain key-value store.
    void rememberedDebugSource()
    {
        const QString url = QStringLiteral("https://config.example.com/api/v01/config-app/x/");
        const QString secret = QStringLiteral("Api-Key remembered.secret");
        // Success is reported as an empty string, so the variable starts with a text that means
        // the callback has not run yet.
        QString error = QStringLiteral("not called");
        ServicePlumeBuildConfig::rememberDebugSource(url, secret,
                                                     [&error](const QString &e) { error = e; });
        QTRY_VERIFY(error != QLatin1String("not called"));
        QVERIFY(error.isEmpty());
        ToolsStorage &storage = di<ToolsStorage>();
        QCOMPARE(storage.getString(ServicePlumeBuildConfig::kKeyDebugUrl), url);
        QVERIFY(!storage.getStringNullable(ServicePlumeBuildConfig::kKeyDebugSecret));
        // Pending writes must be on disk before the file is opened, or the search for the secret
        // could pass simply because nothing had been written.
        storage.flush();
        QFile stored(ToolsStorage::defaultFilePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("remembered.secret"));

        QString readUrl, readSecret;
        bool read = false;
        ServicePlumeBuildConfig::readRememberedDebugSource([&](const QString &u, const QString &s) {
            readUrl = u;
            readSecret = s;
            read = true;
        });
        QTRY_VERIFY(read);
        // Address and secret come back together through one callback, although the secret is
        // absent from the key-value store.
        QCOMPARE(readUrl, url);
        QCOMPARE(readSecret, secret);

        // Set back to the marker, since the earlier call left the variable empty and the wait
        // would end immediately.
        error = QStringLiteral("not called");
        ServicePlumeBuildConfig::forgetDebugSource([&error](const QString &e) { error = e; });
        QTRY_VERIFY(error != QLatin1String("not called"));
        read = false;
        ServicePlumeBuildConfig::readRememberedDebugSource([&](const QString &u, const QString &s) {
            readUrl = u;
            readSecret = s;
            read = true;
        });
        QTRY_VERIFY(read);
        // Reading after forgetting still calls back, with both strings empty. Callers must
        // therefore handle empty values and cannot take a missing callback as the sign.
        QCOMPARE(readUrl, QString());
        QCOMPARE(readSecret, QString());
    }

    void assetsPathResolution()
    {
        // init() installed an override, which has to be cleared before the environment variable
        // can take effect.
        AppAssetsPath::setOverride(QString());
        qputenv(AppAssetsPath::kEnvVariable, "/opt/gs-assets");
        QCOMPARE(AppAssetsPath::dir(), QStringLiteral("/opt/gs-assets"));
        QCOMPARE(AppAssetsPath::filePath(ServicePlumeBuildConfig::kAssetFile),
                 QStringLiteral("/opt/gs-assets/build_config.json"));
        // The setter wins over the environment.
        AppAssetsPath::setOverride(assetsDir());
        QCOMPARE(AppAssetsPath::filePath(QStringLiteral("build_config.json")),
                 QDir(assetsDir()).filePath(QStringLiteral("build_config.json")));
        // With neither an override nor the variable, the directory is "assets" beside the
        // executable. The variable belongs to the whole process, so it is removed here and does
        // not reach later tests.
        AppAssetsPath::setOverride(QString());
        qunsetenv(AppAssetsPath::kEnvVariable);
        QCOMPARE(AppAssetsPath::dir(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets")));
    }
};

GS_TEST_MAIN(TestServicePlumeBuildConfig)
#include "tst_ServicePlumeBuildConfig.moc"
