/*
 * Checks how fonts named in a configuration reply are found, downloaded, saved and registered with
 * Qt, along with the exception type those steps throw and the mapping of design families to
 * shipped fonts. A download walks the reply for font_family values, fetches the usable ones one
 * after another from a fake server and saves them; loadFonts later registers saved files and
 * assets under the configured names. The font folder, the asset folder and the console sink are
 * static settings, so init points them at a temporary folder and cleanup puts them back. Qt's font
 * database is not reset between tests, so they register different family names.
 */
#include "AppAssetsPath.h"
#include "AppBuilderException.h"
#include "BuildConfig.h"
#include "FakeHttpServer.h"
#include "FontFamilies.h"
#include "FontsLoader.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "ServicePlumeBuildConfig.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "TextStyleConverter.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// The fonts the program ships (assets/fonts), used as real font data on every platform.
QString shippedFontsDir()
{
    // Without the variable the path becomes "/assets/fonts", and initTestCase then stops the run
    // with that path in its message.
    return qEnvironmentVariable("GS_SOURCE_DIR") + QStringLiteral("/assets/fonts");
}
// Built before main runs, which works because the path needs just the environment and no
// application object.
const QString kSansFont = shippedFontsDir() + QStringLiteral("/Roboto-Regular.ttf");
const QString kSerifFont = shippedFontsDir() + QStringLiteral("/PTF55F.ttf");

QJsonObject json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Bad text here is a mistake in the test itself, so the program ends at once. A valid text
    // whose top level is no object would give an empty one.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file gives an empty array, so a comparison with expected content fails and needs
    // no separate check that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, because QFile does not. The file is flushed and closed
    // when it goes out of scope.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

QStringList logLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.origin->message;
    return lines;
}

// A reply with one font value per block, brand and localization.
QByteArray reply(const QString &general, const QString &brand, const QString &localization)
{
    // The three values go in through one arg call, which does not search inserted text for
    // placeholders; chained calls could take the "%20" of a font address for one. Values enter the
    // JSON as they are, so a backslash has to arrive already escaped.
    return QStringLiteral(R"({
        "general_config": {"config": {"design_config_basic": {"small": {"font_family": "%1"}}}},
        "localizations": [],
        "brands": [{
            "config": {"design_config_classic": {"title": {"font_family": "%2"}}},
            "localizations": [{"config": {"design_config_modern": {"big": {"font_family": "%3"}}}}]
        }]
    })")
        .arg(general, brand, localization)
        .toUtf8();
}

BuildConfig buildConfig(const QByteArray &text)
{
    return BuildConfig::fromJson(JsonReader(JsonReader::parseObject(text)));
}

struct Outcome
{
    // Tells "no answer yet" from success, since an empty error means both before the callback has
    // run.
    bool finished = false;
    FontsLoader::Error error;
};
} // namespace

class TestFontsLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeHttpServer> m_server;
    // Lines that the loader sends to its console sink, in order. The log read by logLines is a
    // different channel.
    QStringList m_console;

    QString docsDir() const { return m_dir.filePath(QStringLiteral("documents")); }
    QString assetsDir() const { return m_dir.filePath(QStringLiteral("assets")); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->port()); }

    Outcome runDownload(const QByteArray &body)
    {
        Outcome outcome;
        // Loader and outcome live on this stack frame, so the wait below has to come before the
        // return.
        FontsLoader loader;
        loader.download(host(), json(body), [&outcome](const FontsLoader::Error &error) {
            outcome.finished = true;
            outcome.error = error;
        });
        if (!QTest::qWaitFor([&outcome] { return outcome.finished; }, 10000))
            qWarning("download did not finish");
        return outcome;
    }

    QStringList docsFiles() const
    {
        // Hidden files are listed too, otherwise a font saved as ".ttf" would go unnoticed.
        // Sorting by name gives a fixed order to compare with.
        return QDir(docsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Checked once for the whole run: with these files missing, readFile would give empty data
        // and the font tests would fail for a misleading reason.
        QVERIFY2(QFile::exists(kSansFont) && QFile::exists(kSerifFont),
                 qPrintable(QStringLiteral("no shipped fonts in ") + shippedFontsDir()));
    }

    void init()
    {
        setupSupportDI({});
        // Both folders start empty, so the files a test finds there are its own.
        QDir(docsDir()).removeRecursively();
        QDir(assetsDir()).removeRecursively();
        QVERIFY(QDir().mkpath(docsDir()));
        QVERIFY(QDir().mkpath(assetsDir()));
        FontsLoader::setFontsDir(docsDir());
        AppAssetsPath::setOverride(assetsDir());
        m_console.clear();
        FontsLoader::setConsoleSink([this](const QString &line) { m_console << line; });
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->start());
        // The body repeats the requested path, which lets a test see which request produced a
        // saved file. Tests add other routes for failing or oversized answers.
        m_server->on("GET", QStringLiteral("/fonts/*"), [](const FakeRequest &request) {
            FakeReply reply = FakeReply::text("font:" + request.path.toUtf8());
            // The type decides how the loader logs the answer: the length for a font, the
            // beginning of the text for a text body.
            reply.contentType = "font/ttf";
            return reply;
        });
    }

    void cleanup()
    {
        m_server.reset();
        // The sink captures this object, and the folders lie in its temporary directory, so none
        // of these static settings may stay behind.
        FontsLoader::setConsoleSink({});
        FontsLoader::setFontsDir(QString());
        AppAssetsPath::setOverride(QString());
        ServicePlumeBuildConfig::restoreBuiltInDebugValues();
        Registry::instance().reset();
    }

    void exceptionTextForm()
    {
        const AppBuilderException error(QStringLiteral("Failed"), QStringLiteral("because"));
        // One line of 62 marks with its line break. It stands twice above and twice below the
        // message.
        const QString bangs = QString(62, QLatin1Char('!')) + QLatin1Char('\n');
        QCOMPARE(error.toString(),
                 QStringLiteral("[PLUME SDK]\n") + bangs + bangs
                     + QStringLiteral("Failed\nException:\nbecause\n") + bangs + bangs);
        // what() gives the same text in UTF-8, so code that catches a plain std::exception still
        // gets the whole message.
        QCOMPARE(QString::fromUtf8(error.what()), error.toString());
    }

    void nestedErrorsKeepTheInnermostCause()
    {
        const AppBuilderException inner(QStringLiteral("inner"), QStringLiteral("root cause"),
                                        QStringLiteral("trace-1"));
        try {
            // Wrapping one AppBuilderException in another changes the message only. Cause and
            // trace stay those of the inner one: "root cause" and "trace-1", not "trace-2".
            throwError(QStringLiteral("outer"), inner, QStringLiteral("trace-2"));
            QFAIL("throwError returned");
        } catch (const AppBuilderException &error) {
            QCOMPARE(error.message(), QStringLiteral("outer"));
            QCOMPARE(error.cause(), QStringLiteral("root cause"));
            QCOMPARE(error.stackTrace(), QStringLiteral("trace-1"));
        }
        // Any other exception has no cause of its own, so its what() becomes the cause and the
        // given trace is used.
        const AppBuilderException plain = AppBuilderException::wrap(
            QStringLiteral("outer"), std::runtime_error("io"), QStringLiteral("trace-3"));
        QCOMPARE(plain.cause(), QStringLiteral("io"));
        QCOMPARE(plain.stackTrace(), QStringLiteral("trace-3"));
    }

    void familiesOfAReplyInOrderWithoutDuplicates()
    {
        // Covers the cases of the walk at once: an object nested deeper is entered, the number 5
        // is no family, "/f/A.ttf" in the brand is a repeat, and a localization with no config or
        // a null one is passed over.
        const QJsonObject body = json(R"({
            "general_config": {"config": {
                "design_config_modern": {"a": {"font_family": "M.ttf/x"}},
                "design_config_basic": {"a": {"font_family": "/f/A.ttf"},
                                        "deep": {"deeper": {"font_family": "Deep"}},
                                        "list": [{"font_family": "InList"}],
                                        "n": {"font_family": 5}}}},
            "brands": [{"config": {"design_config_classic": {"t": {"font_family": "/f/A.ttf"}}},
                        "localizations": [{}, {"config": null},
                                          {"config": {"design_config_basic": {"x": {"font_family": "L"}}}}]}],
            "localizations": [{"config": {"design_config_basic": {"x": {"font_family": "Top"}}}}]
        })");
        // Blocks in basic, classic, modern order; lists never entered; top-level
        // localizations are not part of the walk.
        QCOMPARE(FontsLoader::familiesForDownload(body),
                 (QStringList { "/f/A.ttf", "Deep", "M.ttf/x", "L" }));
    }

    void malformedRepliesFail_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The part of the cause that has to name the place of the error, down to the index in a
        // list.
        QTest::addColumn<QString>("where");
        QTest::newRow("no general_config") << QByteArray(R"({"brands": []})") << "general_config";
        QTest::newRow("general_config a list")
            << QByteArray(R"({"general_config": [], "brands": []})") << "general_config";
        QTest::newRow("config a string")
            << QByteArray(R"({"general_config": {"config": "x"}, "brands": []})")
            << "general_config.config";
        QTest::newRow("block a number")
            << QByteArray(R"({"general_config": {"config": {"design_config_basic": 1}},
                              "brands": []})")
            << "design_config_basic";
        // An empty general_config is accepted, so this row and those below fail further on. A
        // brand is held to more: it needs both config and localizations.
        QTest::newRow("no brands") << QByteArray(R"({"general_config": {}})") << "brands";
        QTest::newRow("brands an object")
            << QByteArray(R"({"general_config": {}, "brands": {}})") << "brands";
        QTest::newRow("brand not an object")
            << QByteArray(R"({"general_config": {}, "brands": [3]})") << "brands[0]";
        QTest::newRow("brand without config")
            << QByteArray(R"({"general_config": {}, "brands": [{"localizations": []}]})")
            << "brands[0].config";
        QTest::newRow("brand without localizations")
            << QByteArray(R"({"general_config": {}, "brands": [{"config": {}}]})")
            << "brands[0].localizations";
        // A localization's config may be absent or null, but a list in its place is an error.
        QTest::newRow("localization config a list")
            << QByteArray(R"({"general_config": {}, "brands": [{"config": {},
                              "localizations": [{"config": []}]}]})")
            << "brands[0].localizations[0].config";
    }
    void malformedRepliesFail()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, where);
        try {
            // The walk alone first: it must throw, and its cause must name the place.
            FontsLoader::familiesForDownload(json(body));
            QFAIL("no failure");
        } catch (const AppBuilderException &error) {
            QVERIFY2(error.cause().contains(where), qPrintable(error.cause()));
        }
        // The download fails as a whole and asks nothing.
        const Outcome outcome = runDownload(body);
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error.has_value());
        // No request at all shows that the whole reply is checked before the first font is
        // fetched.
        QVERIFY(m_server->requests().isEmpty());
    }

    void downloadFetchesAndSavesNamedFiles()
    {
        const QString absolute
            = QStringLiteral("http://127.0.0.1:%1/fonts/cdn/Brand.otf").arg(m_server->port());
        // The replacement puts one more localization in front of the brand's own, naming
        // "/fonts/Inter-Bold.ttf" a second time. The search text includes the opening "[{" and so
        // misses the empty top-level localizations.
        const Outcome outcome = runDownload(
            reply(QStringLiteral("/fonts/Inter-Bold.ttf"), QStringLiteral("Pragmatica"), absolute)
                .replace("\"localizations\": [{\"config\"",
                         "\"localizations\": [{\"config\": {\"design_config_basic\": "
                         "{\"s\": {\"font_family\": \"/fonts/Inter-Bold.ttf\"}}}}, "
                         "{\"config\""));
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->toString()) : "");
        // A plain family is never fetched, the repeated value only once.
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().at(0).path, QStringLiteral("/fonts/Inter-Bold.ttf"));
        QCOMPARE(m_server->requests().at(1).path, QStringLiteral("/fonts/cdn/Brand.otf"));
        // The local name is the last part of the path, so "/fonts/cdn/Brand.otf" is saved without
        // its "cdn" folder.
        QCOMPARE(docsFiles(), (QStringList { "Brand.otf", "Inter-Bold.ttf" }));
        QCOMPARE(readFile(QDir(docsDir()).filePath(QStringLiteral("Inter-Bold.ttf"))),
                 QByteArray("font:/fonts/Inter-Bold.ttf"));

        const QString relative = QStringLiteral("http://") + host() + "/fonts/Inter-Bold.ttf";
        const QString saved = docsDir() + QStringLiteral("/Inter-Bold.ttf");
        // The first lines show the sequence: the second font is tried only after the first has
        // been saved. The length 26 is "font:" with 5 characters and "/fonts/Inter-Bold.ttf" with
        // 21. The plain family is listed as found but never tried.
        const QStringList expected {
            "[PLUME SDK] FontsLoader. Founded fonts [/fonts/Inter-Bold.ttf, Pragmatica, " + absolute
                + "]",
            "[PLUME SDK] Trying load font /fonts/Inter-Bold.ttf",
            "[PLUME SDK] loading file from url: [" + relative + "]",
            "[PLUME SDK] loaded response[" + relative + "] length 26",
            "[PLUME SDK] Saving font /fonts/Inter-Bold.ttf to assets",
            "saving file with path [" + saved + "]",
            "[PLUME SDK] saving file with path [" + saved + "]",
            "[PLUME SDK] Trying load font " + absolute,
            "[PLUME SDK] loading file from url: [" + absolute + "]",
        };
        // Compares just the leading part; the remaining lines for the second font follow the same
        // pattern.
        QCOMPARE(m_console.mid(0, expected.size()), expected);
    }

    void firstUnreachableFontEndsTheDownload()
    {
        // This route answers 404, while the two other fonts would be served if the loader asked
        // for them.
        m_server->on("GET", QStringLiteral("/missing/*"), FakeReply::text("nope", 404));
        const Outcome outcome
            = runDownload(reply(QStringLiteral("/missing/A.ttf"), QStringLiteral("/fonts/B.ttf"),
                                QStringLiteral("/fonts/C.ttf")));
        QVERIFY(outcome.error.has_value());
        // The message carries the value as the reply gave it, the cause the full address with the
        // status.
        QCOMPARE(outcome.error->message(), QStringLiteral("Failed load font: [/missing/A.ttf]"));
        QCOMPARE(outcome.error->cause(),
                 QStringLiteral("http://") + host() + "/missing/A.ttf - 404 Not Found");
        // Fonts are fetched one at a time, so ending at the first failure means that B and C are
        // never requested.
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(docsFiles().isEmpty());
    }

    // A value that gives no usable local font file is skipped (never fetched, nothing
    // written); the other fonts of the reply are still saved. A usable one is saved under a
    // name that loadFonts finds by its family.
    void unusableFontsAreSkipped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("saved"); // empty: skipped
        // Four backslashes in this source are two in the JSON text and one in the parsed value.
        QTest::newRow("backslash") << "/fonts/..\\\\..\\\\evil.ttf"
                                   << "";
        QTest::newRow("drive colon") << "/fonts/C:evil.ttf"
                                     << "";
        // The address ends with a slash, so nothing is left for a file name.
        QTest::newRow("empty name") << "/fonts.d/"
                                    << "";
        QTest::newRow("hidden file") << "/fonts/.ttf"
                                     << "";
        // Only font files: never the log file or a screenshot of the documents folder.
        QTest::newRow("log file") << "/fonts/app_logs.txt"
                                  << "";
        QTest::newRow("picture") << "/fonts/screenshot.png"
                                 << "";
        QTest::newRow("no extension") << "/fonts/Inter.Bold"
                                      << "";
        QTest::newRow("woff2") << "/fonts/Inter-Bold.woff2"
                               << "";
        QTest::newRow("space") << "/fonts/my font.ttf"
                               << "my font.ttf";
        // The percent code is not decoded: the name on disk keeps "%20".
        QTest::newRow("percent") << "/fonts/Inter%20Bold.ttf"
                                 << "Inter%20Bold.ttf";
        // Query and fragment are cut off before the extension is judged, and the extension is
        // saved in lower case: "a.TTF?v=2#top" becomes "a.ttf".
        QTest::newRow("query") << "/fonts/a.TTF?v=2#top"
                               << "a.ttf";
        // The family is the text up to the first dot, so "x..ttf" gives "x" and the file is saved
        // as "x.ttf".
        QTest::newRow("dot dot in the name") << "/fonts/x..ttf"
                                             << "x.ttf";
    }
    void unusableFontsAreSkipped()
    {
        QFETCH(QString, value);
        QFETCH(QString, saved);
        // The tested value comes first and a good font second, so a skipped value that wrongly
        // ended the download would leave Good.ttf missing.
        const Outcome outcome = runDownload(
            reply(value, QStringLiteral("/fonts/Good.ttf"), QStringLiteral("Pragmatica")));
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->toString()) : "");
        QStringList expected { QStringLiteral("Good.ttf") };
        if (!saved.isEmpty())
            expected << saved;
        expected.sort();
        QCOMPARE(docsFiles(), expected);
        // A skipped value costs no request; a usable one makes two with Good.ttf.
        QCOMPARE(m_server->requests().size(), saved.isEmpty() ? 1 : 2);
        QCOMPARE(m_server->requests().last().path, QStringLiteral("/fonts/Good.ttf"));
        // Looks one level above the font folder as well, where a name with ".." could have put a
        // file.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        // The replacement turns the doubled backslash of the row into the single one the loader
        // sees after JSON parsing.
        if (saved.isEmpty())
            QVERIFY(m_console.contains(
                QStringLiteral("[PLUME SDK] Skip font [") + QString(value).replace("\\\\", "\\")
                + QStringLiteral("]: refused file name [")
                + FontsLoader::fileNameOf(QString(value).replace("\\\\", "\\")) + "]"));
        else
            QCOMPARE(TextStyleConverter::reduceFamily(value) + QStringLiteral(".ttf"), saved);
    }

    void fontsHaveAFolderOfTheirOwn()
    {
        // An empty folder removes the override set in init, so the default location shows.
        FontsLoader::setFontsDir(QString());
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(FontsLoader::fontsDir(), documents + QStringLiteral("/fonts"));
        // The extension is compared without regard to case.
        QVERIFY(FontsLoader::isFontFileName(QStringLiteral("A.TTF")));
        QVERIFY(FontsLoader::isFontFileName(QStringLiteral("b.otf")));
        QVERIFY(!FontsLoader::isFontFileName(QStringLiteral("app_logs.txt")));
    }

    void oversizedFontIsCutOff()
    {
        // The body has 256 KiB against a limit of 64 KiB, so it runs over well before its end.
        m_server->on("GET", QStringLiteral("/big/*"), FakeReply::text(QByteArray(256 * 1024, 'f')));
        Outcome outcome;
        FontsLoader loader;
        // Set on the loader itself, which is why this test does not go through runDownload.
        loader.setMaxFileBytes(64 * 1024);
        loader.download(host(),
                        json(reply(QStringLiteral("/big/Huge.ttf"), QStringLiteral("Pragmatica"),
                                   QStringLiteral("Pragmatica"))),
                        [&outcome](const FontsLoader::Error &error) {
                            outcome.finished = true;
                            outcome.error = error;
                        });
        QTRY_VERIFY(outcome.finished);
        QVERIFY(outcome.error.has_value());
        QCOMPARE(outcome.error->cause(),
                 QStringLiteral("http://") + host() + "/big/Huge.ttf - larger than 65536 bytes");
        // The part received up to the limit is not saved either.
        QVERIFY(docsFiles().isEmpty());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Inter-Bold.ttf" << true;
        QTest::newRow("underscore and digits") << "PT_Sans_55.otf" << true;
        // Letters outside ASCII are allowed; it is separators, colons, control characters and dot
        // names that are refused.
        QTest::newRow("cyrillic letters") << "Шрифт.ttf" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b.ttf" << false;
        QTest::newRow("backslash") << "a\\b.ttf" << false;
        QTest::newRow("colon") << "a:b.ttf" << false;
        // Joined from pieces, because a plain C string would end at the zero and test just "a".
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral(".ttf") << false;
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(FontsLoader::isSafeFileName(name), safe);
    }

    void loadFileFailures()
    {
        m_server->on("GET", QStringLiteral("/gone"), FakeReply::text("x", 410));
        FontsLoader loader;
        QStringList causes;
        // One line per answer, message and cause together, or "ok", so an unexpected success shows
        // up in the texts below.
        const auto collect = [&causes](const QByteArray &, const FontsLoader::Error &error) {
            causes << (error ? error->message() + " | " + error->cause() : QStringLiteral("ok"));
        };
        const QString base = QStringLiteral("http://") + host();
        loader.loadFile(base, QStringLiteral("/gone"), collect);
        loader.loadFile(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::unusedPort()),
                        QStringLiteral("/x.ttf"), collect);
        // "file:///etc/hostname" reduced to "file://etc/hostname": never read locally.
        loader.loadFile(QStringLiteral("file://"), QStringLiteral("/etc/hostname"), collect);
        // The three loads run side by side and may end in any order, so the test counts the
        // answers and searches the joined text.
        QVERIFY(QTest::qWaitFor([&causes] { return causes.size() == 3; }, 10000));
        causes.sort();
        QVERIFY2(causes.join('\n').contains(QStringLiteral("CAN NOT LOAD FILE WITH URL[") + base
                                            + "/gone]. PLEASE CHECK URL GETTING | " + base
                                            + "/gone - 410 Gone"),
                 qPrintable(causes.join('\n')));
        QVERIFY(causes.join('\n').contains(
            QStringLiteral("CAN NOT LOAD FILE WITH URL[file://etc/hostname]. PLEASE CHECK URL "
                           "GETTING | bad address")));
        // Two of the three addresses use http on this host: the 410 answer and the port where
        // nobody listens.
        QCOMPARE(
            causes.filter(QStringLiteral("CAN NOT LOAD FILE WITH URL[http://127.0.0.1")).size(), 2);
    }

    void loadFileShowsTheStartOfATextBody()
    {
        // Longer than the 100 characters the console line shows: the callback must get all 120,
        // the line just the first 100.
        const QByteArray text = QByteArray(120, 'a');
        m_server->on("GET", QStringLiteral("/text"), FakeReply::text(text));
        FontsLoader loader;
        QByteArray got;
        bool done = false;
        loader.loadFile(QStringLiteral("http://") + host(), QStringLiteral("/text"),
                        [&](const QByteArray &bytes, const FontsLoader::Error &) {
                            got = bytes;
                            done = true;
                        });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 10000));
        QCOMPARE(got, text);
        QCOMPARE(m_console.last(),
                 QStringLiteral("[PLUME SDK] loaded response[http://") + host()
                     + "/text]: " + QString(100, QLatin1Char('a')));
    }

    void saveFileReplacesContent()
    {
        const QString path = QDir(docsDir()).filePath(QStringLiteral("sub/A.ttf"));
        // The missing "sub" folder is created on the way. The first content is longer than the
        // second, so a save that did not truncate would leave a tail behind.
        FontsLoader::saveFile("long old content", path);
        QCOMPARE(FontsLoader::saveFile("new", path), path);
        QCOMPARE(readFile(path), QByteArray("new"));
        // "sub" is a folder by now and cannot be opened as a file, which has to throw.
        QVERIFY_THROWS_EXCEPTION(AppBuilderException,
                                 FontsLoader::saveFile("x", docsDir() + "/sub"));
    }

    void loadFontsRegistersAssetAndLocalFamilies()
    {
        // Real font data under another name: the family Qt reports will be "Roboto", the file name
        // says "LocalFam-Bold", and that difference shows where a match came from.
        writeFile(QDir(docsDir()).filePath(QStringLiteral("LocalFam-Bold.ttf")),
                  readFile(kSansFont));
        // Its name up to the first "." is "Other"; its second piece is not a font type.
        writeFile(QDir(docsDir()).filePath(QStringLiteral("Other.Bold.ttf")), readFile(kSansFont));
        writeFile(QDir(docsDir()).filePath(QStringLiteral("notes.txt")), "x");
        writeFile(QDir(assetsDir()).filePath(QStringLiteral("fonts/AssetFam-Regular.ttf")),
                  readFile(kSerifFont));
        // Makes sure the name is unknown beforehand, otherwise the check after loading would prove
        // nothing.
        QVERIFY(QFontInfo(QFont(QStringLiteral("LocalFam-Bold"))).family()
                != QStringLiteral("Roboto"));

        const BuildConfig config = buildConfig(R"({
            "general_config": {"config": {
                "design_config_basic": {"small": {"font_family": "fonts/LocalFam-Bold.ttf"}},
                "design_config_classic": {"title": {"font_family": "Roboto"}}}},
            "localizations": [{"config": {"design_config_modern": {"big": {"font_family": "Missing"}}},
                               "brands": [{"config": {"design_config_basic": {"small": {"font_family": "AssetFam"}}}}]}]
        })");
        // Values are reduced to families here: "fonts/LocalFam-Bold.ttf" loses folder and
        // extension. In this configuration the brands lie inside the localizations.
        QCOMPARE(FontsLoader::familiesForLoad(config),
                 (QStringList { "LocalFam-Bold", "Roboto", "Missing", "AssetFam" }));
        FontsLoader loader;
        loader.loadFonts(config);

        // QFontInfo names the font really used, so "Roboto" shows that the configured name now
        // leads to the saved file.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("LocalFam-Bold"))).family(),
                 QStringLiteral("Roboto"));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("AssetFam"))).family(), QStringLiteral("PT Serif"));
        const QStringList lines = logLines();
        // Each line must appear exactly once. The 3 local files are LocalFam-Bold.ttf,
        // Other.Bold.ttf and notes.txt; the asset is not among them. "Missing" is in neither place
        // and yet does not fail the load.
        for (const QString &line :
             { QStringLiteral("Founded fonts {LocalFam-Bold, Roboto, Missing, AssetFam}"),
               QStringLiteral("Found 3 files in local dir"),
               QStringLiteral("Found font LocalFam-Bold.ttf files in local dir"),
               QStringLiteral("Skip font family Roboto from FontManifest"),
               QStringLiteral("Not found asset for font family Missing trying load in local"),
               QStringLiteral("Found local file for font family LocalFam-Bold.ttf") }) {
            QVERIFY2(lines.filter(line).size() == 1, qPrintable(line));
        }
        QVERIFY(lines.filter(QStringLiteral("Found font Other.Bold.ttf")).isEmpty());
        // "AssetFam" is found through AssetFam-Regular.ttf, so the asset's name may go on after
        // the family.
        QVERIFY(lines.filter(QStringLiteral("Not found asset for font family AssetFam")).isEmpty());
    }

    void manifestFamiliesAreMatchedBySubstring()
    {
        // Loading this file would throw, so the test passes only if the manifest entry is found
        // first.
        writeFile(QDir(docsDir()).filePath(QStringLiteral("Inter.ttf")), "not a font");
        FontsLoader loader;
        loader.setManifest(
            json(R"({"m": [{"family": "Inter-Bold"}]})").value(QStringLiteral("m")).toArray());
        // Declared through "Inter-Bold", so the broken local file is never read.
        loader.loadFonts(buildConfig(
            R"({"general_config": {"config": {"design_config_basic": {"small": {"font_family": "Inter"}}}}})"));
        QCOMPARE(
            logLines().filter(QStringLiteral("Skip font family Inter from FontManifest")).size(),
            1);
    }

    void aBrokenFontEndsLoadingAndKeepsEarlierFamilies()
    {
        writeFile(QDir(docsDir()).filePath(QStringLiteral("Good.ttf")), readFile(kSerifFont));
        writeFile(QDir(docsDir()).filePath(QStringLiteral("Broken.ttf")), "not a font");
        writeFile(QDir(docsDir()).filePath(QStringLiteral("Later.ttf")), readFile(kSansFont));
        FontsLoader loader;
        // The order small, small_2, medium decides the result: "Good" is registered, "Broken"
        // throws, and "Later" is not reached although its file is fine.
        QVERIFY_THROWS_EXCEPTION(
            AppBuilderException,
            loader.loadFonts(buildConfig(R"({"general_config": {"config": {"design_config_basic": {
                "small": {"font_family": "Good"}, "small_2": {"font_family": "Broken"},
                "medium": {"font_family": "Later"}}}}})")));
        // What was registered before the failure stays registered.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Good"))).family(), QStringLiteral("PT Serif"));
        // A registered family whose file calls itself otherwise gets a substitution.
        QVERIFY(!QFont::substitutes(QStringLiteral("Good")).isEmpty());
        // No substitution means that the loader stopped before this family.
        QVERIFY(QFont::substitutes(QStringLiteral("Later")).isEmpty());
    }

    void shippedFontsCoverEveryDesignFamily()
    {
        const QStringList families = FontFamilies::registerShipped(shippedFontsDir());
        // Gathers Roboto and every substitute of the two design families. A substitute without a
        // shipped file would draw differently from one machine to the next.
        QStringList needed { FontFamilies::kRoboto };
        for (const QString &family : { FontFamilies::kPragmatica, FontFamilies::kHelsaDisplay })
            needed << FontFamilies::substitutes(family);
        for (const QString &family : needed)
            QVERIFY2(families.contains(family), qPrintable(family));
    }

    void registerShippedSkipsFilesThatAreNoFonts()
    {
        const QString folder = m_dir.filePath(QStringLiteral("shipped"));
        // Three cases: a font extension with broken content, a real font, and real font data under
        // a .txt name. Just the second may be registered, so both the name and the content count.
        writeFile(QDir(folder).filePath(QStringLiteral("A-Broken.ttf")), "not a font");
        writeFile(QDir(folder).filePath(QStringLiteral("B-Serif.ttf")), readFile(kSerifFont));
        writeFile(QDir(folder).filePath(QStringLiteral("C-Notes.txt")), readFile(kSansFont));
        QCOMPARE(FontFamilies::registerShipped(folder), QStringList { QStringLiteral("PT Serif") });
        // A folder that does not exist gives an empty list and no error.
        QVERIFY(FontFamilies::registerShipped(m_dir.filePath(QStringLiteral("none"))).isEmpty());
    }

    void designFamiliesMapToShippedFonts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("drawnWith");
        QTest::newRow("Pragmatica") << "Pragmatica"
                                    << "PT Sans";
        QTest::newRow("Helsa Display") << "Helsa Display"
                                       << "PT Serif";
    }
    void designFamiliesMapToShippedFonts()
    {
        QFETCH(QString, family);
        QFETCH(QString, drawnWith);
        // As the program starts: the shipped files first (a Windows machine has none of them).
        FontFamilies::registerShipped(shippedFontsDir());
        FontFamilies::install();
        FontFamilies::install(); // again: the same list, not a longer one
        // Qt keeps substitutes in lower case.
        QStringList expected = FontFamilies::substitutes(family);
        for (QString &name : expected)
            name = name.toLower();
        QCOMPARE(QFont::substitutes(family), expected);
        QCOMPARE(FontFamilies::substitutes(family).first(), drawnWith);
        // Asks Qt which font it would draw with, which needs both the substitution and the
        // registered file.
        QCOMPARE(QFontInfo(QFont(family)).family(), drawnWith);
        // install also sets the application's default font.
        QCOMPARE(QGuiApplication::font().families(), QStringList { FontFamilies::kPragmatica });
        // Declared families are left to the substitution, never loaded from files.
        QStringList declared;
        // The loader skips the families of this manifest, so a design family missing from it would
        // be searched for as a file.
        for (const QJsonValue &entry : FontFamilies::manifest())
            declared << entry.toObject().value(QStringLiteral("family")).toString();
        QVERIFY(declared.contains(family));
    }

    void buildConfigFontStepUsesTheLoader()
    {
        // The configuration reply names a font on this loopback server by absolute link.
        const QString font
            = QStringLiteral("http://127.0.0.1:%1/fonts/Cfg-Font.ttf").arg(m_server->port());
        const QByteArray body = reply(font, QStringLiteral("Pragmatica"), QStringLiteral("P"));
        // The configuration and the font come from the same fake server, under different routes.
        m_server->on("GET", QStringLiteral("/cfg/"), FakeReply::json(body));
        ServicePlumeBuildConfig::setDebugUrl(m_server->url(QStringLiteral("/cfg/")).toString());
        ServicePlumeBuildConfig service;
        // The loopback server speaks plain http, so the address must stay as it is.
        service.setUpgradeToHttps(false);
        // An empty string reports success, so an optional is needed to tell it from "no answer
        // yet".
        std::optional<QString> result;
        // Without the loader the step fails instead of reporting fonts it never fetched.
        service.setupFonts(QStringLiteral("Api-Key k"),
                           m_server->url(QStringLiteral("/cfg/")).toString(),
                           [&result](const QString &error) { result = error; });
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        QCOMPARE(*result, QStringLiteral("no font downloader installed"));
        QVERIFY(!QFile::exists(QDir(docsDir()).filePath(QStringLiteral("Cfg-Font.ttf"))));

        // The registrations install FontsLoader::downloadStep.
        service.setFontsDownloader(&FontsLoader::downloadStep);
        // Emptied before each run; otherwise the wait would end at once on the previous answer.
        result.reset();
        service.setupFonts(QStringLiteral("Api-Key k"),
                           m_server->url(QStringLiteral("/cfg/")).toString(),
                           [&result](const QString &error) { result = error; });
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        QCOMPARE(*result, QString());
        // The step ends only after the font is saved, so the file can be read without another
        // wait.
        QCOMPARE(readFile(QDir(docsDir()).filePath(QStringLiteral("Cfg-Font.ttf"))),
                 QByteArray("font:/fonts/Cfg-Font.ttf"));

        // A font the server does not have fails the step with the loader's error.
        const QString gone
            = QStringLiteral("http://127.0.0.1:%1/absent/Cfg-Font.ttf").arg(m_server->port());
        // Registering the route again replaces its reply. The new one names a path without a
        // handler, which makes the font request fail.
        m_server->on("GET", QStringLiteral("/cfg/"),
                     FakeReply::json(reply(gone, QStringLiteral("P"), QStringLiteral("P"))));
        result.reset();
        service.setupFonts(QStringLiteral("Api-Key k"),
                           m_server->url(QStringLiteral("/cfg/")).toString(),
                           [&result](const QString &error) { result = error; });
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        QVERIFY2(result->contains(QStringLiteral("Failed load font: [") + gone + "]"),
                 qPrintable(*result));
    }
};

GS_TEST_MAIN(TestFontsLoader)
#include "tst_FontsLoader.moc"
