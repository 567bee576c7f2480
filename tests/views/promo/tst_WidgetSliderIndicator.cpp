/*
 * Checks the slide indicator at two levels: the model's choice of form and colours, and the items
 * a loaded QML window really draws. The table-driven tests take their rows from the matching _data
 * slots, and the colour rows hold design keys rather than colour values. Keys are resolved through
 * the design in force at that moment, so a test sets its preset before it builds a model or looks
 * up an expected colour. The last test keeps one model alive across a theme change.
 */
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "PlumeDesign.h"
#include "TestMain.h"
#include "WidgetSliderIndicatorModel.h"

using namespace HomeTestEnv;

// The slide indicator: its form for the number of slides, its colours in each variant and
// theme, and what it draws.
class TestWidgetSliderIndicator : public QObject
{
    Q_OBJECT

    static QColor designColor(const char *key)
    {
        // Reads the design current at the time of the call, so the same key can give another
        // colour after setPreset.
        return di<PlumeDesign>().color(QString::fromLatin1(key));
    }

private slots:
    // Qt Test runs init before each data row, not just once per test function, and cleanup after
    // it.
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    // The rows sit on both sides of each change of form: 1 and 2 slides, then 5 and 6. `current`
    // counts from 0 while the text counts from 1, so count 8 with current 1 reads "2 / 8".
    void forms_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        // The enum travels as int because QFETCH must name exactly the type the column was added
        // with.
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dots");
        QTest::newRow("none") << 0 << 0 << int(WidgetSliderIndicatorModel::Nothing) << "" << 0;
        QTest::newRow("1") << 1 << 0 << int(WidgetSliderIndicatorModel::Nothing) << "" << 0;
        QTest::newRow("2") << 2 << 1 << int(WidgetSliderIndicatorModel::Dots) << "" << 2;
        QTest::newRow("3") << 3 << 0 << int(WidgetSliderIndicatorModel::Dots) << "" << 3;
        QTest::newRow("5") << 5 << 4 << int(WidgetSliderIndicatorModel::Dots) << "" << 5;
        QTest::newRow("6") << 6 << 0 << int(WidgetSliderIndicatorModel::Text) << "1 / 6" << 0;
        QTest::newRow("8, first") << 8 << 0 << int(WidgetSliderIndicatorModel::Text) << "1 / 8"
                                  << 0;
        QTest::newRow("8, second")
            << 8 << 1 << int(WidgetSliderIndicatorModel::Text) << "2 / 8" << 0;
        QTest::newRow("12") << 12 << 2 << int(WidgetSliderIndicatorModel::Text) << "3 / 12" << 0;
    }
    void forms()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, form);
        QFETCH(QString, text);
        QFETCH(int, dots);
        QCOMPARE(int(WidgetSliderIndicatorModel::formFor(count)), form);

        setPreset(QStringLiteral("basic"));
        Window window(QSize(300, 100));
        QVERIFY(window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Promo\n"
                                           "WidgetSliderIndicator { count: %1; current: %2 }\n")
                                .arg(count)
                                .arg(current)
                                .toUtf8()));
        // The current dot has an object name of its own, so the total is a sum: for 2 slides, 1
        // other plus 1 current.
        const int drawnDots
            = int(window.findAll("sliderDot").size() + window.findAll("sliderDotCurrent").size());
        QCOMPARE(drawnDots, dots);
        QCOMPARE(int(window.findAll("sliderDotCurrent").size()), dots > 0 ? 1 : 0);
        // The pill is used in every row, so the item has to exist in the dots and empty forms too,
        // only hidden.
        QQuickItem *pill = window.find("sliderIndicatorText");
        QCOMPARE(pill->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(window.root()->property("model").value<QObject *>()->property("text"),
                     QVariant(text));
            // The size is the same for "1 / 6" and "3 / 12": the pill does not grow with its text.
            QCOMPARE(pill->width(), 50.0);
            QCOMPARE(pill->height(), 20.0);
        }
        if (form == WidgetSliderIndicatorModel::Nothing)
            QCOMPARE(window.root()->implicitWidth(), 0.0); // the test window sizes the root itself
    }

    // An empty otherFill stands for a fully transparent fill and an empty otherBorder for a border
    // of zero width. In these rows the other dots have either a fill or a border, not both.
    void looks_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("currentDot");
        QTest::addColumn<QString>("otherFill");
        QTest::addColumn<QString>("otherBorder");
        QTest::addColumn<double>("otherSize");
        QTest::addColumn<QString>("text");
        QTest::newRow("basic light") << "basic"
                                     << "light"
                                     << "basic_3"
                                     << "secondary"
                                     << ""
                                     << "secondary" << 10.0 << "plain_1";
        QTest::newRow("basic dark") << "basic"
                                    << "dark"
                                    << "basic_1"
                                    << "secondary"
                                    << ""
                                    << "light" << 10.0 << "light";
        QTest::newRow("classic light") << "classic"
                                       << "light"
                                       << "basic_3"
                                       << "general"
                                       << "basic_2"
                                       << "" << 10.0 << "basic_1";
        QTest::newRow("classic dark") << "classic"
                                      << "dark"
                                      << "basic_3"
                                      << "general"
                                      << "basic_2"
                                      << "" << 10.0 << "basic_1";
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << "plain_1"
                                      << "secondary"
                                      << ""
                                      << "basic_2" << 6.0 << "basic_1";
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "basic_1"
                                     << "secondary"
                                     << ""
                                     << "basic_3" << 6.0 << "basic_3";
    }
    void looks()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, pill);
        QFETCH(QString, currentDot);
        QFETCH(QString, otherFill);
        QFETCH(QString, otherBorder);
        QFETCH(double, otherSize);
        QFETCH(QString, text);
        setPreset(preset, theme);
        WidgetSliderIndicatorModel model;
        QCOMPARE(model.pillColor(), designColor(pill.toLatin1()));
        QCOMPARE(model.currentDotColor(), designColor(currentDot.toLatin1()));
        QCOMPARE(model.otherDotSize(), otherSize);
        // Only the alpha is compared here, as the other channels of an invisible fill do not
        // matter.
        if (otherFill.isEmpty()) {
            QCOMPARE(model.otherDotFill().alpha(), 0);
        } else {
            QColor fill = designColor(otherFill.toLatin1());
            // QColor equality includes alpha, so the opaque design colour needs the same 102 of
            // 255, or 40%, before the comparison.
            fill.setAlpha(102);
            QCOMPARE(model.otherDotFill(), fill);
        }
        // Without a border key the width must be 0; with one, the colour is compared.
        if (otherBorder.isEmpty())
            QCOMPARE(model.otherDotBorderWidth(), 0.0);
        else
            QCOMPARE(model.otherDotBorder(), designColor(otherBorder.toLatin1()));
        QCOMPARE(model.textColor(), designColor(text.toLatin1()));
    }

    void followsTheDesign()
    {
        setPreset(QStringLiteral("basic"), QStringLiteral("light"));
        // Built before the switch to dark on purpose: a model created afterwards would show the
        // new colour without having followed any change.
        WidgetSliderIndicatorModel model;
        const QColor light = model.pillColor();
        setPreset(QStringLiteral("basic"), QStringLiteral("dark"));
        // Retries while events are processed, so the model may take up the new theme a little
        // after setPreset returns.
        QTRY_COMPARE(model.pillColor(), designColor("basic_1"));
        QVERIFY(model.pillColor() != light || designColor("basic_1") == light);
    }
};

// The .moc include has to follow, because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same unit.
GS_TEST_MAIN(TestWidgetSliderIndicator)
#include "tst_WidgetSliderIndicator.moc"
