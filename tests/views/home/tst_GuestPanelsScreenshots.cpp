/*
 * Runs one data-driven test over combinations of preset, theme, window size and kind. The kind
 * string steers everything: context() turns it into an AppContext, and pictures() picks what to
 * wait for from the same string. Images in that context are addresses on a fake HTTP server, so
 * the server must be running before context() is called; init() starts it and cleanup() removes it
 * around each row. The window is then loaded, grabbed, checked and saved.
 */
#include "FakeHttpServer.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "NetworkImageCache.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace HomeTestEnv;

// Pictures of the guest panels for people to look at: every state (client, anonymous guest
// with its QR code, payment and paid for both, idle with dots and with the "i / n" text) in
// every variant and theme at two window sizes, written to artifacts/panels/. Each picture is
// checked to be drawn, and the QR code of the anonymous panel is read back with zbarimg.
class TestGuestPanelsScreenshots : public QObject
{
    Q_OBJECT

    FakeHttpServer *m_server = nullptr;
    // Recreated for each row; resetting it deletes the folder from disk, so no row sees pictures
    // cached by an earlier one.
    std::unique_ptr<QTemporaryDir> m_cacheDir;

    // Draws a vertical gradient with centred text and returns it as PNG bytes. The text scales
    // with the image: a height of 360 gives 45 px letters, 96 gives 12 px.
    static QByteArray png(const QColor &top, const QColor &bottom, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        QFont font;
        font.setPixelSize(size.height() / 8);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Добро пожаловать"));
        // The painter must let go of the image before it is encoded below.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name to take the format from, so it is named here.
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Registers the body under the path and returns the full address, ready to be put into a
    // context.
    QString serve(const QString &path, const QByteArray &body)
    {
        FakeReply reply;
        reply.body = body;
        reply.contentType = "image/png";
        m_server->on("GET", path, reply);
        return m_server->url(path).toString();
    }

    // Builds the state from the parts of the kind: the "client" part selects the client or
    // anonymous fields, the prefix selects payment, paid or idle. "paid-client" thus gets the
    // client fields and then a closed order. Idle kinds also pass through the anonymous branch.
    AppContext context(const QString &kind)
    {
        // pictures() compares the decoded code with this same text, so the two must change
        // together.
        const QString qr
            = QStringLiteral("https://loyalty.example.org/join?restaurant=17&utm=screen");
        AppContext c = orderContext(4, QStringLiteral("A-17"));
        // A reference, so the assignments below land in the order held by c.
        Loyalty &loyalty = c.order->loyalty;
        loyalty.orderPointsEarned = 25;
        if (kind.startsWith(QLatin1String("client")) || kind.endsWith(QLatin1String("-client"))) {
            Client client;
            client.name = QStringLiteral("Анна");
            client.imageUrl
                = serve(QStringLiteral("/avatar.png"),
                        png(QColor(0xF4, 0xA2, 0x61), QColor(0x26, 0x46, 0x53), QSize(96, 96)));
            c.order->client = client;
            loyalty.clientPointsTotal = 12500;
            loyalty.clientGreetingMessage = QStringLiteral("Рады видеть вас снова!");
        } else {
            loyalty.anonymousGreetingText = QStringLiteral("Станьте нашим гостем");
            loyalty.anonymousLoyaltyText = QStringLiteral("Копите 5% с каждого заказа");
            loyalty.anonymousQrData = qr;
        }
        if (kind.startsWith(QLatin1String("payment")))
            c.currentIikoScreen = QStringLiteral("OrderPayScreen");
        if (kind.startsWith(QLatin1String("paid")))
            c.order->status = QStringLiteral("Closed");
        if (kind.startsWith(QLatin1String("idle"))) {
            c.orderOpened = false;
            // pictures() expects these same counts. With 8 pictures the four colours repeat:
            // picture 4 has the colour of picture 0.
            const int n = kind == QLatin1String("idle-dots") ? 4 : 8;
            const QColor tops[] = { QColor(0x8E, 0x44, 0xAD), QColor(0x27, 0xAE, 0x60),
                                    QColor(0xE6, 0x7E, 0x22), QColor(0x29, 0x80, 0xB9) };
            for (int i = 0; i < n; ++i)
                c.greetingPromoImages << serve(QStringLiteral("/greeting-%1.png").arg(i),
                                               png(tops[i % 4], Qt::black, QSize(640, 360)));
            // One address fails: it drops out of the show.
            c.greetingPromoImages.insert(1, m_server->url(QStringLiteral("/gone.png")).toString());
        }
        return c;
    }

    // Returns one entry per line printed by zbarimg. A missing tool or a timeout comes back as a
    // text entry, so the comparison in the caller fails and shows the reason.
    static QStringList decode(const QImage &image)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (tool.isEmpty())
            return { QStringLiteral("no zbarimg") };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("screen.png"));
        image.save(file);
        QProcess process;
        process.start(tool, { QStringLiteral("--quiet"), file });
        if (!process.waitForFinished(60000))
            return { QStringLiteral("zbarimg hung") };
        return QString::fromUtf8(process.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        HomeTestEnv::setUp();
        m_server = new FakeHttpServer(this);
        QVERIFY(m_server->start());
        m_cacheDir = std::make_unique<QTemporaryDir>();
        const QString cacheDir = m_cacheDir->path();
        // The factory may run after init() has returned, so it holds its own copy of the path.
        Registry::instance().registerLazySingleton<NetworkImageCache>(
            [cacheDir] { return std::make_unique<NetworkImageCache>(cacheDir); });
    }
    void cleanup()
    {
        // Runs while the server and the cache folder still exist; they are removed only
        // afterwards.
        HomeTestEnv::tearDown();
        delete m_server;
        m_server = nullptr;
        m_cacheDir.reset();
    }

    // Gives 3 presets × 2 themes × 2 sizes × 8 kinds = 96 rows, with tags such as
    // "basic-light-1920x1080-client".
    void pictures_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                for (const QSize size : { QSize(1920, 1080), QSize(1024, 768) })
                    for (const char *kind :
                         { "client", "anonym", "payment-client", "payment-anonym", "paid-client",
                           "paid-anonym", "idle-dots", "idle-text" })
                        QTest::addRow("%s-%s-%dx%d-%s", preset, theme, size.width(), size.height(),
                                      kind)
                            << QString::fromLatin1(preset) << QString::fromLatin1(theme) << size
                            << QString::fromLatin1(kind);
    }
    void pictures()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        setPreset(preset, theme);
        AppTranslates::setUpperCaseSource([] { return true; });
        // The preset and the context are set before the QML loads, so the screen is created with
        // the state of this row.
        di<ServiceAppContext>().setContext(context(kind));
        Window window(size);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        if (kind.startsWith(QLatin1String("idle"))) {
            QQuickItem *idle = window.find("widgetIdle");
            QVERIFY(idle);
            QObject *model = idle->property("viewModel").value<QObject *>();
            // The failing address drops out; every other picture is on screen.
            QTRY_COMPARE_WITH_TIMEOUT(model->property("count").toInt(),
                                      kind == QLatin1String("idle-dots") ? 4 : 8, 10000);
            // The item is looked up again on each try and tested for null first, as it may not
            // exist yet.
            QTRY_VERIFY(window.find("idlePicture") && window.find("idlePicture")->isVisible());
        } else if (kind.contains(QLatin1String("client"))) {
            QTRY_VERIFY_WITH_TIMEOUT(
                window.find("profilePicture") && window.find("profilePicture")->isVisible(), 10000);
        }
        // Keeps the event loop running a little longer before the grab; anonymous kinds have no
        // other wait.
        QTest::qWait(200);
        const QImage image = window.view()->grabWindow();
        // The grab is in device pixels, so this holds only with a device pixel ratio of 1.
        QCOMPARE(image.size(), size);
        // Samples every seventh pixel in both directions and stops at the third distinct colour. A
        // window filled with one plain colour yields 1 and fails.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() >= 3);
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/panels")));
        // The two-argument call fills %1 and %2, then each later call fills the lowest marker
        // left, giving for example "panels-basic-light-1920x1080-client.png".
        const QString file = QStringLiteral("artifacts/panels/panels-%1-%2-%3x%4-%5.png")
                                 .arg(preset, theme)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(kind);
        QVERIFY(image.save(file));
        // Only the plain anonymous kind is decoded, after the picture is saved, so the file
        // remains for inspection if this fails. The list must match exactly: a second code found
        // in the picture would fail too.
        if (kind == QLatin1String("anonym")) {
            QCOMPARE(decode(image),
                     QStringList { QStringLiteral(
                         "QR-Code:https://loyalty.example.org/join?restaurant=17&utm=screen") });
        }
    }
};

GS_TEST_MAIN(TestGuestPanelsScreenshots)
#include "tst_GuestPanelsScreenshots.moc"
