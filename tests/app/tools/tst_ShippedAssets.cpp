/*
 * Runs the real loaders over the asset directory given at build time by GS_TEST_ASSETS_DIR, so a
 * broken or mismatched asset fails here and not on a device. init points the asset path at that
 * directory, and each test then builds the service it needs and reads through it. The path
 * override, the translation lookup and the registry are shared by the whole process, so cleanup
 * resets them after each test.
 */
#include "AppAssetsPath.h"
#include "AppSupport.h"
#include "AppTranslates.h"
#include "Registry.h"
#include "ServiceAssets.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "Translate.h"
#include "TranslatorService.h"

// The asset files the program ships must be readable by the code that reads them.
class TestShippedAssets : public QObject
{
    Q_OBJECT

    const QString m_assets = QStringLiteral(GS_TEST_ASSETS_DIR);

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        AppAssetsPath::setOverride(m_assets);
    }

    void cleanup()
    {
        // translationTableFeedsTheScreenTexts installs a lookup that refers to a local object, so
        // it must be gone before anything asks for a text again.
        AppTranslates::setTranslateLookup({});
        AppAssetsPath::setOverride(QString());
        Registry::instance().reset();
    }

    void buildConfigSelectsAVariant()
    {
        Registry &registry = Registry::instance();
        registry.registerLazySingleton<ServicePlumeBuildConfig>(
            [] { return std::make_unique<ServicePlumeBuildConfig>(); });
        registry.registerLazySingleton<ServicePlumeBaseUrl>(
            [] { return std::make_unique<ServicePlumeBaseUrl>(); });
        registry.registerLazySingleton<ServicePlumeDesign>(
            [] { return std::make_unique<ServicePlumeDesign>(); });
        // The file has to be loaded before the design is queried below, as the design service is
        // expected to report the preset found in it.
        QVERIFY(di<ServicePlumeBuildConfig>().initFromFile());
        const DesignConfig &config
            = di<ServicePlumeBuildConfig>().getBuildConfig().generalConfig.designConfig;
        QVERIFY(config.isBasic() || config.isClassic() || config.isModern());
        QCOMPARE(di<ServicePlumeDesign>().designConfig().preset, config.preset);
    }

    void everyBuildAssetExists()
    {
        ServiceAssets assets;
        assets.init();
        // Without this check an empty map would skip the loop and the test would pass having
        // verified nothing.
        QVERIFY(!assets.buildAssets().isEmpty());
        for (auto it = assets.buildAssets().constBegin(); it != assets.buildAssets().constEnd();
             ++it) {
            // Both sides of the map must exist: the value and the key are each looked up as an
            // asset.
            QVERIFY2(assets.isAssetExists(it.value()), qPrintable(it.value()));
            QVERIFY2(assets.isAssetExists(it.key()), qPrintable(it.key()));
        }
    }

    void translationsReadCleanlyAndNameKnownTexts()
    {
        const TranslatorService::Result result
            = TranslatorService(AppAssetsPath::filePath(TranslatorService::kAssetFile))
                  .readTranslate();
        // An empty error string means the whole file was read without complaint.
        QCOMPARE(result.error, QString());
        QVERIFY(!result.rows.isEmpty());
        for (const TranslatorService::Row &row : result.rows) {
            const std::optional<AppTranslates::Value> value = AppTranslates::fromKey(row.key);
            // A row whose key matches no catalogue value could never reach a screen, so a misspelt
            // key fails here with its name.
            QVERIFY2(value.has_value(), qPrintable(row.key));
            QVERIFY2(!row.values.value(Translate::kLanguageCode).isEmpty(), qPrintable(row.key));
        }
    }

    void translationTableFeedsTheScreenTexts()
    {
        Translate translate(AppAssetsPath::filePath(TranslatorService::kAssetFile));
        translate.init();
        // Captured by reference, so translate must stay alive as long as the lookup may be called.
        AppTranslates::setTranslateLookup(
            [&translate](const QString &key) { return translate.getTranslate(key); });
        // The shipped Russian texts are the built-in ones, line breaks included.
        for (const AppTranslates::Value value : AppTranslates::values()) {
            const QString key = AppTranslates::key(value);
            // Keys that the table leaves out are skipped, since those texts come from the
            // defaults.
            if (const std::optional<QString> text = translate.getTranslate(key)) {
                QCOMPARE(*text, AppTranslates::defaultText(value));
                QCOMPARE(AppTranslates::toString(value), *text);
            }
        }
        // Makes sure that at least this key is present, as the loop alone would also pass on an
        // empty table. It also proves that the line break is read as a real one.
        QCOMPARE(translate.getTranslate(QStringLiteral("recommendationsTitle")),
                 std::optional<QString>(QStringLiteral("Рекомендуем\nпопробовать")));
    }
};

GS_TEST_MAIN(TestShippedAssets)
#include "tst_ShippedAssets.moc"
