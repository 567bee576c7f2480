/*
 * Checks how marked-up text becomes styled output, along with a few small text, link and flag
 * helpers of the same area. Text is first cleaned of hidden parts, then split by promo code
 * markers and by colour markers into typed items; buildSpans gives those items colours and links,
 * and the spans are turned into HTML or a variant list. Most tests are tables that exercise one
 * stage, with the items in short text form. Tests that need the design register services in the
 * shared Registry, which is emptied after each run.
 */
#include "PlumeExtensions.h"
#include "PlumeLinks.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "ServicePlumeBaseUrl.h"
#include "ServicePlumeBuildConfig.h"
#include "ServicePlumeDesign.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "TextItem.h"
#include "ToolsRichText.h"

#include <QJsonValue>

using Items = QList<TextItem>;

namespace {
// Items as "type:text|type:text" for compact tables.
QString describe(const Items &items)
{
    // The type name comes first, so a wrong split and a wrong type both show up in one string
    // comparison. Spaces in the text are kept, and they matter in the expected values.
    QStringList parts;
    for (const TextItem &item : items)
        parts << TextItemTypes::name(item.type) + QLatin1Char(':') + item.text;
    return parts.join(QLatin1Char('|'));
}

TextItem item(TextItemType type, const QString &text)
{
    // The struct takes the text before the type, the reverse of this helper's parameters. Empty
    // args and a false flag match what prepareText produces.
    return TextItem { text, type, QString(), false };
}
} // namespace

class TestToolsRichText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test and after every row of a table. Services registered by
    // one row are thus gone before the next one registers its own.
    void cleanup() { Registry::instance().reset(); }

    void prepareText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Only the markers and what lies between them go away. The spaces on both sides stay,
        // which is why two are left in a row.
        QTest::newRow("hidden part") << "Take !hide!xyz!hide! now"
                                     << "Take  now";
        // The match runs from the first marker to the last one, so the visible " b " between the
        // two hidden parts is removed as well.
        QTest::newRow("greedy from first to last marker") << "a !hide!x!hide! b !hide!y!hide! c"
                                                          << "a  c";
        QTest::newRow("hidden part across lines") << "one\n!hide!two\nthree!hide!\nfour"
                                                  << "one\n\nfour";
        QTest::newRow("line breaks kept") << "first\nsecond"
                                          << "first\nsecond";
        // The source text holds a backslash followed by the letter n, two characters, and they are
        // replaced by one real line break.
        QTest::newRow("written backslash-n becomes a line break") << "a\\nb"
                                                                  << "a\nb";
        QTest::newRow("hide marker is case-sensitive") << "x !HIDE!y!HIDE! z"
                                                       << "x !HIDE!y!HIDE! z";
        // A lone marker is no pair, so it stays in the text as it was written.
        QTest::newRow("single marker removes nothing") << "keep !hide! this"
                                                       << "keep !hide! this";
        QTest::newRow("empty") << ""
                               << "";
    }
    void prepareText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const Items items = ToolsRichText::prepareText(text);
        // This stage does not split anything: whatever the input, even an empty one, these rows
        // expect a single plain text item.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().type, TextItemType::text);
        QCOMPARE(items.first().text, expected);
        QCOMPARE(items.first().args, QString());
        QCOMPARE(items.first().flag, false);
    }

    void splitters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("promo code") << "!code!ABC!code! off"
                                    << "promocode:ABC|text: off";
        // The markers match in any case, even when the opening and closing ones differ. The code
        // between them keeps its own case, here "x1".
        QTest::newRow("promo code marker in any case") << "use !CODE!x1!Code! now"
                                                       << "text:use |promocode:x1|text: now";
        QTest::newRow("colour markers any case") << "@general@red@GENERAL@ rest"
                                                 << "general:red|text: rest";
        // With nothing between the markers there is nothing to highlight, and both stay visible as
        // plain text.
        QTest::newRow("empty pair stays unchanged") << "@HINT@@HINT@"
                                                    << "text:@HINT@@HINT@";
        QTest::newRow("no marker") << "plain text"
                                   << "text:plain text";
        QTest::newRow("v2 colour") << "a @GENERAL_V2@b@GENERAL_V2@"
                                   << "text:a |generalV2:b";
        // The closing @ is part of each marker, so @GENERAL@ cannot match the start of
        // @GENERAL_V2@, whatever order the colours are tried in.
        QTest::newRow("general does not eat general_v2")
            << "@GENERAL_V2@x@GENERAL_V2@ @GENERAL@y@GENERAL@"
            << "generalV2:x|text: |general:y";
        // The code splits first; the halves of the colour pair are left as plain text.
        QTest::newRow("code inside a colour pair") << "@GREEN@!code!Z!code!@GREEN@"
                                                   << "text:@GREEN@|promocode:Z|text:@GREEN@";
        // The code is taken out first and is then no longer of type text, so the colour step
        // passes over it and its markers stay in the code.
        QTest::newRow("colour inside code is not split") << "!code!@GENERAL@A@GENERAL@!code!"
                                                         << "promocode:@GENERAL@A@GENERAL@";
        // A missing closing marker highlights everything up to the end of the text. The hide
        // marker behaves differently: a single one has no effect.
        QTest::newRow("unclosed marker: the rest is highlighted") << "a @ERROR@b"
                                                                  << "text:a |error:b";
        QTest::newRow("several colours") << "@plain_1@p@PLAIN_1@ and @hint@h@hint@"
                                         << "plain_1:p|text: and |hint:h";
        // Hidden parts go before the split, so the code that follows directly is found at the very
        // start and no empty text item is left in front of it.
        QTest::newRow("hide then code") << "!hide!secret!hide!!code!Q!code!"
                                        << "promocode:Q";
    }
    void splitters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(ToolsRichText::parse(text)), expected);
    }

    void typedItemsAreNeverSplitAgain()
    {
        Items items { item(TextItemType::promocode, QStringLiteral("@GENERAL@x@GENERAL@")),
                      item(TextItemType::text, QStringLiteral("@GENERAL@y@GENERAL@")) };
        // The list is changed in place. Both items hold a valid colour pair, but only the one of
        // type text is split.
        ToolsRichText::splitByColors(items);
        QCOMPARE(describe(items), QStringLiteral("promocode:@GENERAL@x@GENERAL@|general:y"));
    }

    void splittingContinuesAfterInsertedItems()
    {
        // Two items go in and four come out. As the first one grows into two, the loop has to go
        // past the inserted item and still reach the second original, or "c" would keep its
        // markers.
        Items items { item(TextItemType::text, QStringLiteral("a!code!b!code!")),
                      item(TextItemType::text, QStringLiteral("!code!c!code!d")) };
        ToolsRichText::splitByPromocode(items);
        QCOMPARE(describe(items), QStringLiteral("text:a|promocode:b|promocode:c|text:d"));
    }

    void colourKindsAndMarkers()
    {
        const QList<TextItemType> &colors = TextItemTypes::colors();
        QCOMPARE(colors.size(), 18);
        QCOMPARE(colors.first(), TextItemType::plain_1);
        QCOMPARE(colors.last(), TextItemType::hint);
        QStringList markers;
        // The order of the list is checked together with the markers, so adding a colour means
        // updating the count, the ends and this text.
        for (const TextItemType type : colors)
            markers << ToolsRichText::colorMarker(type);
        QCOMPARE(markers.join(QLatin1Char(' ')),
                 QStringLiteral("@PLAIN_1@ @PLAIN_2@ @BASIC_1@ @BASIC_2@ @BASIC_3@ @DARK_1@ "
                                "@DARK_2@ @SUPERDARK@ @LIGHT@ @GENERAL@ @GENERAL_V2@ "
                                "@SECONDARY@ @SECONDARY_V2@ @TERTIARY@ @GREEN@ @ERROR@ "
                                "@SUCCESS@ @HINT@"));
        QVERIFY(!TextItemTypes::isColor(TextItemType::email));
        // The key used by the design has an underscore, "secondary_v2", while the type name is
        // "secondaryV2". Kinds that are not colours have no key and give an empty text.
        QCOMPARE(TextItemTypes::colorKey(TextItemType::secondaryV2),
                 QStringLiteral("secondary_v2"));
        QCOMPARE(TextItemTypes::colorKey(TextItemType::promocode), QString());
        // The fallback is a different type from the expected one, so a name that is not found
        // fails the comparison.
        QCOMPARE(TextItemTypes::fromName(QStringLiteral("generalV2")).value_or(TextItemType::text),
                 TextItemType::generalV2);
        QVERIFY(!(TextItemTypes::fromName(QStringLiteral("nope"))).has_value());
    }

    void textItemTextForm()
    {
        // The text form shows the text, type and args; the flag is not part of it.
        QCOMPARE(item(TextItemType::promocode, QStringLiteral("ABC")).toString(),
                 QStringLiteral("TextItem(text[ABC] type[TextItemType.promocode] args[])"));
    }

    void buildSpansColoursAndCase_data()
    {
        // The item type travels through the table as an int and is cast back in the test, which
        // spares registering the enum with Qt's meta type system.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("link");
        // Colours are compared as #AARRGGBB, so a fully opaque one starts with ff.
        const QString base = QStringLiteral("#ff102030");
        const QString accent = QStringLiteral("#ffaa0000");
        QTest::newRow("text") << int(TextItemType::text) << false << "Plain" << base << "";
        QTest::newRow("text upper") << int(TextItemType::text) << true << "PLAIN" << base << "";
        QTest::newRow("promocode")
            << int(TextItemType::promocode) << false << "Plain" << accent << "";
        QTest::newRow("accent") << int(TextItemType::accent) << false << "Plain" << accent << "";
        // A colour kind does not take the accent here. Its span keeps the base colour, and the
        // highlight is passed on by name, as variantListNamesHighlightKeys shows.
        QTest::newRow("colour kind keeps base")
            << int(TextItemType::general) << true << "PLAIN" << base << "";
        // A url links to its own text, and an email gets mailto: put in front. The other kinds
        // have an empty link and are therefore not clickable.
        QTest::newRow("url") << int(TextItemType::url) << false << "Plain" << accent << "Plain";
        QTest::newRow("email") << int(TextItemType::email) << false << "Plain" << accent
                               << "mailto:Plain";
    }
    void buildSpansColoursAndCase()
    {
        QFETCH(int, type);
        QFETCH(bool, upperCase);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(QString, link);
        TextStyle style = TextStyle::make(QStringLiteral("Pragmatica"), 20, 0.4, 1.0);
        style.color = QColor(0x10, 0x20, 0x30);
        const QList<TextSpan> spans
            = ToolsRichText::buildSpans({ item(TextItemType(type), QStringLiteral("Plain")) },
                                        style, upperCase, QColor(0xaa, 0, 0));
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans.first().text, text);
        QCOMPARE(spans.first().color.name(QColor::HexArgb), color);
        QCOMPARE(spans.first().link, link);
        QCOMPARE(spans.first().clickable, !link.isEmpty());
        // The colour is a separate field of the span, so the style handed in must come back
        // untouched even where the accent is used.
        QCOMPARE(spans.first().style, style);
    }

    void buildSpansDefaultsToWhiteAndTheDesignsGeneralColour()
    {
        // The support services are set up before the design is registered, since the accent is
        // looked up from the design when the caller passes none.
        setupSupportDI({});
        Registry::instance().registerLazySingleton<ServicePlumeDesign>(
            [] { return std::make_unique<ServicePlumeDesign>(); });
        // One function is given for each design variant, and only the one for the active design
        // supplies the result. The lambdas are generic because the blocks can be of different
        // types.
        const QColor general = di<ServicePlumeDesign>().configSwitch(
            [](const auto &block) { return *block.color(QStringLiteral("general")); },
            [](const auto &block) { return *block.color(QStringLiteral("general")); },
            [](const auto &block) { return *block.color(QStringLiteral("general")); });
        // Neither the style nor the call gives a colour here. The plain item then falls back to
        // white, and the promo code to the design's "general" colour.
        const QList<TextSpan> spans = ToolsRichText::buildSpans(
            ToolsRichText::parse(QStringLiteral("a !code!B!code!")),
            TextStyle::make(QStringLiteral("Pragmatica"), 14, std::nullopt, 1.0), false);
        QCOMPARE(spans.size(), 2);
        QCOMPARE(spans.at(0).color, QColor(Qt::white));
        QCOMPARE(spans.at(1).color, general);
        QCOMPARE(ToolsRichText::accentColor(), general);
    }

    void styledTextEscapesEverything()
    {
        // The texts contain every character that needs care in HTML: angle brackets, an ampersand,
        // quotes and a line break. The url has some too, as it is used both as an attribute and as
        // visible text.
        const QList<TextSpan> spans = ToolsRichText::buildSpans(
            { item(TextItemType::text, QStringLiteral("<b>&\"x\"\nnext")),
              item(TextItemType::url, QStringLiteral("https://e.com/?a=1&b=\"2\"")) },
            TextStyle::make(QStringLiteral("Pragmatica"), 14, std::nullopt, 1.0), false,
            QColor(Qt::red));
        const QString html = ToolsRichText::toStyledText(spans);
        // The line break becomes <br> and must be put in after the escaping, or its own brackets
        // would be escaped as well. The href needs &quot; so that a quote in the address does not
        // end the attribute.
        QCOMPARE(html,
                 QStringLiteral("<font color=\"#ffffffff\">&lt;b&gt;&amp;&quot;x&quot;<br>next"
                                "</font><a href=\"https://e.com/?a=1&amp;b=&quot;2&quot;\">"
                                "<font color=\"#ffff0000\">https://e.com/?a=1&amp;b=&quot;2&quot;"
                                "</font></a>"));
        const QVariantList list = ToolsRichText::toVariantList(spans);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("type")).toString(),
                 QStringLiteral("url"));
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("clickable")).toBool(), true);
    }

    void variantListNamesHighlightKeys()
    {
        // The type and the colour key are given separately: the first is the name of the item
        // type, the second the name under which the design knows the colour.
        const QList<TextSpan> spans = ToolsRichText::buildSpans(
            ToolsRichText::parse(QStringLiteral("@SECONDARY_V2@x@SECONDARY_V2@")),
            TextStyle::make(QStringLiteral("Pragmatica"), 14, std::nullopt, 1.0), false,
            QColor(Qt::red));
        const QVariantMap first = ToolsRichText::toVariantList(spans).first().toMap();
        QCOMPARE(first.value(QStringLiteral("colorKey")).toString(),
                 QStringLiteral("secondary_v2"));
        QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("secondaryV2"));
    }

    void prepareDishName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The space between the thousands and the one before the sign become no-break spaces
        // (U+00A0), so a price never wraps. The space before the "1" stays normal, and the line
        // can still break there.
        QTest::newRow("thousands")
            << QStringLiteral("Сет 1 500 ₽") << QStringLiteral("Сет 1\u00A0500\u00A0₽");
        QTest::newRow("hundreds") << QStringLiteral("Суп 300 ₽")
                                  << QStringLiteral("Суп 300\u00A0₽");
        // Without the currency sign a number is not taken for a price, so its spaces are left
        // alone.
        QTest::newRow("no price") << QStringLiteral("Борщ 2 шт") << QStringLiteral("Борщ 2 шт");
        QTest::newRow("two prices") << QStringLiteral("100 ₽ или 2 000 ₽")
                                    << QStringLiteral("100\u00A0₽ или 2\u00A0000\u00A0₽");
        // Existing spaces are replaced but none are added.
        QTest::newRow("sign without space") << QStringLiteral("300₽") << QStringLiteral("300₽");
    }
    void prepareDishName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ToolsRichText::prepareDishName(name), expected);
    }

    void fileLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative joined") << "/media/fonts/A.ttf"
                                         << "http://h"
                                         << "http://h/media/fonts/A.ttf";
        QTest::newRow("double slash kept") << "/a.ttf"
                                           << "http://h/"
                                           << "http://h//a.ttf";
        QTest::newRow("triple slash reduced") << "/a.ttf"
                                              << "http:/"
                                              << "http://a.ttf";
        QTest::newRow("absolute kept") << "https://cdn.x/a.ttf"
                                       << "http://h"
                                       << "https://cdn.x/a.ttf";
        // The scheme is recognised in any case, and the link is returned with its capitals.
        QTest::newRow("capital HTTPS is absolute") << "HTTPS://cdn.x/a.ttf"
                                                   << "http://h"
                                                   << "HTTPS://cdn.x/a.ttf";
        // An empty link stays empty and does not turn into the bare base address, so callers can
        // still see that there is no file.
        QTest::newRow("empty link") << ""
                                    << "http://h"
                                    << "";
    }
    void fileLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(PlumeLinks::useGlobalLinkIfNeed(link, base), expected);
    }

    void asBool_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        QTest::newRow("none") << QVariant() << -1;
        QTest::newRow("true") << QVariant(true) << 1;
        QTest::newRow("false") << QVariant(false) << 0;
        QTest::newRow("number 0") << QVariant(0) << 0;
        QTest::newRow("number 1.0") << QVariant(1.0) << 1;
        // Only 0 and 1 count as flags. Another number gives no value, where a plain QVariant
        // conversion would make it true.
        QTest::newRow("number 2") << QVariant(2) << -1;
        QTest::newRow("string Yes") << QVariant(QStringLiteral("Yes")) << 1;
        QTest::newRow("string OFF") << QVariant(QStringLiteral("OFF")) << 0;
        QTest::newRow("string 2") << QVariant(QStringLiteral("2")) << -1;
        // The words match in any case, but the text is not trimmed, so a leading space is enough
        // to give no value.
        QTest::newRow("string with spaces") << QVariant(QStringLiteral(" yes")) << -1;
        QTest::newRow("list") << QVariant(QVariantList { 1 }) << -1;
        // A value still wrapped as QJsonValue inside the variant is unwrapped first, so settings
        // taken straight from JSON work too.
        QTest::newRow("json true") << QVariant::fromValue(QJsonValue(true)) << 1;
    }
    void asBool()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<bool> result = PlumeExtensions::asBool(value);
        // The optional is folded into one number so that "no value" and "false" remain apart in
        // the comparison.
        QCOMPARE(result.has_value() ? int(*result) : -1, expected);
    }

    void upperCaseFollowsTheDesign_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        // Capitals are the default: with no "caps" in the design the text is raised, and only an
        // explicit off leaves it as it is.
        QTest::newRow("caps not set") << QByteArray("{}") << QStringLiteral("ЗАКАЗ");
        // The flag is the text "false", not a JSON false. It has to be understood as off, although
        // it is a non-empty string.
        QTest::newRow("caps off") << QByteArray(R"({"caps":"false"})") << QStringLiteral("Заказ");
        QTest::newRow("caps on") << QByteArray(R"({"caps":true})") << QStringLiteral("ЗАКАЗ");
    }
    void upperCaseFollowsTheDesign()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        // The services must be registered before setDesign can give them a config, and this is
        // repeated for each row because cleanup empties the Registry.
        ScreenTest::registerDesignServices(QString());
        ScreenTest::setDesign(config);
        QCOMPARE(PlumeExtensions::toUpperCaseIfDefault(QStringLiteral("Заказ")), expected);
    }
};

GS_TEST_MAIN(TestToolsRichText)
#include "tst_ToolsRichText.moc"
