/*
 * Checks the colours, shapes and texts order that WidgetKitStyle derives from a design, and the
 * preloader that WidgetProgressIndicatorModel picks. The table-driven tests pair a _data slot,
 * which lists inputs and expected results, with a slot of the same name that runs once per row. A
 * typical row loads a preset or a JSON design through KitTestEnv and then reads the style object
 * obtained from di, so the design has to be set before the style is read. The preloader rule is
 * tested twice: as a plain function with a faked file lookup, then through a live model with real
 * files in a temporary directory.
 */
#include "KitTestEnv.h"
#include "TestMain.h"
#include "WidgetKitStyle.h"
#include "WidgetProgressIndicatorModel.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// The literals carry no alpha byte, and fromRgb() ignores that byte and yields an opaque colour.
// Alpha is therefore set separately: rgb(0xD8D8D8, 77) gives red, green and blue 0xD8 with alpha
// 77.
QColor rgb(QRgb value, int alpha = 255)
{
    QColor color = QColor::fromRgb(value);
    color.setAlpha(alpha);
    return color;
}

// Stands in for the file system in preloaderChoice(). It lives at namespace scope because
// fakeExists() is passed as a plain function pointer and cannot capture state. The test replaces
// the whole set for each row, so entries from an earlier row do not linger.
QSet<QString> g_existing;
bool fakeExists(const QString &asset)
{
    // The match is on the exact, case-sensitive string, so a row must list the asset path just as
    // choose() builds it, including the "assets/images/" prefix.
    return g_existing.contains(asset);
}
} // namespace

// Which design colour each kit part takes in each variant and theme (the built-in preset
// colours make every key distinguishable), the design overrides, and the preloader rule.
class TestWidgetKitStyle : public QObject
{
    Q_OBJECT

    WidgetKitStyle &style() { return di<WidgetKitStyle>(); }

private slots:
    // Qt Test calls init() before and cleanup() after each data row, not once per table, so a row
    // must load its own design and cannot count on the previous one. style() asks di on each call
    // for the same reason: no reference is kept across a setUp().
    void init() { KitTestEnv::setUp(); }
    void cleanup() { KitTestEnv::tearDown(); }

    // The property is stored as a string so that one test body can cover many colours. The palette
    // comment above each group gives the hex value of each key, so the expected value tells which
    // key a part draws from.
    void colorsFollowVariantAndTheme_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QColor>("expected");

        // basic light: general FF1E1E, basic_1 F8F8F8, basic_2 D8D8D8, basic_3 101010,
        // plain_1 FEFEFE, plain_2 000000, light 202020, general_v2 008D42.
        QTest::newRow("basic button") << "basic"
                                      << "light"
                                      << "buttonColor" << rgb(0xFF1E1E);
        // The disabled fill and the enabled text share the key basic_1, so both rows expect
        // F8F8F8. The disabled text then needs another key, basic_2, to differ from its fill.
        QTest::newRow("basic disabled") << "basic"
                                        << "light"
                                        << "buttonDisabledColor" << rgb(0xF8F8F8);
        QTest::newRow("basic text") << "basic"
                                    << "light"
                                    << "buttonTextColor" << rgb(0xF8F8F8);
        QTest::newRow("basic disabled text") << "basic"
                                             << "light"
                                             << "buttonDisabledTextColor" << rgb(0xD8D8D8);
        // Qt::transparent is black with alpha 0, so the comparison expects all four channels to be
        // zero.
        QTest::newRow("basic no shade") << "basic"
                                        << "light"
                                        << "buttonDisabledShade" << QColor(Qt::transparent);
        // The barrier is plain_2 at alpha 102, which is 0.4 of 255. As plain_2 turns from 000000
        // to FFFFFF in the dark theme, the dark row below expects a white barrier with the same
        // alpha.
        QTest::newRow("basic barrier") << "basic"
                                       << "light"
                                       << "barrierColor" << rgb(0x000000, 102);
        QTest::newRow("basic frame") << "basic"
                                     << "light"
                                     << "dialogColor" << rgb(0xFEFEFE);
        QTest::newRow("basic overlay") << "basic"
                                       << "light"
                                       << "progressOverlayColor" << rgb(0x000000, 102);
        QTest::newRow("basic dots") << "basic"
                                    << "light"
                                    << "progressDotColor" << rgb(0xFF1E1E);
        QTest::newRow("basic divider") << "basic"
                                       << "light"
                                       << "dividerColor" << rgb(0xD8D8D8);
        QTest::newRow("basic icon") << "basic"
                                    << "light"
                                    << "iconColor" << rgb(0x101010);
        // The note text comes from general_v2 (008D42) and not from general (FF1E1E), which
        // colours the button and the dots.
        QTest::newRow("basic field note") << "basic"
                                          << "light"
                                          << "fieldNoteTextColor" << rgb(0x008D42);
        QTest::newRow("basic field focus") << "basic"
                                           << "light"
                                           << "fieldLineFocusColor" << rgb(0x101010);
        // Both shimmer colours are basic_2 and differ in alpha alone: 77 is 0.3 of 255 (76.5)
        // rounded up, and 153 is 0.6 of 255.
        QTest::newRow("basic shimmer") << "basic"
                                       << "light"
                                       << "shimmerBaseColor" << rgb(0xD8D8D8, 77);
        QTest::newRow("basic shimmer high") << "basic"
                                            << "light"
                                            << "shimmerHighlightColor" << rgb(0xD8D8D8, 153);
        QTest::newRow("basic nav bar") << "basic"
                                       << "light"
                                       << "navigationBarColor" << rgb(0x202020);
        QTest::newRow("basic alert title") << "basic"
                                           << "light"
                                           << "alertTitleColor" << rgb(0x101010);
        // basic dark: plain_1 000000, plain_2 FFFFFF, basic_1 202020, basic_3 F8F8F8.
        QTest::newRow("basic dark barrier") << "basic"
                                            << "dark"
                                            << "barrierColor" << rgb(0xFFFFFF, 102);
        QTest::newRow("basic dark frame") << "basic"
                                          << "dark"
                                          << "dialogColor" << rgb(0x000000);
        // Same key as in the light theme, basic_1, whose value goes from F8F8F8 to 202020.
        QTest::newRow("basic dark text") << "basic"
                                         << "dark"
                                         << "buttonTextColor" << rgb(0x202020);

        // classic light: general 977C2C, secondary 625225, superdark D8D8D8, basic_2 303030,
        // basic_3 F8F8F8, dark_1 808080.
        QTest::newRow("classic button") << "classic"
                                        << "light"
                                        << "buttonColor" << rgb(0x977C2C);
        // In classic the secondary colour marks the disabled button, while in modern it fills the
        // enabled one.
        QTest::newRow("classic disabled") << "classic"
                                          << "light"
                                          << "buttonDisabledColor" << rgb(0x625225);
        QTest::newRow("classic text") << "classic"
                                      << "light"
                                      << "buttonTextColor" << rgb(0xF8F8F8);
        // Classic takes superdark for the barrier and the overlay, at alpha 204, or 0.8 of 255,
        // where basic and modern use 102.
        QTest::newRow("classic barrier") << "classic"
                                         << "light"
                                         << "barrierColor" << rgb(0xD8D8D8, 204);
        QTest::newRow("classic overlay") << "classic"
                                         << "light"
                                         << "progressOverlayColor" << rgb(0xD8D8D8, 204);
        QTest::newRow("classic frame") << "classic"
                                       << "light"
                                       << "dialogColor" << rgb(0xF8F8F8);
        QTest::newRow("classic icon") << "classic"
                                      << "light"
                                      << "iconColor" << rgb(0x303030);
        QTest::newRow("classic error label") << "classic"
                                             << "light"
                                             << "alertErrorColor" << rgb(0x808080);
        // The key itself depends on the theme here: superdark (D8D8D8) in light, basic_3 (080808)
        // in dark. Keeping superdark in the dark theme would give 303030 and fail the dark row.
        QTest::newRow("classic nav light") << "classic"
                                           << "light"
                                           << "navigationBarColor" << rgb(0xD8D8D8);
        // classic dark: superdark 303030, basic_3 080808.
        QTest::newRow("classic dark overlay") << "classic"
                                              << "dark"
                                              << "progressOverlayColor" << rgb(0x303030, 204);
        QTest::newRow("classic nav dark") << "classic"
                                          << "dark"
                                          << "navigationBarColor" << rgb(0x080808);

        // modern light: secondary FFDC60, dark_1 583030, basic_1 F0F0F0, basic_3 202020,
        // plain_1 000000, basic_2 D0D0D0.
        QTest::newRow("modern button") << "modern"
                                       << "light"
                                       << "buttonColor" << rgb(0xFFDC60);
        QTest::newRow("modern disabled") << "modern"
                                         << "light"
                                         << "buttonDisabledColor" << rgb(0x583030);
        // The shade is plain_1 at alpha 26, a tenth of 255 (25.5) rounded up. Of the presets
        // tested for it, basic expects a fully transparent shade instead.
        QTest::newRow("modern shade") << "modern"
                                      << "light"
                                      << "buttonDisabledShade" << rgb(0x000000, 26);
        // Modern swaps basic_1 and basic_3 with the theme so that the result stays put. Light
        // reads basic_3 and dark reads basic_1, and both are 202020; the frame does the same, and
        // the title does the reverse to stay F0F0F0. Using one key for both themes would break one
        // row of each pair.
        QTest::newRow("modern text light") << "modern"
                                           << "light"
                                           << "buttonTextColor" << rgb(0x202020);
        QTest::newRow("modern frame light") << "modern"
                                            << "light"
                                            << "dialogColor" << rgb(0x202020);
        QTest::newRow("modern barrier") << "modern"
                                        << "light"
                                        << "barrierColor" << rgb(0x000000, 102);
        QTest::newRow("modern dots") << "modern"
                                     << "light"
                                     << "progressDotColor" << rgb(0xFFDC60);
        QTest::newRow("modern divider dark") << "modern"
                                             << "light"
                                             << "dividerDarkColor" << rgb(0x202020);
        QTest::newRow("modern divider") << "modern"
                                        << "light"
                                        << "dividerColor" << rgb(0xD0D0D0);
        QTest::newRow("modern title light") << "modern"
                                            << "light"
                                            << "alertTitleColor" << rgb(0xF0F0F0);
        // modern dark: basic_1 202020, basic_3 F0F0F0, plain_1 FFFFFF.
        QTest::newRow("modern text dark") << "modern"
                                          << "dark"
                                          << "buttonTextColor" << rgb(0x202020);
        QTest::newRow("modern frame dark") << "modern"
                                           << "dark"
                                           << "dialogColor" << rgb(0x202020);
        QTest::newRow("modern title dark") << "modern"
                                           << "dark"
                                           << "alertTitleColor" << rgb(0xF0F0F0);
        // The barrier does not swap keys: it stays on plain_1, so it turns from black to white
        // with the theme.
        QTest::newRow("modern barrier dark") << "modern"
                                             << "dark"
                                             << "barrierColor" << rgb(0xFFFFFF, 102);
    }

    void colorsFollowVariantAndTheme()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, property);
        QFETCH(QColor, expected);
        KitTestEnv::setPreset(preset, theme);
        // The lookup goes by name at run time, so the strings in the table must match the names of
        // the properties that WidgetKitStyle declares; the compiler does not check them.
        const QColor actual = style().property(property.toLatin1()).value<QColor>();
        // Comparing rgba() checks the four 8-bit channels. QColor's own equality also compares the
        // colour spec and 16-bit channels, so an alpha set from a fraction could differ there
        // although it paints the same.
        QCOMPARE(actual.rgba(), expected.rgba());
    }

    void shapesAndOrderFollowVariant_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("roundDots");
        QTest::addColumn<bool>("titleFirst");
        QTest::addColumn<bool>("outlinedSecondary");
        // A weight of -1 means that the row makes no demand on the title font; the test then skips
        // that check.
        QTest::addColumn<int>("titleWeight");
        QTest::newRow("basic") << "basic" << 4.0 << true << true << true << 500;
        QTest::newRow("classic") << "classic" << 0.0 << true << false << false << -1;
        QTest::newRow("modern") << "modern" << 0.0 << false << false << false << 800;
    }

    void shapesAndOrderFollowVariant()
    {
        QFETCH(QString, preset);
        QFETCH(double, radius);
        QFETCH(bool, roundDots);
        QFETCH(bool, titleFirst);
        QFETCH(bool, outlinedSecondary);
        QFETCH(int, titleWeight);
        KitTestEnv::setPreset(preset);
        QCOMPARE(style().buttonRadius(), radius);
        QCOMPARE(style().progressDotRound(), roundDots);
        QCOMPARE(style().alertTitleFirst(), titleFirst);
        // titleFirst serves two checks: the preset that puts the title first is also the one that
        // aligns the error text to the left.
        QCOMPARE(style().alertErrorLeftAligned(), titleFirst);
        QCOMPARE(style().alertSecondaryOutlined(), outlinedSecondary);
        if (titleWeight > 0)
            QCOMPARE(style().alertTitleFont().weight(), QFont::Weight(titleWeight));
        // The expected width is read from the design service rather than written as a number, so
        // the border must follow the divider size in each preset.
        QCOMPARE(style().borderWidth(), di<ServicePlumeDesign>().dividerSize());
    }

    // The design's own values win over the variant's.
    void designOverrides_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << "basic";
        QTest::newRow("classic") << "classic";
        QTest::newRow("modern") << "modern";
    }

    void designOverrides()
    {
        // The first literal is raw and the next two are ordinary, hence the escaped quotes there;
        // the compiler joins them into one JSON object, and arg() puts the preset name in place of
        // %1.
        QFETCH(QString, preset);
        KitTestEnv::setDesign(QStringLiteral(R"({"preset":"%1","button_border_radius":12,)"
                                             "\"button_primary_text_color\":\"#123456\","
                                             "\"preloader_tone\":\"#80102030\"}")
                                  .arg(preset)
                                  .toUtf8());
        QCOMPARE(style().buttonRadius(), 12.0);
        QCOMPARE(style().buttonTextColor().rgba(), rgb(0x123456).rgba());
        // One override covers both states. In basic the disabled text would otherwise be D8D8D8,
        // not the colour of the enabled text.
        QCOMPARE(style().buttonDisabledTextColor().rgba(), rgb(0x123456).rgba());
        // The eight-digit form puts alpha first: #80102030 is alpha 0x80 with colour 102030. The
        // override's own alpha replaces the variant's 102 or 204.
        QCOMPARE(style().progressOverlayColor().rgba(), rgb(0x102030, 0x80).rgba());
    }

    void announcesEveryDesignRebuild()
    {
        QSignalSpy spy(&style(), &WidgetKitStyle::changed);
        // The starting revision is read, not assumed, since setUp() may already have caused
        // rebuilds. The spy is attached after setUp() too, so it counts just the change made
        // below.
        const int before = style().revision();
        KitTestEnv::setPreset(QStringLiteral("modern"));
        // Exactly one signal is expected, and it must have arrived by the time setPreset()
        // returns, because nothing here waits on an event loop.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(style().revision(), before + 1);
    }

    void lightColors_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("light");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("mid grey 0x80") << rgb(0x808080) << true;
        QTest::newRow("dark grey 0x40") << rgb(0x404040) << false;
        // Pure red and pure blue have the same average and the same maximum, yet red counts as
        // light and blue as dark. The rule therefore has to weight the channels differently.
        QTest::newRow("pure red") << rgb(0xFF0000) << true;
        QTest::newRow("pure blue") << rgb(0x0000FF) << false;
    }

    void lightColors()
    {
        QFETCH(QColor, color);
        QFETCH(bool, light);
        QCOMPARE(WidgetKitStyle::isLightColor(color), light);
    }

    // Two kinds of failure are kept apart. A value without a usable file name or with an unknown
    // ending gives the dots, while a known ending whose file is absent gives Empty. The asset is
    // filled in for Picture alone.
    void preloaderChoice_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("logged");
        const QStringList none;
        // The enum values are held as int to match the "mode" column, and the test casts
        // choice.mode the same way.
        const int dots = WidgetProgressIndicatorModel::Dots;
        const int picture = WidgetProgressIndicatorModel::Picture;
        const int empty = WidgetProgressIndicatorModel::Empty;
        QTest::newRow("not set") << "" << none << dots << "" << false;
        QTest::newRow("gif: unknown ending")
            << "some/path/loader.gif" << QStringList { "assets/images/loader.gif" } << dots << ""
            << true;
        // The file is listed as existing, so the ending alone decides: jpeg is not accepted as
        // jpg, and the result is dots plus an error line.
        QTest::newRow("jpeg is not jpg")
            << "x/loader.jpeg" << QStringList { "assets/images/loader.jpeg" } << dots << "" << true;
        QTest::newRow("png exists")
            << "https://cdn/x/loader.png" << QStringList { "assets/images/loader.png" } << picture
            << "assets/images/loader.png" << false;
        // The ending is matched without regard to case, but the file name keeps its case in the
        // asset path.
        QTest::newRow("PNG any case") << "LOADER.PNG" << QStringList { "assets/images/LOADER.PNG" }
                                      << picture << "assets/images/LOADER.PNG" << false;
        QTest::newRow("jpg exists") << "a/b.jpg" << QStringList { "assets/images/b.jpg" } << picture
                                    << "assets/images/b.jpg" << false;
        QTest::newRow("png missing") << "some/loader.png" << none << empty << "" << true;
        QTest::newRow("svg exists") << "loader.svg" << QStringList { "assets/images/loader.svg" }
                                    << picture << "assets/images/loader.svg" << false;
        // Empty rather than dots shows that the mixed-case ending was recognised and that the
        // lookup is what failed.
        QTest::newRow("svg missing") << "loader.Svg" << none << empty << "" << true;
        // Nothing follows the last slash, so there is no file name, and the value is treated like
        // one that is not set: dots, with no error line.
        QTest::newRow("ends with slash") << "some/path/" << none << dots << "" << false;
    }

    void preloaderChoice()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, existing);
        QFETCH(int, mode);
        QFETCH(QString, asset);
        QFETCH(bool, logged);
        // Must be filled before choose() runs, since fakeExists() reads it during that call.
        g_existing = QSet<QString>(existing.begin(), existing.end());
        const int errorsBefore = KitTestEnv::errorLines().size();
        const auto choice = WidgetProgressIndicatorModel::choose(value, &fakeExists);
        QCOMPARE(int(choice.mode), mode);
        QCOMPARE(choice.asset, asset);
        // Checks whether the log grew, not by how many lines; the count is taken before the call
        // because the log may already hold lines.
        QCOMPARE(KitTestEnv::errorLines().size() > errorsBefore, logged);
    }

    // The model follows the design and falls back to the dots for a picture that fails.
    void preloaderModelFollowsDesign()
    {
        // Declared before the model, so the model is destroyed first and the directory is removed
        // after it.
        QTemporaryDir assets;
        QVERIFY(QDir().mkpath(assets.filePath(QStringLiteral("images"))));
        QFile broken(assets.filePath(QStringLiteral("images/loader.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // The override stands for the "assets" directory itself, so "assets/images/loader.png"
        // resolves to images/loader.png inside the temporary directory. It is set before the model
        // exists, so that its lookups go there.
        AppAssetsPath::setOverride(assets.path());

        WidgetProgressIndicatorModel model;
        QCOMPARE(model.mode(), WidgetProgressIndicatorModel::Dots);
        KitTestEnv::setDesign(R"({"preloader_file":"cdn/loader.png"})");
        // The file's bytes are not an image, yet the mode is Picture: the model goes by the name
        // and the presence of the file. A decoding failure has to be reported to it through
        // pictureFailed().
        QCOMPARE(model.mode(), WidgetProgressIndicatorModel::Picture);
        QCOMPARE(model.source(),
                 QUrl::fromLocalFile(assets.filePath(QStringLiteral("images/loader.png"))));
        model.pictureFailed(QStringLiteral("does not decode"));
        QCOMPARE(model.mode(), WidgetProgressIndicatorModel::Dots);
        // The error names the asset by its "assets/images/" path, not by its place in the
        // temporary directory.
        QVERIFY(
            KitTestEnv::errorLines().last().contains(QStringLiteral("assets/images/loader.png")));
        // A rebuild does not bring the broken picture back.
        KitTestEnv::setDesign(R"({"preloader_file":"cdn/loader.png","preset":"modern"})");
        QCOMPARE(model.mode(), WidgetProgressIndicatorModel::Dots);
        // The remembered failure belongs to loader.png. A new name is judged afresh, and as
        // other.png was not created, the result is Empty and not the dots.
        KitTestEnv::setDesign(R"({"preloader_file":"cdn/other.png"})");
        QCOMPARE(model.mode(), WidgetProgressIndicatorModel::Empty);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its meta-object code to be compiled.
GS_TEST_MAIN(TestWidgetKitStyle)
#include "tst_WidgetKitStyle.moc"
