#include "ContrastRatio.h"
#include "DesignLook.h"
#include "TestMain.h"

#include <QColor>
#include <QFont>
#include <QTest>

// The one readable-colour rule: a text colour that does not read on what it stands on is
// moved in its own hue just far enough, to 4.5:1 for small text and 3:1 for large text
// (24 px, or 18.7 px bold); a colour that reads stays exactly as designed.
class TestDesignLook : public QObject
{
    Q_OBJECT

    static QFont fontOf(double px, bool bold)
    {
        QFont font;
        font.setPixelSize(int(px));
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        return font;
    }

private slots:
    void largeText_data()
    {
        QTest::addColumn<double>("px");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("large");
        QTest::newRow("12 regular") << 12.0 << int(QFont::Normal) << false;
        QTest::newRow("23 regular") << 23.0 << int(QFont::Normal) << false;
        QTest::newRow("24 regular") << 24.0 << int(QFont::Normal) << true;
        QTest::newRow("19 medium") << 19.0 << int(QFont::Medium) << false;
        QTest::newRow("18 bold") << 18.0 << int(QFont::Bold) << false;
        QTest::newRow("19 semi-bold") << 19.0 << int(QFont::DemiBold) << true;
        QTest::newRow("19 bold") << 19.0 << int(QFont::Bold) << true;
        QTest::newRow("42 light") << 42.0 << int(QFont::Light) << true;
    }
    void largeText()
    {
        QFETCH(double, px);
        QFETCH(int, weight);
        QFETCH(bool, large);
        QFont font;
        font.setPixelSize(int(px));
        font.setWeight(QFont::Weight(weight));
        QCOMPARE(DesignLook::isLargeText(font), large);
        QCOMPARE(DesignLook::minContrastFor(font),
                 large ? DesignLook::kMinContrastLarge : DesignLook::kMinContrast);
        // A size in points counts by its pixels at 96 dpi: 18 pt is 24 px.
        QFont points;
        points.setPointSizeF(px * 72.0 / 96.0);
        points.setWeight(QFont::Weight(weight));
        QCOMPARE(DesignLook::isLargeText(points), large);
    }

    // Colour pairs as the variants meet them, each at a small and a large size: `moves` says
    // whether the design's colour falls short of what that size needs.
    void readableOn_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("px");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("moves");
        const QColor white(0xFFFFFF);
        // Modern dark's card price: its grey reads at 3:1 but not at 4.5:1.
        QTest::newRow("grey on white, 12") << QColor(0x949494) << white << 12.0 << false << true;
        QTest::newRow("grey on white, 24") << QColor(0x949494) << white << 24.0 << false << false;
        QTest::newRow("grey on white, 19 bold")
            << QColor(0x949494) << white << 19.0 << true << false;
        QTest::newRow("grey on white, 18 bold")
            << QColor(0x949494) << white << 18.0 << true << true;
        // Modern dark's price grey as designed: under 3:1 even large.
        QTest::newRow("pale grey on white, 12")
            << QColor(0xF0F0F0) << white << 12.0 << false << true;
        QTest::newRow("pale grey on white, 30")
            << QColor(0xF0F0F0) << white << 30.0 << false << true;
        // Basic light's discount green on the near-white page.
        QTest::newRow("green on near white, 14")
            << QColor(0x43AF00) << QColor(0xF7F7F7) << 14.0 << false << true;
        QTest::newRow("green on near white, 24")
            << QColor(0x43AF00) << QColor(0xF7F7F7) << 24.0 << false << true;
        // Basic dark's muted grey on the dark page: lighter, not darker.
        QTest::newRow("grey on dark, 12")
            << QColor(0x6A6A6A) << QColor(0x202020) << 12.0 << false << true;
        QTest::newRow("grey on dark, 24")
            << QColor(0x6A6A6A) << QColor(0x202020) << 24.0 << false << false;
        // Modern dark's accent orange on the dark panel.
        QTest::newRow("orange on dark, 12")
            << QColor(0xCB552A) << QColor(0x202020) << 12.0 << false << true;
        QTest::newRow("orange on dark, 20 bold")
            << QColor(0xCB552A) << QColor(0x202020) << 20.0 << true << false;
        // White on a saturated red tile.
        QTest::newRow("white on red, 12")
            << QColor(0xF8F8F8) << QColor(0xFE4040) << 12.0 << false << true;
        QTest::newRow("white on red, 24")
            << QColor(0xF8F8F8) << QColor(0xFE4040) << 24.0 << false << false;
        // Already readable at any size.
        QTest::newRow("near black on near white, 12")
            << QColor(0x101010) << QColor(0xF8F8F8) << 12.0 << false << false;
        // Nothing to tell them apart: moved to whichever end reads.
        QTest::newRow("grey on itself, 12")
            << QColor(0x808080) << QColor(0x808080) << 12.0 << false << true;
    }
    void readableOn()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, px);
        QFETCH(bool, bold);
        QFETCH(bool, moves);
        const double needed = bold ? (px >= 18.66 ? 3.0 : 4.5) : (px >= 24 ? 3.0 : 4.5);
        const QColor shown = DesignLook::readableOn(text, background, fontOf(px, bold));
        QVERIFY2(contrastRatio(shown, background) >= needed,
                 qPrintable(shown.name() + " on " + background.name()));
        QCOMPARE(shown != text, moves);
        if (!moves)
            return;
        // The same hue, taken towards the end that stands further from the background.
        if (text.hsvSaturation() > 0)
            QVERIFY2(qAbs(shown.hsvHue() - text.hsvHue()) <= 3, qPrintable(shown.name()));
        const bool lightBackground
            = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
        if (lightBackground)
            QVERIFY2(shown.lightness() < text.lightness(), qPrintable(shown.name()));
        else
            QVERIFY2(shown.lightness() > text.lightness(), qPrintable(shown.name()));
        // Just far enough: halfway back towards the design's colour does not read.
        const QColor nearer((shown.red() + text.red()) / 2, (shown.green() + text.green()) / 2,
                            (shown.blue() + text.blue()) / 2);
        if (nearer != shown)
            QVERIFY2(contrastRatio(nearer, background) < needed, qPrintable(nearer.name()));
        // Nor is it pushed past the line: a small text just above 4.5:1, a large one just
        // above 3:1.
        QVERIFY2(contrastRatio(shown, background) < needed + 0.15,
                 qPrintable(QString::number(contrastRatio(shown, background))));
    }

    // A transparent background gives nothing to measure against; an invalid colour stays
    // invalid.
    void nothingToMeasure()
    {
        const QColor pale(0xF0F0F0);
        QCOMPARE(DesignLook::readableOn(pale, QColor(Qt::transparent), fontOf(12, false)), pale);
        QVERIFY(!DesignLook::readableOn(QColor(), QColor(Qt::white), fontOf(12, false)).isValid());
    }
};

GS_TEST_MAIN(TestDesignLook)
#include "tst_DesignLook.moc"
