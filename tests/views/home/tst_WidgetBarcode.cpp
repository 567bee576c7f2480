/*
 * Checks how a text and a type become a barcode, from the choice of symbology to the pixels on
 * screen. BarcodeRenderer::render() turns the pair into a Symbol, which renderImage() paints into
 * a square image; other tests load the WidgetBarcode item in a window and grab what it shows.
 * decode() hands such images to zbarimg, so the expected text comes from an independent reader.
 * Expected error counts are per data row, with setUp() and tearDown() run around each one.
 */
#include "BarcodeRenderer.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"
#include "WidgetBarcode.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace HomeTestEnv;

// The QR code and barcodes: the symbology from the type, the fallback to a QR code with
// "Barcode error", texts that no QR code holds, and codes read back by a real decoder
// (zbarimg) from what the screen shows.
class TestWidgetBarcode : public QObject
{
    Q_OBJECT

    // What zbarimg reads in a PNG: "TYPE:data" lines, empty when it reads nothing.
    static QStringList decode(const QImage &image, const QString &name)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // Each failure returns a text that no test expects, so a machine without zbarimg fails the
        // decoding tests and the comparison shows why.
        if (tool.isEmpty())
            return { QStringLiteral("no zbarimg") };
        // The directory is deleted when the function returns, so the PNG lives just long enough
        // for the finished process to have read it.
        QTemporaryDir dir;
        const QString file = dir.filePath(name + QStringLiteral(".png"));
        if (!image.save(file))
            return { QStringLiteral("not saved") };
        QProcess process;
        process.start(tool, { QStringLiteral("--quiet"), file });
        // This is also false when the process could not be started, so the same text covers that
        // case.
        if (!process.waitForFinished(30000))
            return { QStringLiteral("zbarimg hung") };
        // The output ends in a newline; skipping empty parts keeps one code as one entry and turns
        // no output into an empty list.
        return QString::fromUtf8(process.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static int barcodeErrors()
    {
        int n = 0;
        for (const QString &line : errorLines())
            n += line.contains(QLatin1String("Barcode error")) ? 1 : 0;
        return n;
    }

private slots:
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    void symbologyFromType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("isQr");
        // A row with both isQr and logged true is a fallback: the type was known but its data did
        // not fit. A QR code without a log entry was the regular choice.
        QTest::addColumn<bool>("logged");
        QTest::newRow("qr") << "qr"
                            << "https://example.org" << true << false;
        // An unknown type is no error: it gives a QR code silently.
        QTest::newRow("unknown type") << "pdf417"
                                      << "12345" << true << false;
        // The type is matched without regard to case or surrounding blanks.
        QTest::newRow("EAN13 in capitals with blanks") << "  EAN13 "
                                                       << "4006381333931" << false << false;
        // Twelve digits are accepted and the check digit is worked out: the weighted sum of
        // 400638133393 is 89, so the 13th digit is 1.
        QTest::newRow("ean13 without check digit") << "ean13"
                                                   << "400638133393" << false << false;
        QTest::newRow("ean13 with letters") << "ean13"
                                            << "ABCDEFGHIJKLM" << true << true;
        QTest::newRow("ean13 of 5 digits") << "ean13"
                                           << "12345" << true << true;
        // A full 13 digits must already agree: the check digit should be 1, and the wrong 2 is
        // refused rather than corrected.
        QTest::newRow("ean13 wrong check digit") << "ean13"
                                                 << "4006381333932" << true << true;
        QTest::newRow("ean8") << "ean8"
                              << "9638507" << false << false;
        QTest::newRow("ean5") << "ean5"
                              << "54495" << false << false;
        QTest::newRow("ean2") << "ean2"
                              << "05" << false << false;
        QTest::newRow("ean2 of 3 digits") << "ean2"
                                          << "123" << true << true;
        QTest::newRow("upca") << "UPCA"
                              << "72527273070" << false << false;
        QTest::newRow("upce") << "upce"
                              << "0123456" << false << false;
        QTest::newRow("upca with letters") << "upca"
                                           << "7252727307X" << true << true;
        QTest::newRow("code128") << "Code128"
                                 << "Order A-17" << false << false;
        QTest::newRow("code39") << "code39"
                                << "GUEST-17" << false << false;
        // Code 39 has neither lower-case letters nor a tilde in its basic set, and the text is not
        // converted to capitals to make it fit.
        QTest::newRow("code39 lower case and symbols") << "code39"
                                                       << "a~b" << true << true;
        QTest::newRow("code128 of Cyrillic") << "code128"
                                             << "Привет" << true << true;
    }
    void symbologyFromType()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, isQr);
        QFETCH(bool, logged);
        const BarcodeRenderer::Symbol symbol = BarcodeRenderer::render(data, type);
        // Even the rows with bad data must give a drawable symbol, since the fallback QR code
        // takes over.
        QVERIFY(!symbol.isEmpty());
        QVERIFY(!symbol.path.isEmpty());
        QCOMPARE(symbol.isQr, isQr);
        QCOMPARE(barcodeErrors(), logged ? 1 : 0);
        // One-dimensional symbols are wider than high, but for the two-digit add-on (20 modules).
        if (!isQr && type.trimmed().toLower() != QLatin1String("ean2"))
            QVERIFY(symbol.size.width() > symbol.size.height());
    }

    void qrLimits_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("empty text") << QString() << false;
        // The length of 7 is passed because the NUL would otherwise end the string before the c.
        // The literal is split there, as \x00c would be read as one escape.
        QTest::newRow("control characters and NUL") << QString::fromUtf8("a\x01\x02\tb\x00"
                                                                         "c",
                                                                         7)
                                                    << true;
        // fromUtf8() puts replacement characters in place of the broken bytes, so the renderer
        // receives a valid QString.
        QTest::newRow("invalid UTF-8 read leniently")
            << QString::fromUtf8("\xff\xfe\xc3(", 4) << true;
        // The largest QR code holds 2953 bytes at level L but 2331 at level M, so 2900 bytes fit
        // only when the error correction is lowered.
        QTest::newRow("2900 bytes: level L only") << QString(2900, QLatin1Char('x')) << true;
        QTest::newRow("5000 characters") << QString(5000, QLatin1Char('x')) << false;
        // Each of these letters takes two bytes in UTF-8, which makes 10000 bytes.
        QTest::newRow("5000 Cyrillic characters") << QString(5000, QChar(u'ж')) << false;
    }
    void qrLimits()
    {
        QFETCH(QString, data);
        QFETCH(bool, drawn);
        const BarcodeRenderer::Symbol symbol = BarcodeRenderer::render(data, QStringLiteral("qr"));
        QCOMPARE(!symbol.isEmpty(), drawn);
        const QStringList errors = errorLines();
        QCOMPARE(errors.size(), drawn ? 0 : 1);
        if (!drawn) {
            QVERIFY(errors.first().contains(QLatin1String("QR code error")));
            // An empty text fails as well, but its message must not blame the length.
            QCOMPARE(errors.first().contains(QLatin1String("text too long")), !data.isEmpty());
        }
        // An empty symbol draws nothing and never fails.
        const QImage image = WidgetBarcode::renderImage(symbol, 168);
        // The image keeps the requested size even when there is no symbol to paint.
        QCOMPARE(image.size(), QSize(168, 168));
    }

    void qrModulesOnWholePixels_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("168") << 168;
        // 168 * 1.4 is 235.2. Such a side is rarely a multiple of the module count, so the modules
        // cannot simply be stretched to fill it.
        QTest::newRow("235 (1.4 scale)") << 235;
        QTest::newRow("100") << 100;
    }
    void qrModulesOnWholePixels()
    {
        QFETCH(int, side);
        // The type is left empty here, which also gives a QR code, as the decoded prefix below
        // confirms.
        const BarcodeRenderer::Symbol symbol
            = BarcodeRenderer::render(QStringLiteral("https://example.org/join?id=17"), {});
        const QImage image = WidgetBarcode::renderImage(symbol, side);
        // Only pure black and pure white: no blurred edges.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        // Sharp pixels do not prove a correct code, so the same image must also be read back.
        const QStringList read = decode(image, QStringLiteral("qr-%1").arg(side));
        QCOMPARE(read, QStringList { QStringLiteral("QR-Code:https://example.org/join?id=17") });
    }

    // The screen's own pixels: a QR code and an EAN-13 drawn by the item in a window, read back.
    void decodedFromScreen_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("qr, Cyrillic") << "qr"
                                      << "Привет, гость! 5% кешбэк"
                                      << "QR-Code:Привет, гость! 5% кешбэк";
        QTest::newRow("ean13") << "EAN13"
                               << "4006381333931"
                               << "EAN-13:4006381333931";
        // The reader reports 13 digits for the 12 given, which shows that the computed check digit
        // 1 was really drawn.
        QTest::newRow("ean13 without check digit") << "ean13"
                                                   << "400638133393"
                                                   << "EAN-13:4006381333931";
        QTest::newRow("fallback to qr") << "ean13"
                                        << "LETTERS"
                                        << "QR-Code:LETTERS";
    }
    void decodedFromScreen()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        Window window(QSize(400, 400));
        // The type and data go into single-quoted QML strings unescaped, so a row must not contain
        // a quote or a backslash. The white rectangle and the offset of 40 leave the code the
        // light margin that readers need.
        const QByteArray qml = QByteArray("import QtQuick\nimport GuestScreen.Home\n"
                                          "Rectangle { color: 'white'\n"
                                          " WidgetBarcode { objectName: 'code'; x: 40; y: 40;"
                                          " width: 300; height: 300; size: 300; type: '")
            + type.toUtf8() + "'; data: '" + data.toUtf8() + "' } }\n";
        QVERIFY(window.load(qml));
        QQuickItem *code = window.find("code");
        QVERIFY(code);
        QVERIFY(!code->property("isEmpty").toBool());
        const QImage image = window.view()->grabWindow();
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/barcode")));
        image.save(QStringLiteral("artifacts/barcode/%1.png")
                       .arg(QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('-'))));
        // The list has one entry, so a second code found in the picture would fail the row too.
        QCOMPARE(decode(image, QStringLiteral("screen")), QStringList { expected });
    }

    void rendersOnceWhenComplete()
    {
        Window window(QSize(200, 200));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\n"
                            "WidgetBarcode { size: 168; width: 168; height: 168; data: 'one' }\n"));
        auto *barcode = qobject_cast<WidgetBarcode *>(window.root());
        QVERIFY(barcode);
        // The path is copied, to be compared after the text changes. The second text is far longer
        // and would need more modules, so a rebuilt symbol could not have the same path.
        const QPainterPath before = barcode->symbol().path;
        barcode->setData(QStringLiteral("two, a much longer text than the first one"));
        QCOMPARE(barcode->symbol().path, before);
    }

    // A binding that hands the text over after the item is complete: nothing is built (and
    // nothing logged) before it, the code is drawn once it comes, and only once.
    void waitsForItsData()
    {
        Window window(QSize(200, 200));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\n"
                            "Rectangle { color: 'white'\n WidgetBarcode { objectName: 'code';"
                            " size: 168; width: 168; height: 168; type: 'qr' } }\n"));
        auto *barcode = qobject_cast<WidgetBarcode *>(window.find("code"));
        QVERIFY(barcode);
        // The type is set but the data is not: the item stays empty and logs nothing, unlike
        // render() with an empty text, which reports an error.
        QVERIFY(barcode->isEmpty());
        QCOMPARE(errorLines(), QStringList());
        // The spy is connected before setData(), because the signal is expected during that call;
        // the count is checked without waiting.
        QSignalSpy rendered(barcode, &WidgetBarcode::rendered);
        const QString data = QStringLiteral("https://example.org/join?id=17");
        barcode->setData(data);
        QCOMPARE(rendered.size(), 1);
        QVERIFY(barcode->isQr());
        QVERIFY(!barcode->isEmpty());
        QCOMPARE(errorLines(), QStringList());
        // The symbol is ready at once but its picture may come a frame later, so the grab and the
        // decoding are repeated until they match.
        QTRY_COMPARE(decode(window.view()->grabWindow(), QStringLiteral("late")),
                     QStringList { QStringLiteral("QR-Code:") + data });
        // Once a code has been drawn, a further text is ignored and rendered() is not emitted
        // again.
        barcode->setData(QStringLiteral("another"));
        QCOMPARE(rendered.size(), 1);
    }

    void tooLongLeavesTheBoxEmpty()
    {
        Window window(QSize(200, 200));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\n"
                            "Rectangle { color: 'white'\n WidgetBarcode { objectName: 'code';"
                            " size: 168; width: 168; height: 168; data: 'x'.repeat(5000) } }\n"));
        QQuickItem *code = window.find("code");
        QVERIFY(code);
        // 5000 characters exceed the largest QR code, so the item reports itself empty although it
        // has data.
        QVERIFY(code->property("isEmpty").toBool());
        const QImage image = window.view()->grabWindow();
        // Every third pixel in both directions is sampled, 56 by 56 points over the 168 box, and
        // each must show the white rectangle behind the item.
        for (int y = 0; y < 168; y += 3)
            for (int x = 0; x < 168; x += 3)
                QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
    }
};

GS_TEST_MAIN(TestWidgetBarcode)
#include "tst_WidgetBarcode.moc"
