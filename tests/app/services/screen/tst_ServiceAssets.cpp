/*
 * Checks the start-up step that reads the list of bundled assets, probes which files exist, probes
 * the preloader picture and starts the fonts loader. Every test works in a temporary root whose
 * assets folder is announced through an environment variable. A test writes its files and sets the
 * design first, then runs the service's init, because the files and the design are read during
 * that call. The outcome is read from the lookup methods, the log and a reporter that collects
 * exceptions in memory.
 */
#include "AppAssetsPath.h"
#include "AppSupport.h"
#include "BuildConfig.h"
#include "ErrorReporter.h"
#include "EventDesignUpdate.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServiceAssets.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Keeps captured exceptions as "type: text" lines so that a test can count them. Failed requests
// are dropped, since no test here looks at them.
class FakeReporter : public ErrorReporter
{
public:
    void captureException(const QString &typeName, const QString &text, const QString &) override
    {
        captured << typeName + QStringLiteral(": ") + text;
    }
    void captureFailedRequest(const FailedRequestReport &) override { }
    QStringList captured;
};
} // namespace

class TestServiceAssets : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Owned by the registry. It is valid from init() until cleanup() resets the registry.
    FakeReporter *m_reporter = nullptr;

    // The folder is called assets inside the root, so a listed path such as
    // assets/images/logo.png, given to writeFile(), lands where the service looks for it.
    QString assetsDir() const { return m_root->filePath(QStringLiteral("assets")); }

    // The path is relative to the root and not to the assets folder, so a test can also put a file
    // beside that folder. Missing parent folders are created, and the file is closed on return, so
    // its bytes can be read at once.
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        const QString path = QDir(m_root->path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Replaces the whole build config with one that holds only this design, parsed from JSON. The
    // services must already be registered, so it can only be called after init().
    void setDesign(const QJsonObject &design)
    {
        BuildConfig config;
        config.generalConfig.designConfig = DesignConfig::fromJson(JsonReader(design));
        di<ServicePlumeBuildConfig>().setBuildConfig(config);
    }

    static bool logged(const QString &text)
    {
        // Only the end of a message is compared, so anything the logger puts in front of the text
        // does not matter.
        const QStringList messages = ScreenTest::logMessages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString &m) { return m.endsWith(text); });
    }

    // Runs init and checks that it finished.
    static void runInit(ServiceAssets &assets)
    {
        // The flag is checked right after the call without running the event loop, so the service
        // has to call back before its init returns.
        bool done = false;
        assets.init([&] { done = true; });
        QVERIFY(done);
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QDir().mkpath(assetsDir());
        // The override is emptied so that the folder comes from the environment variable set on
        // the next line.
        AppAssetsPath::setOverride({});
        qputenv(AppAssetsPath::kEnvVariable, assetsDir().toLocal8Bit());
        ScreenTest::registerDesignServices(QString());
        Registry &registry = Registry::instance();
        auto reporter = std::make_unique<FakeReporter>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        m_reporter = reporter.get();
        registry.registerSingleton<ErrorReporter>(std::move(reporter));
    }

    // Resetting the registry destroys the reporter too. The variable is unset so that no later
    // code in this process is pointed at the deleted folder.
    void cleanup()
    {
        Registry::instance().reset();
        qunsetenv(AppAssetsPath::kEnvVariable);
        m_root.reset();
    }

    void probesTheListedAssets()
    {
        writeFile(QStringLiteral("assets/images/logo.png"), "png");
        // The list maps names to paths. Here one path has a file behind it and the other has none,
        // and both get probed.
        writeFile(QStringLiteral("assets/build_assets.json"),
                  R"({"logo": "assets/images/logo.png", "missing": "assets/images/none.png"})");
        ServiceAssets assets;
        runInit(assets);

        QCOMPARE(assets.buildAssets().value(QStringLiteral("logo")),
                 QStringLiteral("assets/images/logo.png"));
        QVERIFY(assets.isAssetExists(QStringLiteral("assets/images/logo.png")));
        QVERIFY(!assets.isAssetExists(QStringLiteral("assets/images/none.png")));
        // A name from the list answers for its path.
        QVERIFY(assets.isAssetExists(QStringLiteral("logo")));
        QVERIFY(!assets.isAssetExists(QStringLiteral("missing")));
        // Never probed and not listed.
        QVERIFY(!assets.isAssetExists(QStringLiteral("assets/images/other.png")));

        // Each probe logs the attempt and then its result.
        QVERIFY(logged(QStringLiteral("Попытка загрузить файл: assets/images/logo.png")));
        QVERIFY(logged(QStringLiteral("Файл assets/images/logo.png успешно загружен")));
        QVERIFY(logged(QStringLiteral("Ошибка при загрузке файла: assets/images/none.png. Файл не "
                                      "существует или недоступен.")));
        // A listed file that is absent is only logged. A report is sent only when the list itself
        // cannot be used, as the next test shows.
        QVERIFY(m_reporter->captured.isEmpty());
    }

    // Four ways to break the list: no file, JSON cut off in the middle, an array in place of an
    // object, and a number where a path belongs.
    void brokenListIsLoggedAndReported_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << false << QByteArray();
        QTest::newRow("malformed JSON") << true << QByteArray(R"({"logo": )");
        QTest::newRow("not an object") << true << QByteArray(R"(["assets/images/logo.png"])");
        QTest::newRow("value not a text") << true << QByteArray(R"({"logo": 5})");
    }
    void brokenListIsLoggedAndReported()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        writeFile(QStringLiteral("assets/images/logo.png"), "png");
        writeFile(QStringLiteral("assets/images/loader.png"), "png");
        if (present)
            writeFile(QStringLiteral("assets/build_assets.json"), content);
        // The preloader gives start-up a later step whose effect can be seen: the last part of the
        // address, loader.png, is probed in assets/images.
        setDesign(QJsonObject {
            { QStringLiteral("preloader_file"), QStringLiteral("https://cdn/x/loader.png") } });
        ServiceAssets assets;
        runInit(assets);

        QVERIFY(logged(QStringLiteral("Failed load assets")));
        QCOMPARE(m_reporter->captured.size(), 1);
        QVERIFY(assets.buildAssets().isEmpty());
        // The file logo.png does exist on disk, but without a usable list its name leads to no
        // path.
        QVERIFY(!assets.isAssetExists(QStringLiteral("logo")));
        // Start-up carries on with the next steps.
        QVERIFY(assets.isAssetExists(QStringLiteral("assets/images/loader.png")));
        QVERIFY(assets.isInitialised());
    }

    void emptyListIsNoError()
    {
        // Content of nothing but white space counts as an empty list and not as malformed JSON. No
        // preloader is set either, so nothing is probed and loaded() stays empty.
        writeFile(QStringLiteral("assets/build_assets.json"), "  \n");
        ServiceAssets assets;
        runInit(assets);
        QVERIFY(!logged(QStringLiteral("Failed load assets")));
        QVERIFY(m_reporter->captured.isEmpty());
        QVERIFY(assets.loaded().isEmpty());
    }

    // Names that point outside the assets folder are never read.
    void pathsStayInsideTheAssetsFolder()
    {
        // The file really exists next to the assets folder, so the "up" entry cannot be refused
        // merely because nothing is there.
        writeFile(QStringLiteral("secret.txt"), "secret");
        writeFile(QStringLiteral("assets/build_assets.json"),
                  R"({"up": "assets/../secret.txt", "abs": "/etc/hostname"})");
        ServiceAssets assets;
        runInit(assets);
        QVERIFY(!assets.isAssetExists(QStringLiteral("up")));
        QVERIFY(!assets.isAssetExists(QStringLiteral("abs")));
        // A path that climbs out of the folder gets no file path at all. For a proper one the
        // leading "assets/" is replaced by the real folder, and value_or turns a missing result
        // into a failed comparison instead of an invalid access.
        QVERIFY(!ServiceAssets::assetFilePath(QStringLiteral("assets/../secret.txt")));
        QCOMPARE(
            ServiceAssets::assetFilePath(QStringLiteral("assets/images/a.png")).value_or(QString()),
            QDir(assetsDir()).filePath(QStringLiteral("images/a.png")));
    }

    // Only the part after the last slash is used, so the full address and the bare name both lead
    // to assets/images/loader.svg. An address that ends with a slash leaves an empty name, and
    // nothing is probed.
    void preloaderProbe_data()
    {
        QTest::addColumn<QString>("preloader");
        QTest::addColumn<QString>("probed");
        QTest::newRow("address") << "https://cdn.example/files/loader.svg"
                                 << "assets/images/loader.svg";
        QTest::newRow("bare name") << "loader.svg"
                                   << "assets/images/loader.svg";
        QTest::newRow("ends with a slash") << "https://cdn.example/files/"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void preloaderProbe()
    {
        QFETCH(QString, preloader);
        QFETCH(QString, probed);
        writeFile(QStringLiteral("assets/images/loader.svg"), "<svg/>");
        // The empty list adds no probes of its own, so loaded() can hold nothing but the
        // preloader.
        writeFile(QStringLiteral("assets/build_assets.json"), "{}");
        setDesign(QJsonObject { { QStringLiteral("preloader_file"), preloader } });
        ServiceAssets assets;
        runInit(assets);
        if (probed.isEmpty()) {
            QVERIFY(assets.loaded().isEmpty());
        } else {
            QCOMPARE(assets.loaded().keys(), QStringList { probed });
            QVERIFY(assets.isAssetExists(probed));
        }
        // The service keeps the configured value as it was written and not the shortened name. An
        // absent value compares equal to an empty one here.
        QCOMPARE(assets.buildConfig().generalConfig.designConfig.preloaderFile.value_or(QString()),
                 preloader);
    }

    void initRunsOnceAndStartsFonts()
    {
        writeFile(QStringLiteral("assets/build_assets.json"), "{}");
        setDesign(QJsonObject { { QStringLiteral("preloader_file"), QStringLiteral("a.gif") } });
        ServiceAssets assets;
        QList<BuildConfig> fontCalls;
        assets.setFontsLoader([&](const BuildConfig &config) { fontCalls << config; });
        // Counted after the service is built, so the one extra subscriber found below was added by
        // init and not by the constructor.
        const int subscribers = di<ToolsEventBus>().subscriberCount();
        runInit(assets);
        QCOMPARE(fontCalls.size(), 1);
        QCOMPARE(fontCalls.first().generalConfig.designConfig.preloaderFile.value_or(QString()),
                 QStringLiteral("a.gif"));
        QCOMPARE(di<ToolsEventBus>().subscriberCount(), subscribers + 1);
        di<ToolsEventBus>().post(EventDesignUpdate {}); // the handler does nothing

        // The second run still calls back, which runInit() checks, but it neither loads the fonts
        // nor subscribes again.
        runInit(assets);
        QVERIFY(logged(QStringLiteral("Skip - already init")));
        QCOMPARE(fontCalls.size(), 1);
        QCOMPARE(di<ToolsEventBus>().subscriberCount(), subscribers + 1);

        // Disposing gives the subscription back, so the bus returns to the count taken at the
        // start.
        assets.onDispose();
        QVERIFY(!assets.hasDesignSubscription());
        QCOMPARE(di<ToolsEventBus>().subscriberCount(), subscribers);
    }

    void designedAssetFollowsTheVariant_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("asset");
        QTest::newRow("basic") << "basic"
                               << "assets/basic/image_promo.png";
        QTest::newRow("classic") << "classic"
                                 << "assets/classic/image_promo.png";
        QTest::newRow("modern") << "modern"
                                << "assets/modern/image_promo.png";
        QTest::newRow("unknown counts as basic") << "retro"
                                                 << "assets/basic/image_promo.png";
    }
    void designedAssetFollowsTheVariant()
    {
        QFETCH(QString, preset);
        QFETCH(QString, asset);
        setDesign(QJsonObject { { QStringLiteral("preset"), preset } });
        // A static call that needs no service object and no init. It follows the design set just
        // before.
        QCOMPARE(ServiceAssets::designedAsset(), asset);
    }

    // Without a value the built-in stub is used. An address is cut down to its file name, and the
    // name keeps its letter case, so plate.SVG is not turned into plate.svg.
    void dishPlaceholder_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("asset");
        QTest::newRow("not set") << QJsonValue() << "assets/images/dish_stub.svg";
        QTest::newRow("address") << QJsonValue(QStringLiteral("https://cdn/i/plate.png"))
                                 << "assets/images/plate.png";
        QTest::newRow("bare name")
            << QJsonValue(QStringLiteral("plate.SVG")) << "assets/images/plate.SVG";
    }
    void dishPlaceholder()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, asset);
        QJsonObject design;
        // The "not set" row leaves the key out of the design altogether instead of storing a JSON
        // null.
        if (!value.isNull())
            design.insert(QStringLiteral("dish_placeholder"), value);
        setDesign(design);
        QCOMPARE(ServiceAssets::dishPlaceholderAsset(), asset);
        // mid(7) removes the seven characters of "assets/", so assets/images/plate.png becomes
        // images/plate.png inside the real folder. No file is written in this test, so the URL is
        // built without the file having to exist.
        QCOMPARE(ServiceAssets::assetUrl(asset),
                 QUrl::fromLocalFile(QDir(assetsDir()).filePath(asset.mid(7))));
    }
};

GS_TEST_MAIN(TestServiceAssets)
#include "tst_ServiceAssets.moc"
