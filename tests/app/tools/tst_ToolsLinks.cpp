/*
 * Checks how relative image links become full addresses, and where design images are loaded from.
 * The link functions take a link and a base and join them as plain strings, leaving full http or
 * https links alone. designImage picks between a local asset file and the configuration host,
 * depending on static debug settings in ServicePlumeBuildConfig, so cleanup puts those and the
 * asset path back after each test.
 */
#include "AppAssetsPath.h"
#include "PlumeLinks.h"
#include "ServicePlumeBuildConfig.h"
#include "TestMain.h"
#include "ToolsLinks.h"

#include <QTemporaryDir>

class TestToolsLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup()
    {
        ServicePlumeBuildConfig::setDebugConfigLoaded(false);
        ServicePlumeBuildConfig::restoreBuiltInDebugValues();
        AppAssetsPath::setOverride(QString());
    }

    // The screen variant next to the file variant: they differ only in slash handling.
    void bothVariants_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("file");
        QTest::newRow("slash on both sides") << "/img/a.png"
                                             << "https://h/"
                                             << "https://h/img/a.png"
                                             << "https://h//img/a.png";
        QTest::newRow("no slash at the end of base") << "/img/a.png"
                                                     << "https://h"
                                                     << "https://h/img/a.png"
                                                     << "https://h/img/a.png";
        // Neither variant adds a missing slash, so host and path run together as "himg". Callers
        // must supply one on either side.
        QTest::newRow("no slashes to join") << "img/a.png"
                                            << "https://h"
                                            << "https://himg/a.png"
                                            << "https://himg/a.png";
        // The scheme is recognised whatever its case, and the link comes back exactly as written.
        QTest::newRow("capital HTTPS kept") << "HTTPS://cdn/a.png"
                                            << "https://h/"
                                            << "HTTPS://cdn/a.png"
                                            << "HTTPS://cdn/a.png";
        QTest::newRow("http kept") << "http://cdn/a.png"
                                   << "https://h/"
                                   << "http://cdn/a.png"
                                   << "http://cdn/a.png";
        // An empty link stays empty instead of turning into the bare base address.
        QTest::newRow("empty link") << ""
                                    << "https://h/"
                                    << ""
                                    << "";
        QTest::newRow("triple slash reduced") << "//a.png"
                                              << "https:/"
                                              << "https://a.png"
                                              << "https://a.png";
        // The file variant joins to three slashes after the host and reduces them to two, while
        // the screen variant drops the one from the base. Both arrive at the same text.
        QTest::newRow("double slash link") << "//img/a.png"
                                           << "https://h/"
                                           << "https://h//img/a.png"
                                           << "https://h//img/a.png";
    }
    void bothVariants()
    {
        QFETCH(QString, link);
        QFETCH(QString, base);
        QFETCH(QString, screen);
        QFETCH(QString, file);
        QCOMPARE(ToolsLinks::useGlobalLinkIfNeed(link, base), screen);
        QCOMPARE(PlumeLinks::useGlobalLinkIfNeed(link, base), file);
    }

    void designImageFromAssetsByDefault()
    {
        AppAssetsPath::setOverride(m_dir.path());
        // Just the file name is kept from the link, with its case, and placed under images/. The
        // suffix test ignores case, so ".SVG" counts as SVG. No such file is created here, so the
        // address is built without needing one.
        const ToolsLinks::ImageSource source
            = ToolsLinks::designImage(QStringLiteral("/media/design/Promo.SVG"));
        QVERIFY(!source.isNetwork);
        QVERIFY(source.isSvg);
        QCOMPARE(
            source.url,
            QUrl::fromLocalFile(QDir(m_dir.path()).filePath(QStringLiteral("images/Promo.SVG"))));
        // An empty link gives an empty address, not the path of the images directory.
        QVERIFY(ToolsLinks::designImage(QString()).url.isEmpty());
    }

    void designImageFromTheConfigurationHostWhileADebugConfigIsLoaded()
    {
        ServicePlumeBuildConfig::setDebugUrl(
            QStringLiteral("http://config.example.com:8443/api/v01/config-app/x/"));
        // This flag switches designImage from local files to the network; the debug address alone
        // is not what the default case lacks.
        ServicePlumeBuildConfig::setDebugConfigLoaded(true);
        const ToolsLinks::ImageSource source
            = ToolsLinks::designImage(QStringLiteral("/media/a.png"));
        QVERIFY(source.isNetwork);
        QVERIFY(!source.isSvg);
        // Of the debug address just the host survives: http becomes https, and port 8443 and the
        // path are dropped.
        QCOMPARE(source.url, QUrl(QStringLiteral("https://config.example.com/media/a.png")));
        // A full link bypasses the configuration host even in debug mode.
        QCOMPARE(ToolsLinks::designImage(QStringLiteral("https://cdn.example.com/b.svg")).url,
                 QUrl(QStringLiteral("https://cdn.example.com/b.svg")));
    }
};

GS_TEST_MAIN(TestToolsLinks)
#include "tst_ToolsLinks.moc"
