/*
 * Checks how a design configuration is read from JSON, held in typed fields and written back,
 * along with the built-in styles and colours of the basic, classic and modern variants. Most cases
 * follow one path: a JSON literal is parsed by Qt, wrapped in a JsonReader rooted at "config",
 * turned into a DesignConfig, and then inspected by field or by its written text. Expected
 * failures arrive as a JsonReadError whose path names the offending key. The later cases skip the
 * top-level record and compare the complete variants, their light and dark presets and the copy
 * functions directly. Slots share no state, since each builds its own configuration.
 */
#include "DesignConfig.h"
#include "DesignConfigBasic.h"
#include "DesignConfigClassic.h"
#include "DesignConfigModern.h"
#include "JsonReadError.h"
#include "PlumeJson.h"
#include "TestMain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Parses test input with Qt's own parser, so that malformed text is told apart from well-formed
// JSON that the configuration rejects. A root that is not an object, such as a list, comes back as
// an empty object.
QJsonObject jsonObject(const QByteArray &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Aborts the whole run. Carrying on would hand back an empty object, and a typo in a literal
    // could then pass for a configuration with nothing set.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// The name "config" becomes the first element of every error path raised below this reader, which
// is why the expected paths in strictFailures_data start with it. Changing it here means changing
// them too. A JsonReadError is passed on to the caller.
DesignConfig read(const QByteArray &text)
{
    return DesignConfig::fromJson(JsonReader(jsonObject(text), QStringLiteral("config")));
}

// Gives a view for looking up values by key. QJsonObject keeps its keys sorted, so the order in
// which the model wrote them is lost here; use keysInOrder on toJson() when order matters.
QJsonObject written(const JsonSerializableModel &model)
{
    return PlumeJson::toQtObject(model.toJson());
}

// Sets the alpha byte to ff, so table values can be given as six hex digits: 0x010203 becomes
// 0xff010203, an opaque colour. Any alpha in the argument is overridden.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(0xff000000u | value);
}

// Walks the ordered JSON itself rather than a QJsonObject, so the list shows the order in which
// keys were written.
QStringList keysInOrder(const OrderedJson &json)
{
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}
} // namespace

// QtTest runs each private slot as a case, and calls a slot ending in _data first to fill the rows
// for the slot of the same name. The column names and types there must match the QFETCH lines in
// its partner.
class TestDesignConfig : public QObject
{
    Q_OBJECT

private slots:
    // Absent keys must stay unset instead of taking defaults, or the output would grow keys that
    // the input never had. With no preset, none of the three variant tests holds.
    void emptyObjectRoundTrip()
    {
        const DesignConfig config = read("{}");
        QCOMPARE(config.toJsonString(), QStringLiteral("{}"));
        QVERIFY(!config.preset);
        QVERIFY(!config.designConfigBasic);
        QVERIFY(!config.isBasic() && !config.isClassic() && !config.isModern());
    }

    // Every key, carried or read, comes back with the same value; nulls are left out.
    void fullRecordRoundTrip()
    {
        // QFINDTESTDATA yields an empty string when it cannot find the file, in which case the
        // open below fails and ends the case.
        QFile file(QFINDTESTDATA("app/plume/data/design_config_full.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const DesignConfig config = read(text);

        QJsonObject expected = jsonObject(text);
        expected.remove(QStringLiteral("confirmation_loyalty_status")); // null: not set
        // This object also serves as the input of the second pass. Its keys are sorted, so that
        // pass shows as well that the written order does not depend on the order of the input.
        const QJsonObject actual = written(config);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // A key missing from the output yields an undefined value, which differs from any
            // value in the fixture, so lost keys are caught here along with changed ones. In the
            // message such a key prints as an empty object.
            if (actual.value(it.key()) != it.value())
                QFAIL(qPrintable(
                    QStringLiteral("key %1: %2 != %3")
                        .arg(it.key(),
                             QString::fromUtf8(
                                 QJsonDocument(QJsonObject { { "v", actual.value(it.key()) } })
                                     .toJson(QJsonDocument::Compact)),
                             QString::fromUtf8(QJsonDocument(QJsonObject { { "v", it.value() } })
                                                   .toJson(QJsonDocument::Compact)))));
        }
        // The loop walks only the expected keys, so this comparison is what catches extra ones.
        // Both lists come out sorted, so order plays no part.
        QCOMPARE(actual.keys(), expected.keys());

        // A second pass changes nothing.
        QCOMPARE(DesignConfig::fromJson(JsonReader(actual)).toJsonString(), config.toJsonString());

        // Keys are written in the fixed order of the record, not alphabetically.
        const QStringList order = keysInOrder(config.toJson());
        QCOMPARE(order.first(), QStringLiteral("active_order"));
        // Each pair compared here and below runs against the alphabet: "click_house_password",
        // "map_style" and "tab_active_text_color" would come first in a sorted object.
        QVERIFY(order.indexOf(QStringLiteral("click_house_user_name"))
                < order.indexOf(QStringLiteral("click_house_password")));
        QVERIFY(order.indexOf(QStringLiteral("nearest_time"))
                < order.indexOf(QStringLiteral("map_style")));
        QVERIFY(order.indexOf(QStringLiteral("tapbar_settings"))
                < order.indexOf(QStringLiteral("tab_active_text_color")));
        QCOMPARE(order.last(), QStringLiteral("time_changing_control"));

        // Read values land in their typed fields.
        QCOMPARE(config.preset, QStringLiteral("classic"));
        QCOMPARE(config.colorTheme, ColorTheme::dark);
        QCOMPARE(config.buttonBorderRadius, 12.5);
        // rgba() holds alpha in its top byte, so 0xcc303030 checks that a partly transparent
        // colour keeps its alpha of cc and is not made opaque.
        QCOMPARE(config.preloaderTone->rgba(), 0xcc303030u);
        QCOMPARE(config.stopList, QStringLiteral("hide"));
        QCOMPARE(config.splashScreenSurfaceColor, QStringLiteral("FFFFFF"));
        QCOMPARE(config.tapbarSettings->first().order, 1);
        QCOMPARE(config.categorySchedule->value(QStringLiteral("lunch")).to,
                 QStringLiteral("15:00"));
        QCOMPARE(config.designConfigBasic->style(QStringLiteral("small"))->letterSpacing, 4.0);
        // An entry that is present but empty differs from an absent one. The contains() check has
        // to come with the next one, because value() on a missing key would also give an empty
        // optional.
        QVERIFY(config.designConfigBasic->languages->value(QStringLiteral("ru"))
                    .contains(QStringLiteral("small")));
        QVERIFY(!config.designConfigBasic->languages->value(QStringLiteral("ru"))
                     .value(QStringLiteral("small"))
                     .has_value());
        QCOMPARE(config.fontStyles->style(QStringLiteral("title"))->axis(QStringLiteral("wdth")),
                 60.0);
        // The alpha here is 12, the first pair of digits, followed by red 34, green 56 and blue
        // 78.
        QCOMPARE(config.colorStyles->color(QStringLiteral("flex_background"))->rgba(), 0x12345678u);
    }

    // The input lists a colour, then the languages, then a style, which is the reverse of the
    // order expected on output. A writer that merely echoed the input order would fail.
    void blockWritesStylesThenLanguagesThenColours()
    {
        const DesignConfig config = read(R"({"design_config_basic":{"general":"ff000000",)"
                                         R"("languages":{"ru":{}},"medium":{"font_family":"A"},)"
                                         R"("title":{"font_family":"T"},"dark_2":"ff000000"}})");
        // "title" and "dark_2" are not keys of the basic block and are dropped.
        QCOMPARE(keysInOrder(config.designConfigBasic->toJson()),
                 (QStringList { "medium", "languages", "general" }));
    }

    // These fields keep the JSON type they arrived with: "Off" is not turned into a boolean, 2.5
    // stays a number and a nested list may mix types. Interpretation happens only on request, as
    // isDefaultUpperCase() does with caps.
    void looseValuesKeptAsReceived()
    {
        const DesignConfig config
            = read(R"({"caps":"Off","apple_tracking":{"a":[1,"b"]},)"
                   R"("mychoice":2.5,"questionnaire":{"sex":null,"email":7}})");
        QCOMPARE(written(config).value(QStringLiteral("caps")), QJsonValue(QStringLiteral("Off")));
        QCOMPARE(written(config).value(QStringLiteral("mychoice")), QJsonValue(2.5));
        QCOMPARE(JsonText::dump(config.toJson()["apple_tracking"]),
                 QStringLiteral(R"({"a":[1,"b"]})"));
        // The null member is left out, while the number 7 is kept as a number and not converted to
        // text.
        QCOMPARE(JsonText::dump(config.questionnaire->toJson()), QStringLiteral(R"({"email":7})"));
        // The stored text is still "Off", yet it is understood as false. Without a caps value the
        // answer would be true, as the "basic" row of derivedValues shows.
        QVERIFY(!config.isDefaultUpperCase());
    }

    // Inside these small records a missing or null text becomes an empty string and is written
    // out, unlike the top level, where an unset key is omitted. An empty category_schedule entry
    // therefore comes back with both "from" and "to".
    void subRecordsFillDefaults()
    {
        const DesignConfig config = read(R"({"tapbar_settings":[{"order":2.7}],)"
                                         R"("button_bar_settings":[{}],"maps":{"api_key":null},)"
                                         R"("category_schedule":{"x":{}}})");
        const TapBarSetting tap = config.tapbarSettings->first();
        // The fraction is cut off, not rounded: 2.7 gives 2, where rounding would give 3.
        QCOMPARE(tap.order, 2);
        QCOMPARE(JsonText::dump(tap.toJson()),
                 QStringLiteral(R"({"deeplink":"","icon":"","icon_active":"","order":2})"));
        QCOMPARE(JsonText::dump(config.buttonBarSettings->first().toJson()),
                 QStringLiteral(R"({"link":""})"));
        // Only api_key was given, and as null, yet five keys are written. The expected text also
        // fixes their order, since dump() output is compared as a plain string.
        QCOMPARE(JsonText::dump(config.maps->toJson()),
                 QStringLiteral(R"({"map_service":"","homescreen_map":"","map_style":"",)"
                                R"("api_key":"","yandex_web_api_key":""})"));
        QCOMPARE(JsonText::dump(config.categorySchedule->value(QStringLiteral("x")).toJson()),
                 QStringLiteral(R"({"from":"","to":""})"));
        // An empty list is a value: written back as such.
        QCOMPARE(JsonText::dump(read(R"({"service_products":[]})").toJson()),
                 QStringLiteral(R"({"service_products":[]})"));
    }

    // Rows for the lenient reading of decimal fields. A number, or text holding one with optional
    // blanks around it, is accepted; anything else leaves the field unset without raising an
    // error, in contrast to the strict fields in strictFailures_data.
    void numberForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isSet");
        QTest::newRow("number 12") << QByteArray(R"({"button_border_radius":12})") << true;
        QTest::newRow("number 12.0") << QByteArray(R"({"button_border_radius":12.0})") << true;
        QTest::newRow("string 12") << QByteArray(R"({"button_border_radius":"12"})") << true;
        QTest::newRow("padded") << QByteArray(R"({"button_border_radius":"  12  "})") << true;
        // Only a point is taken as the decimal separator. "12,5" is rejected whole and is not read
        // as 12.
        QTest::newRow("decimal comma") << QByteArray(R"({"button_border_radius":"12,5"})") << false;
        QTest::newRow("object") << QByteArray(R"({"button_border_radius":{}})") << false;
    }
    void numberForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isSet);
        const DesignConfig config = read(json);
        QCOMPARE(config.buttonBorderRadius.has_value(), isSet);
        // Every accepted form is written as 12.0, so text such as "  12  " comes back as a number.
        // The value is normalised, not echoed.
        QCOMPARE(config.toJsonString(),
                 isSet ? QStringLiteral(R"({"button_border_radius":12.0})") : QStringLiteral("{}"));
    }

    // Only the exact lower-case names are recognised. An unknown name, another letter case or a
    // value of the wrong type leaves the theme unset and the key out of the output, with no error.
    void colorTheme_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        QTest::newRow("light") << QByteArray(R"({"color_theme":"light"})")
                               << R"({"color_theme":"light"})";
        QTest::newRow("dark") << QByteArray(R"({"color_theme":"dark"})")
                              << R"({"color_theme":"dark"})";
        QTest::newRow("Dark") << QByteArray(R"({"color_theme":"Dark"})") << "{}";
        QTest::newRow("number") << QByteArray(R"({"color_theme":1})") << "{}";
        QTest::newRow("null") << QByteArray(R"({"color_theme":null})") << "{}";
    }
    void colorTheme()
    {
        QFETCH(QByteArray, json);
        // This local hides the helper function written() for the rest of the slot, so the output
        // is compared as text through toJsonString().
        QFETCH(QString, written);
        QCOMPARE(read(json).toJsonString(), written);
    }

    // Rows for input that must be refused, each with the path the error has to report. Object keys
    // are joined by points, and list positions appear as a zero-based index in brackets.
    void strictFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("string holding a number")
            << QByteArray(R"({"preset":5})") << "config.preset";
        QTest::newRow("colour not hex")
            << QByteArray(R"({"level_2":"zzzzzz"})") << "config.level_2";
        QTest::newRow("colour a number")
            << QByteArray(R"({"preloader_tone":255})") << "config.preloader_tone";
        QTest::newRow("object holding a list")
            << QByteArray(R"({"color_styles":[]})") << "config.color_styles";
        // The empty object at index 0 is a valid entry because its fields have defaults, so the
        // error must point at the text in position 1.
        QTest::newRow("list of non-objects")
            << QByteArray(R"({"tapbar_settings":[{},"x"]})") << "config.tapbar_settings[1]";
        // Text is refused here even though button_border_radius accepts "12". A whole-number field
        // takes a JSON number only, which it then truncates.
        QTest::newRow("whole number as text")
            << QByteArray(R"({"tapbar_settings":[{"order":"2"}]})")
            << "config.tapbar_settings[0].order";
        QTest::newRow("block colour") << QByteArray(R"({"design_config_modern":{"general":"red"}})")
                                      << "config.design_config_modern.general";
        // A style must name its font family. The path runs down to the missing key itself, not
        // just to the style holding it; the "font styles" row shows that a null family is treated
        // the same way.
        QTest::newRow("block style without family")
            << QByteArray(R"({"design_config_classic":{"big":{"size":1}}})")
            << "config.design_config_classic.big.font_family";
        // The path passes through the language code and the style key, so an error in one
        // translation can be located within the map.
        QTest::newRow("language style")
            << QByteArray(R"({"design_config_basic":{"languages":{"ru":{"big":"x"}}}})")
            << "config.design_config_basic.languages.ru.big";
        QTest::newRow("font styles")
            << QByteArray(R"({"font_styles":{"title":{"font_family":null}}})")
            << "config.font_styles.title.font_family";
        QTest::newRow("service products")
            << QByteArray(R"({"service_products":["a",1]})") << "config.service_products[1]";
        QTest::newRow("onboarding")
            << QByteArray(R"({"onboarding":{"ru":"a"}})") << "config.onboarding.ru";
        QTest::newRow("schedule") << QByteArray(R"({"category_schedule":{"x":[]}})")
                                  << "config.category_schedule.x";
        QTest::newRow("maps") << QByteArray(R"({"maps":{"api_key":1}})") << "config.maps.api_key";
        QTest::newRow("block a string")
            << QByteArray(R"({"design_config_basic":"x"})") << "config.design_config_basic";
    }
    void strictFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        try {
            read(json);
            // Reached only if reading succeeded, which is the failure in this case. The catch
            // takes JsonReadError alone, so an exception of another type is not mistaken for the
            // expected one.
            QFAIL("no error");
        } catch (const JsonReadError &error) {
            QCOMPARE(error.path(), path);
        }
    }

    // An empty variant means that none of the three tests may hold. The caps rows cover the three
    // outcomes: a recognised true, a recognised false, and the fallback to true for an absent or
    // unrecognised value.
    void derivedValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("rectangle");
        QTest::addColumn<bool>("upper");
        QTest::newRow("basic") << QByteArray(R"({"preset":"basic"})") << "basic" << false << true;
        QTest::newRow("classic, rectangle")
            << QByteArray(R"({"preset":"classic","product_image_shape":"rectangle"})") << "classic"
            << true << true;
        QTest::newRow("modern, caps off")
            << QByteArray(R"({"preset":"modern","caps":"no"})") << "modern" << false << false;
        // The preset and the image shape are matched by exact letter case, so "Modern" selects no
        // variant and "Rectangle" does not give the rectangle shape.
        QTest::newRow("Modern is none")
            << QByteArray(R"({"preset":"Modern","product_image_shape":"Rectangle"})") << "" << false
            << true;
        QTest::newRow("caps 1") << QByteArray(R"({"caps":1})") << "" << false << true;
        QTest::newRow("caps 0") << QByteArray(R"({"caps":0})") << "" << false << false;
        // The text "2" is not recognised as a yes or no, so the result is the same as with no caps
        // at all: upper case stays on.
        QTest::newRow("caps unreadable") << QByteArray(R"({"caps":"2"})") << "" << false << true;
    }
    void derivedValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, variant);
        QFETCH(bool, rectangle);
        QFETCH(bool, upper);
        const DesignConfig config = read(json);
        // All three predicates are compared in each row, which also proves that a preset never
        // satisfies two of them at once.
        QCOMPARE(config.isBasic(), variant == QLatin1String("basic"));
        QCOMPARE(config.isClassic(), variant == QLatin1String("classic"));
        QCOMPARE(config.isModern(), variant == QLatin1String("modern"));
        QCOMPARE(config.getProductImageShape() == ProductImageShape::rectangle, rectangle);
        QCOMPARE(config.isDefaultUpperCase(), upper);
    }

    void builtInStyles_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        QTest::addColumn<QVariant>("letterSpacing");
        QTest::addColumn<double>("height");
        QTest::addColumn<QVariant>("wght");
        QTest::addColumn<QVariant>("wdth");
        // A default-constructed QVariant is invalid, and the test reads that as "must not be set".
        // Zero would not do, since it is a value a style could hold.
        const QVariant none;
        QTest::newRow("basic small")
            << "basic"
            << "small"
            << "Pragmatica" << 12.0 << QVariant(0.48) << 1.25 << QVariant(450.0) << QVariant(90.0);
        QTest::newRow("basic small_2") << "basic"
                                       << "small_2"
                                       << "Pragmatica" << 14.0 << QVariant(0.24) << 17.0 / 14.0
                                       << QVariant(600.0) << QVariant(80.0);
        QTest::newRow("basic g_small_2")
            << "basic"
            << "g_small_2"
            << "Pragmatica" << 16.0 << QVariant(0.32) << 1.125 << QVariant(600.0) << QVariant(80.0);
        QTest::newRow("basic big")
            << "basic"
            << "big"
            << "Pragmatica" << 100.0 << QVariant(-2.0) << 0.8 << QVariant(700.0) << QVariant(50.0);
        QTest::newRow("classic basic")
            << "classic"
            << "basic"
            << "Pragmatica" << 50.0 << QVariant(-0.5) << 1.0 << QVariant(378.0) << QVariant(65.0);
        QTest::newRow("classic name")
            << "classic"
            << "name"
            << "Helsa Display" << 50.0 << QVariant(-1.0) << 1.0 << none << none;
        QTest::newRow("classic title") << "classic"
                                       << "title"
                                       << "Helsa Display" << 70.0 << QVariant(-1.4) << 60.0 / 70.0
                                       << QVariant(400.0) << QVariant(60.0);
        QTest::newRow("classic big")
            << "classic"
            << "big"
            << "Helsa Display" << 110.0 << QVariant(-2.2) << 90.0 / 110.0 << none << none;
        QTest::newRow("modern small_2") << "modern"
                                        << "small_2"
                                        << "Pragmatica" << 14.0 << QVariant(0.56) << 15.0 / 14.0
                                        << QVariant(650.0) << QVariant(80.0);
        QTest::newRow("modern name")
            << "modern"
            << "name"
            << "Pragmatica" << 42.0 << none << 40.0 / 42.0 << QVariant(800.0) << QVariant(60.0);
        QTest::newRow("modern big")
            << "modern"
            << "big"
            << "Pragmatica" << 100.0 << QVariant(-1.0) << 0.8 << QVariant(760.0) << QVariant(55.0);
    }
    void builtInStyles()
    {
        QFETCH(QString, variant);
        QFETCH(QString, key);
        QFETCH(QString, family);
        QFETCH(double, size);
        QFETCH(QVariant, letterSpacing);
        QFETCH(double, height);
        QFETCH(QVariant, wght);
        QFETCH(QVariant, wdth);
        // The complete default, and both presets, carry the same built-in style.
        QList<std::optional<TextStyle>> styles;
        // Each list holds the same key from three sources: the complete variant, then the light
        // and the dark preset. The last branch takes any name other than "basic" or "classic", so
        // a misspelt variant in a row would be looked up in the modern blocks.
        if (variant == QLatin1String("basic"))
            styles
                = { DesignConfigBasic().style(key), DesignConfigBasicOptional::light().style(key),
                    DesignConfigBasicOptional::dark().style(key) };
        else if (variant == QLatin1String("classic"))
            styles = { DesignConfigClassic().style(key),
                       DesignConfigClassicOptional::light().style(key),
                       DesignConfigClassicOptional::dark().style(key) };
        else
            styles
                = { DesignConfigModern().style(key), DesignConfigModernOptional::light().style(key),
                    DesignConfigModernOptional::dark().style(key) };
        for (const std::optional<TextStyle> &style : styles) {
            // Has to come before the dereferences below. A key the block does not know would
            // otherwise be read through an empty optional.
            QVERIFY(style.has_value());
            QCOMPARE(style->fontFamily, family);
            QCOMPARE(style->fontFamilyFallback, QStringList { QStringLiteral("Pragmatica") });
            QCOMPARE(style->fontSize, size);
            // Presence is compared first, and a mismatch ends the slot. The dereference that
            // follows is therefore reached only when the row expects a value and the style has
            // one. The two axes below follow the same pattern.
            QCOMPARE(style->letterSpacing.has_value(), letterSpacing.isValid());
            if (letterSpacing.isValid())
                QCOMPARE(*style->letterSpacing, letterSpacing.toDouble());
            QCOMPARE(style->height, height);
            QCOMPARE(style->axis(QStringLiteral("wght")).has_value(), wght.isValid());
            QCOMPARE(style->axis(QStringLiteral("wdth")).has_value(), wdth.isValid());
            if (wght.isValid())
                QCOMPARE(*style->axis(QStringLiteral("wght")), wght.toDouble());
            if (wdth.isValid())
                QCOMPARE(*style->axis(QStringLiteral("wdth")), wdth.toDouble());
        }
    }

    // The three numbers are the colour in the complete variant, the light preset and the dark
    // preset. In the classic rows the complete variant matches dark; in the basic and modern rows
    // it matches light, except for basic "plain_1" and modern "process", which have a value of
    // their own. A complete variant thus cannot simply be replaced by one of its presets.
    void builtInColours_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("key");
        QTest::addColumn<uint>("builtIn");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        QTest::newRow("basic plain_1") << "basic"
                                       << "plain_1" << 0xFFFFFFu << 0xFEFEFEu << 0x000000u;
        QTest::newRow("basic basic_2") << "basic"
                                       << "basic_2" << 0xD8D8D8u << 0xD8D8D8u << 0x646464u;
        QTest::newRow("basic light") << "basic"
                                     << "light" << 0x202020u << 0x202020u << 0xD8D8D8u;
        QTest::newRow("basic general") << "basic"
                                       << "general" << 0xFF1E1Eu << 0xFF1E1Eu << 0xFF4040u;
        QTest::newRow("basic secondary") << "basic"
                                         << "secondary" << 0xFEC001u << 0xFEC001u << 0xD4A000u;
        // Light and dark differ by one step of red, 42 against 43, and modern "success" has the
        // same kind of gap, 02 against 03. These are separate values and must not be merged.
        QTest::newRow("basic success") << "basic"
                                       << "success" << 0x42AF00u << 0x42AF00u << 0x43AF00u;
        QTest::newRow("basic hint") << "basic"
                                    << "hint" << 0xFFF1DCu << 0xFFF1DCu << 0x505050u;
        QTest::newRow("classic basic_1") << "classic"
                                         << "basic_1" << 0xF8F8F8u << 0x080808u << 0xF8F8F8u;
        QTest::newRow("classic superdark") << "classic"
                                           << "superdark" << 0x303030u << 0xD8D8D8u << 0x303030u;
        QTest::newRow("classic plain_1") << "classic"
                                         << "plain_1" << 0x000000u << 0xFFFFFFu << 0x000000u;
        QTest::newRow("classic general") << "classic"
                                         << "general" << 0xD1B155u << 0x977C2Cu << 0xD1B155u;
        QTest::newRow("classic hint") << "classic"
                                      << "hint" << 0xFFF1DCu << 0xFCFCFCu << 0xFFF1DCu;
        QTest::newRow("classic process") << "classic"
                                         << "process" << 0xFFDC60u << 0xCD9800u << 0xFFDC60u;
        QTest::newRow("modern general") << "modern"
                                        << "general" << 0xFF6060u << 0xFF6060u << 0x490606u;
        QTest::newRow("modern dark_1") << "modern"
                                       << "dark_1" << 0x583030u << 0x583030u << 0xA34522u;
        QTest::newRow("modern success") << "modern"
                                        << "success" << 0x027F00u << 0x027F00u << 0x037F00u;
        QTest::newRow("modern process") << "modern"
                                        << "process" << 0x5F4E11u << 0xD8B845u << 0xAB900Au;
        QTest::newRow("modern hint") << "modern"
                                     << "hint" << 0xFFF1DCu << 0xFFF1DCu << 0x981F1Fu;
    }
    void builtInColours()
    {
        QFETCH(QString, variant);
        QFETCH(QString, key);
        QFETCH(uint, builtIn);
        QFETCH(uint, light);
        QFETCH(uint, dark);
        // They stay optional so that a key the block lacks shows up as a failed comparison: an
        // empty optional is not equal to any colour.
        std::optional<QColor> a, b, c;
        if (variant == QLatin1String("basic")) {
            a = DesignConfigBasic().color(key);
            b = DesignConfigBasicOptional::light().color(key);
            c = DesignConfigBasicOptional::dark().color(key);
        } else if (variant == QLatin1String("classic")) {
            a = DesignConfigClassic().color(key);
            b = DesignConfigClassicOptional::light().color(key);
            c = DesignConfigClassicOptional::dark().color(key);
        } else {
            a = DesignConfigModern().color(key);
            b = DesignConfigModernOptional::light().color(key);
            c = DesignConfigModernOptional::dark().color(key);
        }
        QCOMPARE(a, rgb(builtIn));
        QCOMPARE(b, rgb(light));
        QCOMPARE(c, rgb(dark));
    }

    void presetsAreFullAndLeaveLanguagesUnset()
    {
        // Takes the common base type, so one check serves all three variants, and walks the keys
        // that the block itself reports. A failed check leaves only this lambda: the failure is
        // recorded, and the remaining presets are still examined.
        const auto check = [](const DesignVariantBlock &block) {
            for (const QString &key : block.styleKeys())
                QVERIFY2(block.style(key).has_value(), qPrintable(key));
            for (const QString &key : block.colorKeys())
                QVERIFY2(block.color(key).has_value(), qPrintable(key));
            QVERIFY(!block.languages.has_value());
        };
        check(DesignConfigBasicOptional::light());
        check(DesignConfigBasicOptional::dark());
        check(DesignConfigClassicOptional::light());
        check(DesignConfigClassicOptional::dark());
        check(DesignConfigModernOptional::light());
        check(DesignConfigModernOptional::dark());
        // Fixed counts guard the key lists themselves. The loops above would pass just as well if
        // a key vanished from both the list and the preset.
        QCOMPARE(DesignConfigBasicOptional::kColorKeys().size(), 17);
        QCOMPARE(DesignConfigClassicOptional::kColorKeys().size(), 14);
        QCOMPARE(DesignConfigModernOptional::kColorKeys().size(), 13);
    }

    // Fills a partial block from a fallback. The null "small" counts as unset and takes the
    // built-in style, "plain_1" comes from the block as black instead of the built-in white, and
    // "general" is absent and so comes from the fallback.
    void completeVariantFromBlock()
    {
        const DesignConfigBasicOptional block = DesignConfigBasicOptional::fromJson(
            JsonReader(jsonObject(R"({"small":null,"plain_1":"000000"})")));
        const DesignConfigBasic complete
            = DesignConfigBasic::fromOptional(block, DesignConfigBasic());
        QCOMPARE(complete.small(),
                 DesignConfigBasicOptional::builtInStyles().value(QStringLiteral("small")));
        QCOMPARE(complete.plain1(), rgb(0x000000));
        QCOMPARE(complete.general(), rgb(0xFF1E1E));
        // Reads the colour whose key is "light". The accessor has a longer name than the key,
        // while light() on the optional type builds the light preset.
        QCOMPARE(complete.lightColor(), rgb(0x202020));
        // A complete variant holds an empty languages map, whereas the presets leave it unset.
        // That difference decides whether the key appears in the JSON.
        QVERIFY(complete.languages.has_value());
        QVERIFY(complete.languages->isEmpty());
        // Its JSON carries every value and an empty languages map.
        const QJsonObject json = written(complete);
        // Seven styles, the languages map and seventeen colours, 25 keys in total. Adding a style
        // or colour to the basic block changes this sum, and a new colour also changes the count
        // in presetsAreFullAndLeaveLanguagesUnset.
        QCOMPARE(json.size(), 7 + 1 + 17);
        QCOMPARE(json.value(QStringLiteral("languages")).toObject(), QJsonObject());
    }

    // Only styles that a block has can be replaced. "title" belongs to the classic block but not
    // to basic or modern, so those two must come back with identical JSON.
    void copyWithFontStyle()
    {
        const FontStyles onlyTitle = FontStyles::fromJson(
            JsonReader(jsonObject(R"({"title":{"font_family":"T","size":33}})")));
        const DesignConfigBasicOptional basic = DesignConfigBasic();
        QCOMPARE(basic.copyWithFontStyle(onlyTitle).toJsonString(), basic.toJsonString());
        const DesignConfigModernOptional modern = DesignConfigModern();
        QCOMPARE(modern.copyWithFontStyle(onlyTitle).toJsonString(), modern.toJsonString());
        const DesignConfigClassicOptional classic = DesignConfigClassic();
        const DesignConfigClassicOptional changed = classic.copyWithFontStyle(onlyTitle);
        QCOMPARE(changed.style(QStringLiteral("title"))->fontFamily, QStringLiteral("T"));
        QCOMPARE(changed.style(QStringLiteral("title"))->fontSize, 33.0);
        // The font styles hold no "big", so the copy keeps the one it had. A missing entry means
        // "leave alone", not "clear".
        QCOMPARE(changed.style(QStringLiteral("big")), classic.style(QStringLiteral("big")));
        // None leaves the block as it is.
        QCOMPARE(classic.copyWithFontStyle(std::nullopt).toJsonString(), classic.toJsonString());
    }

    // Covers each way a colour can end up in the copy: "general" and "light" are taken from the
    // colour styles, "hint" survives from the block because the styles lack it, "process" is in
    // neither and stays unset, and "active_order_color" is no key of the block and is dropped.
    void copyWithColorStyle()
    {
        const ColorStyles colors = ColorStyles::fromJson(JsonReader(
            jsonObject(R"({"general":"010203","active_order_color":"040506","light":"070809"})")));
        const DesignConfigBasicOptional basic
            = DesignConfigBasicOptional::fromJson(JsonReader(jsonObject(R"({"hint":"111111"})")));
        const DesignConfigBasicOptional copy = basic.copyWithColorStyle(colors);
        QCOMPARE(copy.color(QStringLiteral("general")), rgb(0x010203));
        QCOMPARE(copy.color(QStringLiteral("light")), rgb(0x070809));
        QCOMPARE(copy.color(QStringLiteral("hint")), rgb(0x111111));
        QVERIFY(!copy.color(QStringLiteral("process")));
        QVERIFY(!copy.toJsonString().contains(QLatin1String("active_order_color")));
        // The classic block has no "light" colour: dropped.
        const DesignConfigClassicOptional classic
            = DesignConfigClassicOptional().copyWithColorStyle(colors);
        // Starts from an empty block, so any key in the output must come from the colour styles.
        // Of the three given, only "general" is also a classic colour.
        QCOMPARE(keysInOrder(classic.toJson()), QStringList { QStringLiteral("general") });
    }

    // The copy takes the given block and keeps the plain fields of the source. The source is left
    // untouched, as the last check shows.
    void copyWithBlocksSharesTheRest()
    {
        const DesignConfig config = read(R"({"preset":"modern","rounded_card":8})");
        const auto modern = std::make_shared<const DesignConfigModernOptional>(
            DesignConfigModernOptional::dark());
        const DesignConfig copy = config.copyWithBlocks(nullptr, nullptr, modern);
        QCOMPARE(copy.preset, config.preset);
        QCOMPARE(copy.roundedCard, 8.0);
        // Compares addresses, not contents: the copy must hold the very same block and not a
        // clone. Sharing works because the pointer is to a const block, which neither holder can
        // alter through it.
        QCOMPARE(copy.designConfigModern.get(), modern.get());
        QVERIFY(!config.designConfigModern);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included here, after the class definition; without it the slots could not be found and the
// program would not link.
GS_TEST_MAIN(TestDesignConfig)
#include "tst_DesignConfig.moc"
