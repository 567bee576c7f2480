/*
 * Checks how the design record is built from several layers and how the free switch functions, the
 * event bus and the QML bridge follow it. A test fills the layers (the fake localization, the
 * default-config flag), then sends a build configuration, which rebuilds the record; the override
 * setters rebuild it again from the same configuration. Results are read from designConfig(), from
 * the completed variant blocks or through the switches. The layers have to be in place before the
 * rebuild that should see them, because changing the fake or the flag triggers nothing by itself.
 */
#include "AppSupport.h"
#include "BuildConfig.h"
#include "DesignSwitches.h"
#include "EventDesignUpdate.h"
#include "LimitedConsoleOutput.h"
#include "PlumeDesign.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {
// Stops the whole run on malformed text. An empty object returned instead would read as a layer
// that sets nothing, and a typo in a literal could pass unnoticed.
QJsonObject jsonObject(const QByteArray &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// Reads the text through the same fromJson() path as a real configuration, so keys in the tests
// are JSON names such as rounded_card, not C++ member names.
DesignConfig design(const QByteArray &text)
{
    return DesignConfig::fromJson(JsonReader(jsonObject(text)));
}

// Forces full opacity, so the tests can write plain RRGGBB: 0x0000AA becomes 0xFF0000AA. Colours
// with an alpha of their own have to be compared through rgba() instead.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(0xff000000u | value);
}

// A localization with layers of its own, to show where they sit in the merge.
class FakeBaseUrl : public ServicePlumeBaseUrl
{
public:
    // Hands out a copy of the public field, so a test's change to the field counts from the next
    // call on and does not reach a copy already taken.
    Localization getLocalization() const override { return localization; }
    Localization localization;
};

// Collects the messages held by the console output, in the order it keeps them. The log tests
// match whole lines or prefixes, so the wording of the service's messages is part of what is
// checked.
QStringList logLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.origin->message;
    return lines;
}
} // namespace

// Fixture with a new registry for each case. m_baseUrl points into an object the registry owns, so
// it is valid only between init() and the reset in cleanup().
class TestServicePlumeDesign : public QObject
{
    Q_OBJECT

    FakeBaseUrl *m_baseUrl = nullptr;
    // Read through the source installed in init() whenever the service asks, so flipping it needs
    // no new service, only another rebuild.
    bool m_useDefault = false;

    ServicePlumeDesign &service() { return di<ServicePlumeDesign>(); }

    // Wraps the design in an otherwise default build configuration. The rebuild runs inside
    // setBuildConfig(), so the new design can be read as soon as this returns, and a layer that
    // does not read throws from here.
    void setBuildDesign(const QByteArray &configJson)
    {
        BuildConfig config;
        config.generalConfig.designConfig = design(configJson);
        di<ServicePlumeBuildConfig>().setBuildConfig(config);
    }

    // Completes the basic block whichever preset is active. With its two siblings this lets one
    // test look at all three variants of the same record, including those the switches would not
    // pick.
    QColor basicColor(const char *key) const
    {
        return ServicePlumeDesign::completeBasic(di<ServicePlumeDesign>().designConfig())
            .colorOf(QLatin1String(key));
    }
    QColor classicColor(const char *key) const
    {
        return ServicePlumeDesign::completeClassic(di<ServicePlumeDesign>().designConfig())
            .colorOf(QLatin1String(key));
    }
    QColor modernColor(const char *key) const
    {
        return ServicePlumeDesign::completeModern(di<ServicePlumeDesign>().designConfig())
            .colorOf(QLatin1String(key));
    }

private slots:
    void init()
    {
        setupSupportDI({});
        AppSupport::init();
        Registry &registry = Registry::instance();
        registry.registerLazySingleton<ServicePlumeBuildConfig>(
            [] { return std::make_unique<ServicePlumeBuildConfig>(); });
        // The factory runs at the first di<ServicePlumeDesign>(). Installing the flag source there
        // means the service has it before any test code can reach the service.
        registry.registerLazySingleton<ServicePlumeDesign>([this] {
            auto design = std::make_unique<ServicePlumeDesign>();
            design->setUseDefaultConfigSource([this] { return m_useDefault; });
            return design;
        });
        // Registers the fake under the base type, so the service finds it as its ordinary
        // dependency, and keeps a plain pointer for the tests to write through.
        registry.registerLazySingleton<ServicePlumeBaseUrl>([this] {
            auto baseUrl = std::make_unique<FakeBaseUrl>();
            m_baseUrl = baseUrl.get();
            return baseUrl;
        });
        // Forces the lazy factory to run now. Without this m_baseUrl would still be null when a
        // test writes a localization before anything else has asked for the service.
        di<ServicePlumeBaseUrl>();
        m_useDefault = false;
    }

    void cleanup()
    {
        // Destroys the fake along with the other singletons, so the pointer to it is cleared right
        // after.
        Registry::instance().reset();
        m_baseUrl = nullptr;
    }

    void startsWithTheDefaultRecord()
    {
        // Compares the full text, so a field that gains a default value shows up here. The three
        // variant blocks are present but empty: built-in values are filled in on completion and
        // are not stored in the record.
        QCOMPARE(service().designConfig().toJsonString(),
                 QStringLiteral(R"({"design_config_basic":{},"design_config_classic":{},)"
                                R"("design_config_modern":{},"preset":"basic"})"));
        QVERIFY(service().isBasic());
        QVERIFY(service().isLight());
        // Before any configuration the switches use the built-in basic values.
        QCOMPARE(configSwitch([](const DesignConfigBasic &b) { return b.general(); },
                              [](const DesignConfigClassic &) { return QColor(); },
                              [](const DesignConfigModern &) { return QColor(); }),
                 rgb(0xFF1E1E));
    }

    // Layers, highest first: overrides, brand (only when exactly one), localization, build
    // configuration, default record.
    void mergeOrder_data()
    {
        // Each column holds a preset name for one layer, and an empty one means that the layer
        // leaves the preset unset. A single field is enough to show which layer won.
        QTest::addColumn<QString>("override");
        QTest::addColumn<QStringList>("brands");
        QTest::addColumn<QString>("localization");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing set") << "" << QStringList() << ""
                                     << ""
                                     << "basic";
        QTest::newRow("build only") << "" << QStringList() << ""
                                    << "modern"
                                    << "modern";
        QTest::newRow("localization over build") << "" << QStringList() << "classic"
                                                 << "modern"
                                                 << "classic";
        QTest::newRow("one brand over localization") << "" << QStringList { "modern" } << "classic"
                                                     << "basic"
                                                     << "modern";
        // Both brands name the same preset, and still neither counts: the number of brands
        // decides, not whether they agree. The result falls through to the localization's
        // "classic".
        QTest::newRow("two brands: no brand layer")
            << "" << QStringList { "modern", "modern" } << "classic"
            << "basic"
            << "classic";
        QTest::newRow("override over everything")
            << "classic" << QStringList { "modern" } << "modern"
            << "modern"
            << "classic";
    }
    void mergeOrder()
    {
        QFETCH(QString, override);
        QFETCH(QStringList, brands);
        QFETCH(QString, localization);
        QFETCH(QString, build);
        QFETCH(QString, expected);
        // Brands are part of the localization, so they go into the fake, and they have to be there
        // before setBuildConfig() is called below.
        for (const QString &preset : brands) {
            Brand brand;
            brand.designConfig.preset = preset;
            m_baseUrl->localization.brands.append(brand);
        }
        if (!localization.isEmpty())
            m_baseUrl->localization.designConfig.preset = localization;
        BuildConfig config;
        if (!build.isEmpty())
            config.generalConfig.designConfig.preset = build;
        di<ServicePlumeBuildConfig>().setBuildConfig(config);
        // The override comes last and rebuilds from the configuration already given, so the final
        // record has every layer of the row in it.
        if (!override.isEmpty())
            service().setDesignConfigType(override);
        QCOMPARE(service().designConfig().preset, expected);
    }

    // A block comes whole from the highest layer that has it; what it lacks comes from the
    // theme preset, not from the same block in a lower layer.
    void mergeIsShallow()
    {
        m_baseUrl->localization.designConfig
            = design(R"({"design_config_basic":{"general":"0000aa"},"rounded_card":3})");
        // Sent after the localization is filled, because this call does the merge.
        setBuildDesign(R"({"design_config_basic":{"general":"00aa00","hint":"aa0000"},)"
                       R"("rounded_card":9,"button_border_radius":5})");
        QCOMPARE(basicColor("general"), rgb(0x0000AA));
        // The build layer's hint, aa0000, is lost with the rest of its block, since the
        // localization has a design_config_basic of its own. The value seen is the one from the
        // light basic preset.
        QCOMPARE(basicColor("hint"), rgb(0xFFF1DC));
        // Plain fields are merged one at a time: rounded_card is in both layers and the
        // localization's 3 beats 9, while button_border_radius is only in the build layer and its
        // 5 comes through.
        QCOMPARE(service().designConfig().roundedCard, 3.0);
        QCOMPARE(service().designConfig().buttonBorderRadius, 5.0);
    }

    void modernWithoutThemeUsesLightPreset()
    {
        setBuildDesign(R"({"preset":"modern","design_config_modern":{"general":"010101"}})");
        QVERIFY(service().isModern());
        // The record keeps the theme unset. Light is worked out when it is needed, so code that
        // reads colorTheme directly has to handle the empty case.
        QVERIFY(!service().designConfig().colorTheme);
        QCOMPARE(modernColor("general"), rgb(0x010101));
        // The light preset, not the built-in default (5F4E11).
        QCOMPARE(modernColor("process"), rgb(0xD8B845));
        QVERIFY(service().isLight());
    }

    void themePresets_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<uint>("basicPlain1");
        QTest::addColumn<uint>("classicGeneral");
        QTest::addColumn<uint>("modernProcess");
        // Without a theme each variant falls back to its own default. The classic value here
        // equals the one in the dark row, while the other two equal those in the light row.
        QTest::newRow("no theme: basic light, classic dark, modern light")
            << "" << 0xFEFEFEu << 0xD1B155u << 0xD8B845u;
        QTest::newRow("light") << "light" << 0xFEFEFEu << 0x977C2Cu << 0xD8B845u;
        QTest::newRow("dark") << "dark" << 0x000000u << 0xD1B155u << 0xAB900Au;
    }
    void themePresets()
    {
        QFETCH(QString, theme);
        QFETCH(uint, basicPlain1);
        QFETCH(uint, classicGeneral);
        QFETCH(uint, modernProcess);
        // The preset is classic in every row, yet all three variants are checked below: a theme
        // colours the inactive blocks too.
        setBuildDesign(
            theme.isEmpty()
                ? QByteArray(R"({"preset":"classic"})")
                : QStringLiteral(R"({"preset":"classic","color_theme":"%1"})").arg(theme).toUtf8());
        QCOMPARE(basicColor("plain_1"), rgb(basicPlain1));
        QCOMPARE(classicColor("general"), rgb(classicGeneral));
        QCOMPARE(modernColor("process"), rgb(modernProcess));
        // Every block is complete after a rebuild.
        const DesignConfig &config = service().designConfig();
        // The casts give the three pointers one common type, which the braced list needs for its
        // element type to be deduced.
        for (const DesignVariantBlock *block :
             { static_cast<const DesignVariantBlock *>(config.designConfigBasic.get()),
               static_cast<const DesignVariantBlock *>(config.designConfigClassic.get()),
               static_cast<const DesignVariantBlock *>(config.designConfigModern.get()) }) {
            for (const QString &key : block->colorKeys())
                QVERIFY(block->color(key).has_value());
            for (const QString &key : block->styleKeys())
                QVERIFY(block->style(key).has_value());
        }
        // The theme override beats the configured one.
        service().setDesignConfigColor(QStringLiteral("light"));
        // Holds in every row, the dark one included, where the configured theme alone gives
        // D1B155.
        QCOMPARE(classicColor("general"), rgb(0x977C2C));
        QVERIFY(service().isLight());
        // An empty optional removes the override instead of setting a theme, so the colour goes
        // back to what the row configured.
        service().setDesignConfigColor(std::nullopt);
        QCOMPARE(classicColor("general"), rgb(classicGeneral));
    }

    // The switches keep the completed block between rebuilds; every rebuild must be seen.
    void switchesFollowEveryRebuild()
    {
        // The other two branches return an invalid colour, so picking the wrong variant cannot
        // look like a right answer.
        const auto classicGeneral = [] {
            return configSwitch([](const DesignConfigBasic &) { return QColor(); },
                                [](const DesignConfigClassic &c) { return c.general(); },
                                [](const DesignConfigModern &) { return QColor(); });
        };
        setBuildDesign(R"({"preset":"classic","design_config_classic":{"general":"010101"}})");
        QCOMPARE(classicGeneral(), rgb(0x010101));
        // Asked twice on purpose: the second call goes through the block kept from the first and
        // has to give the same colour.
        QCOMPARE(classicGeneral(), rgb(0x010101));
        setBuildDesign(R"({"preset":"classic","design_config_classic":{"general":"020202"}})");
        QCOMPARE(classicGeneral(), rgb(0x020202));
        service().setDesignConfigColor(QStringLiteral("light"));
        QCOMPARE(classicGeneral(), rgb(0x020202)); // the configured colour beats the preset
        service().setDesignConfigType(QStringLiteral("basic"));
        // The override moves the choice to the basic branch, whose colour is invalid. A classic
        // block kept from before the rebuild would still give 020202.
        QVERIFY(!classicGeneral().isValid());
    }

    void languageOverrides()
    {
        // The basic block sets its own small style, and its languages entry then changes it: "ru"
        // replaces big and sets small to null, while "en" touches medium only.
        setBuildDesign(R"({"preset":"basic","design_config_basic":{"small":{"font_family":"Own"},)"
                       R"("languages":{"ru":{"big":{"font_family":"fonts/Ru.ttf","size":99},)"
                       R"("small":null},"en":{"medium":{"font_family":"En"}}}}})");
        const DesignConfigBasic basic = ServicePlumeDesign::completeBasic(service().designConfig());
        // The configured family is a file path, and the folder and extension are dropped:
        // "fonts/Ru.ttf" becomes "Ru".
        QCOMPARE(basic.big().fontFamily, QStringLiteral("Ru"));
        QCOMPARE(basic.big().fontSize, 99.0);
        // A null entry removes the block's own style; the built-in one fills in.
        QCOMPARE(basic.small(), DesignConfigBasicOptional::builtInStyles().value("small"));
        // Only the "ru" entry applies.
        QCOMPARE(basic.medium(), DesignConfigBasicOptional::builtInStyles().value("medium"));

        // The service logs each replacement with the old value before the arrow and the new one
        // after it. A null is logged like any other replacement, which is how a removed style can
        // be traced.
        const QStringList lines = logLines();
        QVERIFY(lines.contains(QStringLiteral("[ServicePlumeDesign.buildDesignConfig] "
                                              "languageCode[ru]")));
        QVERIFY(lines.contains(QStringLiteral(
            "[ServicePlumeDesign.buildDesignConfig] Замена key[small]     "
            R"([{"size":null,"height":null,"font_family":"Own","letter_spacing":null}])"
            " -> [null]")));
        QVERIFY(
            lines.contains(QStringLiteral("[ServicePlumeDesign.buildDesignConfig] overrides[{}]")));
    }

    void topLevelStylesGoToTheActiveVariantOnly_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << "basic";
        QTest::newRow("classic") << "classic";
        QTest::newRow("modern") << "modern";
        // A preset that names no variant has no active block, so the top-level styles must reach
        // none of the three, although the switches fall back to basic for such a preset.
        QTest::newRow("none of the three") << "dark";
    }
    void topLevelStylesGoToTheActiveVariantOnly()
    {
        QFETCH(QString, preset);
        // The same generic title style and general colour are offered at the top level in each
        // row, outside every variant block, so only the preset decides who receives them.
        setBuildDesign(QStringLiteral(R"({"preset":"%1",)"
                                      R"("font_styles":{"title":{"font_family":"T","size":33}},)"
                                      R"("color_styles":{"general":"123456"}})")
                           .arg(preset)
                           .toUtf8());
        const DesignConfig &config = service().designConfig();
        const bool classic = preset == QLatin1String("classic");
        // Outside the classic row the title keeps the family built into the classic variant.
        QCOMPARE(ServicePlumeDesign::completeClassic(config).title().fontFamily,
                 classic ? QStringLiteral("T") : QStringLiteral("Helsa Display"));
        // Each line compares two truths: the variant has the top-level colour exactly when it is
        // the active one. This catches both a missing style and one that leaks into another
        // variant.
        QCOMPARE(basicColor("general") == rgb(0x123456), preset == QLatin1String("basic"));
        QCOMPARE(classicColor("general") == rgb(0x123456), classic);
        QCOMPARE(modernColor("general") == rgb(0x123456), preset == QLatin1String("modern"));
    }

    void overridesPostEventsAndClear()
    {
        int posted = 0;
        // The handler refers to the local counter, so the subscription is kept and ended at the
        // close of the test, before the counter goes away.
        auto subscriber = di<ToolsEventBus>().subscribe<EventDesignUpdate>(
            [&posted](const EventDesignUpdate &) { ++posted; });
        QSignalSpy rebuilt(&service(), &ServicePlumeDesign::designRebuilt);

        setBuildDesign(R"({"preset":"modern"})");
        QCOMPARE(posted, 0); // a configuration update announces nothing on the bus
        QCOMPARE(rebuilt.count(), 1);

        // Each override setter does two things: it rebuilds the record and posts one event on the
        // bus. Clearing an override counts as a change and posts as well.
        service().setDesignConfigType(QStringLiteral("classic"));
        QCOMPARE(posted, 1);
        QVERIFY(service().designConfig().isClassic());
        QCOMPARE(service().preset(), QStringLiteral("classic"));

        service().setDesignConfigType(std::nullopt);
        QCOMPARE(posted, 2);
        // With the type override gone the configured "modern" shows again, so the configuration
        // was kept beneath the override and not replaced by it.
        QVERIFY(service().isModern());

        service().setDesignConfigColor(QStringLiteral("dark"));
        QCOMPARE(posted, 3);
        QVERIFY(service().isDark());
        // One rebuild from the configuration and three from the setters, against three posted
        // events.
        QCOMPARE(rebuilt.count(), 4);
        subscriber->unsubscribe();
    }

    void defaultConfigSwitch()
    {
        setBuildDesign(R"({"preset":"modern","color_theme":"dark","rounded_card":7})");
        m_baseUrl->localization.designConfig = design(R"({"preset":"classic"})");
        // Only a flag, so the record still holds the old merge until the rebuild on the next line.
        m_useDefault = true;
        service().onBuildConfigUpdate(di<ServicePlumeBuildConfig>().getBuildConfig());
        QVERIFY(service().isBasic());
        // With the flag on, both the build and the localization layers are left out: the card
        // radius 7, the dark theme and the localization's classic preset are all gone.
        QVERIFY(!service().designConfig().roundedCard);
        QVERIFY(!service().designConfig().colorTheme);
        QCOMPARE(classicColor("general"), rgb(0xD1B155)); // classic's own default: dark
        // The overrides still apply.
        service().setDesignConfigType(QStringLiteral("modern"));
        service().setDesignConfigColor(QStringLiteral("dark"));
        QVERIFY(service().isModern());
        QCOMPARE(modernColor("general"), rgb(0x490606));
        // An unset field is left out of the JSON altogether and not written as null.
        QCOMPARE(service().designConfig().toJson().count("rounded_card"), 0u);
    }

    // The design is built from the build configuration it is handed, not from whatever the
    // build-configuration service holds, and the override rebuilds keep using that one.
    void buildConfigurationIsHandedIn()
    {
        // Puts classic into the build-configuration service, then hands modern to the design
        // service directly, so the two disagree from here on.
        setBuildDesign(R"({"preset":"classic"})");
        QVERIFY(service().designConfig().isClassic());
        BuildConfig handed;
        handed.generalConfig.designConfig = design(R"({"preset":"modern","rounded_card":7})");
        service().onBuildConfigUpdate(handed);
        QVERIFY(service().isModern());
        // The service keeps the configuration it was handed, compared here as JSON text.
        QCOMPARE(service().buildConfig().toJsonString(), handed.toJsonString());
        // If this rebuild asked the build-configuration service again, the result would be classic
        // without a card radius. Staying modern with 7 shows that it starts from the kept copy.
        service().setDesignConfigColor(QStringLiteral("dark"));
        QVERIFY(service().isModern());
        QVERIFY(service().isDark());
        QCOMPARE(service().designConfig().roundedCard, std::optional<double>(7));
    }

    // Without a source of its own the service reads the stored debug switch.
    void defaultConfigSwitchFromStorage()
    {
        // An empty function removes the source installed in init(), and with it the link to
        // m_useDefault.
        service().setUseDefaultConfigSource({});
        setBuildDesign(R"({"preset":"modern"})");
        QVERIFY(service().isModern());
        // Writing the key rebuilds nothing, so the update is sent again by hand. The same
        // configuration that gave modern now gives basic.
        di<ToolsStorage>().putBool(ServicePlumeDesign::kKeyUseDefaultConfig, true);
        service().onBuildConfigUpdate(di<ServicePlumeBuildConfig>().getBuildConfig());
        QVERIFY(service().isBasic());
    }

    void switches_data()
    {
        // "picked" is the branch the switches take, while "basic" and "modern" are what the
        // predicates report. They are separate columns because an unknown preset makes them
        // differ.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("basic");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("divider");
        QTest::newRow("basic") << "basic"
                               << ""
                               << "b" << true << false << false << 1.0;
        QTest::newRow("basic dark") << "basic"
                                    << "dark"
                                    << "b" << true << false << true << 1.0;
        QTest::newRow("classic") << "classic"
                                 << ""
                                 << "c" << false << false << true << 1.5;
        QTest::newRow("classic light") << "classic"
                                       << "light"
                                       << "c" << false << false << false << 1.5;
        QTest::newRow("modern") << "modern"
                                << ""
                                << "m" << false << true << false << 2.0;
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "m" << false << true << true << 2.0;
        // The switches fall back to the basic branch, so "b" and the divider 1.0 are expected, yet
        // isBasic() is false. Code that needs the fallback should use a switch and not test
        // isBasic().
        QTest::newRow("unknown preset uses basic") << "dark"
                                                   << ""
                                                   << "b" << false << false << false << 1.0;
    }
    void switches()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, picked);
        QFETCH(bool, basic);
        QFETCH(bool, modern);
        QFETCH(bool, dark);
        QFETCH(double, divider);
        // The theme key is added only when the row has one, because an absent theme is what
        // selects each variant's own default.
        QJsonObject json { { QStringLiteral("preset"), preset } };
        if (!theme.isEmpty())
            json.insert(QStringLiteral("color_theme"), theme);
        setBuildDesign(QJsonDocument(json).toJson());
        QCOMPARE(configSwitch([](const DesignConfigBasic &) { return QStringLiteral("b"); },
                              [](const DesignConfigClassic &) { return QStringLiteral("c"); },
                              [](const DesignConfigModern &) { return QStringLiteral("m"); }),
                 picked);
        QCOMPARE(isBasic(), basic);
        QCOMPARE(isModern(), modern);
        QCOMPARE(isDark(), dark);
        QCOMPARE(isLight(), !dark);
        QCOMPARE(getColorTheme(), dark ? ColorTheme::dark : ColorTheme::light);
        QCOMPARE(dividerSize(), divider);
        // When its variant is not picked, the helper returns the default value of the result type,
        // 0 or an empty string. It follows the same choice as the switches, so onlyBasic() gives 5
        // for the unknown preset too.
        QCOMPARE(onlyBasic([] { return 5; }), picked == QLatin1String("b") ? 5 : 0);
        QCOMPARE(onlyModern([] { return QStringLiteral("x"); }),
                 picked == QLatin1String("m") ? QStringLiteral("x") : QString());
    }

    void textSwitchScalesTheSize()
    {
        setBuildDesign(R"({"preset":"classic"})");
        service().setFontScaleSource([] { return 1.5; });
        const TextStyle big = textSwitch([](const DesignConfigBasic &b) { return b.big(); },
                                         [](const DesignConfigClassic &c) { return c.big(); },
                                         [](const DesignConfigModern &m) { return m.big(); });
        // The classic big style is 110, and 110 × 1.5 = 165. The scale is applied as the switch
        // hands out the style, with no rebuild after the source was set.
        QCOMPARE(big.fontSize, 165.0);
        QCOMPARE(big.fontFamily, QStringLiteral("Helsa Display"));
        const TextStyle unsized = textSwitch([](const auto &) { return TextStyle(); },
                                             [](const auto &) { return TextStyle(); },
                                             [](const auto &) { return TextStyle(); });
        // A style without a size still gets one: 14 × 1.5 = 21, so callers need not handle an
        // unset size.
        QCOMPARE(unsized.fontSize, 21.0);
    }

    // A layer that does not read fails the rebuild; the previous record stays in force.
    void failedRebuildKeepsThePreviousRecord()
    {
        setBuildDesign(R"({"preset":"modern"})");
        // Kept as text, since designConfig() gives access to the current record and would not
        // preserve the earlier state if that record were replaced.
        const QString before = service().designConfig().toJsonString();
        BuildConfig broken;
        // A language entry that puts a text style where the block has a colour.
        broken.generalConfig.designConfig
            = design(R"({"preset":"classic","design_config_classic":{"languages":{"ru":)"
                     R"({"general":{"font_family":"X"}}}}})");
        // The read error travels out through setBuildConfig(), so whoever sends a configuration
        // has to expect it.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 di<ServicePlumeBuildConfig>().setBuildConfig(broken));
        // The broken layer also asks for classic. Finding the record unchanged shows that nothing
        // of it is taken over unless the whole rebuild succeeds.
        QCOMPARE(service().designConfig().toJsonString(), before);
    }

    void resultLogKeepsCredentialsOut()
    {
        setBuildDesign(R"({"click_house_password":"pa55word","preset":"basic"})");
        // The field does reach the record, so its absence from the log is due to how the result is
        // printed and not to the value being dropped.
        QCOMPARE(service().designConfig().clickHousePassword, QStringLiteral("pa55word"));
        // Guards against an empty pass: without the result line in the log, the search above it
        // would prove nothing.
        bool sawResult = false;
        for (const QString &line : logLines()) {
            QVERIFY2(!line.contains(QLatin1String("pa55word")), qPrintable(line));
            sawResult = sawResult
                || line.startsWith(
                    QStringLiteral("[ServicePlumeDesign.onBuildConfigUpdate] результат {"));
        }
        QVERIFY(sawResult);
    }

    void qmlObjectFollowsTheDesign()
    {
        // The bridge is created over a service that has seen no configuration yet, so it has to
        // answer from the default record at once.
        PlumeDesign bridge(service());
        QSignalSpy changed(&bridge, &PlumeDesign::changed);
        QCOMPARE(bridge.preset(), QStringLiteral("basic"));
        QCOMPARE(bridge.colors().value(QStringLiteral("general")).value<QColor>(), rgb(0xFF1E1E));

        service().setFontScaleSource([] { return 2.0; });
        setBuildDesign(R"({"preset":"modern","color_theme":"dark","preloader_tone":"66000000",)"
                       R"("caps":false})");
        // The new scale source and the new configuration together give one signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(bridge.isModern());
        QVERIFY(bridge.isDark());
        QCOMPARE(bridge.colorTheme(), QStringLiteral("dark"));
        QCOMPARE(bridge.dividerSize(), 2.0);
        QCOMPARE(bridge.color(QStringLiteral("general")), rgb(0x490606));
        QCOMPARE(bridge.colors().value(QStringLiteral("general")).value<QColor>(), rgb(0x490606));
        // Colours and text styles are kept in separate maps, and a style key such as "title"
        // belongs to fonts().
        QVERIFY(!bridge.colors().contains(QStringLiteral("title")));
        // An unknown key gives a usable transparent colour, while configColor() returns an invalid
        // one for a field that is not set. Callers can tell "not configured" only in the second
        // case.
        QCOMPARE(bridge.color(QStringLiteral("no_such_key")), QColor(Qt::transparent));
        // Eight digits are read with alpha first: 66000000 is black with alpha 0x66.
        QCOMPARE(bridge.configColor(QStringLiteral("preloader_tone")).rgba(), 0x66000000u);
        QVERIFY(!bridge.configColor(QStringLiteral("banner_label_text_color")).isValid());
        // The scale of 2 applies to the size, so 84 stands for an unscaled 42, and the font
        // carries it in pixels.
        QCOMPARE(bridge.fontSize(QStringLiteral("name")), 84.0);
        QCOMPARE(bridge.font(QStringLiteral("name")).pixelSize(), 84);
        QCOMPARE(bridge.font(QStringLiteral("name")).weight(), QFont::Weight(800));
        // The line height is a ratio, 40 to 42, both unscaled, so it does not change with the font
        // scale.
        QCOMPARE(bridge.lineHeight(QStringLiteral("name")), 40.0 / 42.0);
        QCOMPARE(bridge.textStyle(QStringLiteral("big")).value(QStringLiteral("stretch")).toInt(),
                 55);
        // The arguments stand for basic, classic and modern in that order: modern gives 3 here,
        // and after the override below classic gives 2.
        QCOMPARE(bridge.pick(1, 2, 3).toInt(), 3);
        // The configuration sets "caps" to false, so the text comes back in its own case.
        QCOMPARE(bridge.upperIfDefault(QStringLiteral("Итого")), QStringLiteral("Итого"));

        service().setDesignConfigType(QStringLiteral("classic"));
        // An override reaches the bridge through the same signal as a configuration update, once
        // per rebuild.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(bridge.pick(1, 2, 3).toInt(), 2);
        QVERIFY(bridge.fonts().contains(QStringLiteral("title")));
    }
};

GS_TEST_MAIN(TestServicePlumeDesign)
#include "tst_ServicePlumeDesign.moc"
