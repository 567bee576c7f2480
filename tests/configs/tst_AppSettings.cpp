/*
 * Checks how the bytes of a settings file turn into values, problems and log lines. The table of
 * files is written row by row to one path in a temporary folder and read back through AppSettings,
 * while the boolean test hands its bytes straight to AppSettingsReader with a key of its own.
 * Further tests cover the masking of secrets, the report at start, the search for the file and the
 * built-in defaults. The support services are registered before each test function and each table
 * row and reset afterwards, which the report test relies on when it compares the exact number of
 * logged lines.
 */
#include "AppPaths.h"
#include "AppSettings.h"
#include "AppSettingsReader.h"
#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {
using Source = AppSettings::Source;

// Keeps the order and any repeated line number, so a comparison also notices a problem that is
// reported twice or out of order.
QList<int> problemLines(const QList<AppSettings::Problem> &problems)
{
    QList<int> lines;
    for (const AppSettings::Problem &problem : problems)
        lines << problem.line;
    return lines;
}

// Joins the texts as problemText() words them, since that wording is where a secret could slip
// through.
QString allProblems(const AppSettings &settings)
{
    QStringList texts;
    for (const AppSettings::Problem &problem : settings.problems())
        texts << settings.problemText(problem);
    return texts.join(QLatin1Char('\n'));
}

// Holds copies of the two compared fields, so the lines no longer depend on the cached events.
struct Logged
{
    LogLevel level;
    QString message;
};

// Does not check that the output is registered: it may be called only between init() and
// cleanup().
QList<Logged> logged()
{
    QList<Logged> lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines.append({ event.origin->level, event.origin->message });
    return lines;
}
} // namespace

// The deployment's settings file: every character of a value arrives, a broken line costs only
// itself, and each problem is reported with its line and without a secret.
class TestAppSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Replaces the file of the row before. An unwritable file gives an empty path, the same one
    // the report test uses for "no file". The QFile closes as it goes out of scope, so the text is
    // on disk by the time the caller opens the path.
    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text);
        return path;
    }

private slots:
    void init() { setupSupportDI({}); }
    void cleanup() { Registry::instance().reset(); }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("line"); // 0: the default
        // The numbers of the lines expected to be reported, in order and counted from 1, like the
        // "line" column.
        QTest::addColumn<QList<int>>("problemLines");

        const QList<int> none;
        QTest::newRow("plain") << QByteArray("[auth]\npassword=abc\n") << "auth/password"
                               << "abc" << 2 << none;
        QTest::newRow("semicolon is not a comment")
            << QByteArray("[auth]\npassword=a;b\n") << "auth/password"
            << "a;b" << 2 << none;
        // Text values are not trimmed: the blank before the line end belongs to the password.
        // Numbers behave differently, see "number with blanks".
        QTest::newRow("comma and blanks are kept")
            << QByteArray("[loki]\npassword=p, q r \n") << "loki/password"
            << "p, q r " << 2 << none;
        // Only the first equals sign separates: the key is apiKey and the value "a=b==".
        QTest::newRow("equals signs in the value")
            << QByteArray("[config]\napiKey=a=b==\n") << "config/apiKey"
            << "a=b==" << 2 << none;
        QTest::newRow("quotes are characters")
            << QByteArray("[figma]\ntoken=\"x\"\n") << "figma/token"
            << "\"x\"" << 2 << none;
        QTest::newRow("hash inside a value")
            << QByteArray("[auth]\npassword=#1;x\n") << "auth/password"
            << "#1;x" << 2 << none;
        QTest::newRow("windows line ends")
            << QByteArray("[auth]\r\npassword=abc\r\n") << "auth/password"
            << "abc" << 2 << none;
        // The three leading bytes must be skipped, or the first line would not begin with a
        // bracket. The last line has no line end and still counts.
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF[auth]\npassword=abc") << "auth/password"
            << "abc" << 2 << none;
        QTest::newRow("comments, blank lines, blanks round the key")
            << QByteArray("; a comment\n# another\n\n [ auth ] \n  password =abc\n")
            << "auth/password"
            << "abc" << 5 << none;
        QTest::newRow("key with its section at the root")
            << QByteArray("auth/password=abc\n") << "auth/password"
            << "abc" << 1 << none;
        QTest::newRow("Qt's [General] is the root")
            << QByteArray("[General]\nauth/password=abc\n") << "auth/password"
            << "abc" << 2 << none;
        QTest::newRow("non-Latin text")
            << QByteArray("[display]\nscreen=Экран 2\n") << "display/screen"
            << QString::fromUtf8("Экран 2") << 2 << none;

        // A broken line costs only itself.
        const QByteArray unclosed("[services]\nauthUrl=https://auth.example.com\n[auth\n"
                                  "password=abc\n[loki]\nuser=u\n");
        QTest::newRow("unclosed section: keys below it are kept") << unclosed << "auth/password"
                                                                  << "abc" << 4 << QList<int> { 3 };
        QTest::newRow("unclosed section: keys above it are kept")
            << unclosed << "services/authUrl"
            << "https://auth.example.com" << 2 << QList<int> { 3 };
        QTest::newRow("unclosed section: later sections are kept") << unclosed << "loki/user"
                                                                   << "u" << 6 << QList<int> { 3 };
        QTest::newRow("line without equals")
            << QByteArray("[auth]\nstray words\npassword=abc\n") << "auth/password"
            << "abc" << 3 << QList<int> { 2 };
        QTest::newRow("line without a key")
            << QByteArray("[auth]\n=abc\npassword=def\n") << "auth/password"
            << "def" << 3 << QList<int> { 2 };
        QTest::newRow("a line that is not UTF-8")
            << QByteArray("[loki]\nuser=\xff\xfe\npassword=x\n") << "loki/user"
            << "guest-screen" << 0 << QList<int> { 2 };
        QTest::newRow("the line after one that is not UTF-8")
            << QByteArray("[loki]\nuser=\xff\xfe\npassword=x\n") << "loki/password"
            << "x" << 3 << QList<int> { 2 };

        // Unknown names and values that do not parse keep the default.
        QTest::newRow("unknown key") << QByteArray("[auth]\npasword=abc\n") << "auth/password"
                                     << "guest-screen-local" << 0 << QList<int> { 2 };
        QTest::newRow("unknown section")
            << QByteArray("[auht]\npassword=abc\n[loki]\nuser=u\n") << "auth/password"
            << "guest-screen-local" << 0 << QList<int> { 1 };
        QTest::newRow("keys after an unknown section")
            << QByteArray("[auht]\npassword=abc\n[loki]\nuser=u\n") << "loki/user"
            << "u" << 4 << QList<int> { 1 };
        QTest::newRow("number that does not parse")
            << QByteArray("[health]\nsummarySeconds=ten\n") << "health/summarySeconds"
            << "1800" << 0 << QList<int> { 2 };
        // Zero parses as a number but lies outside the range for this key, so it is treated like a
        // word: default kept, line reported.
        QTest::newRow("number out of range")
            << QByteArray("[health]\nsummarySeconds=0\n") << "health/summarySeconds"
            << "1800" << 0 << QList<int> { 2 };
        // The stored value is the normal form, "60", not the text as it was written.
        QTest::newRow("number with blanks")
            << QByteArray("[health]\nsummarySeconds= 60 \n") << "health/summarySeconds"
            << "60" << 2 << none;
        // The address has no scheme such as https, and that is enough to reject it.
        QTest::newRow("address that does not parse")
            << QByteArray("[loki]\nurl=loki.example.com/push\n") << "loki/url"
            << AppSettings::defaultValue(QStringLiteral("loki/url")) << 0 << QList<int> { 2 };
        // An empty value counts as set by the file: the line is 2, not 0, and no problem is
        // reported.
        QTest::newRow("optional address left empty")
            << QByteArray("[config]\ndevServerUrl=\n") << "config/devServerUrl"
            << "" << 2 << none;
        // A valid web address, but without the key that a DSN carries before the host.
        QTest::newRow("a DSN that does not parse")
            << QByteArray("[sentry]\ndsn=https://sentry.example.com/7\n") << "sentry/dsn"
            << AppSettings::defaultValue(QStringLiteral("sentry/dsn")) << 0 << QList<int> { 2 };
        QTest::newRow("an empty DSN: no reports") << QByteArray("[sentry]\ndsn=\n") << "sentry/dsn"
                                                  << "" << 2 << none;
        QTest::newRow("a key given twice: the later line wins")
            << QByteArray("[loki]\nuser=a\nuser=b\n") << "loki/user"
            << "b" << 3 << QList<int> { 3 };
        // An empty file still counts as read, which the test checks for every row; it just leaves
        // the defaults in place.
        QTest::newRow("empty file") << QByteArray() << "sentry/environment"
                                    << "production" << 0 << none;
    }

    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, line);
        QFETCH(QList<int>, problemLines);

        const AppSettings settings(write(file));
        QVERIFY(settings.fileRead());
        QCOMPARE(settings.value(key), value);
        QCOMPARE(settings.lineOf(key), line);
        QCOMPARE(settings.source(key), line > 0 ? Source::File : Source::Default);
        // The leading colons are needed: the fetched column of the same name hides the helper
        // function here.
        QCOMPARE(::problemLines(settings.problems()), problemLines);
        // Each problem names the file and its line.
        for (const AppSettings::Problem &problem : settings.problems())
            QVERIFY(settings.problemText(problem).startsWith(
                settings.path() + QStringLiteral(":%1: ").arg(problem.line)));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("value"); // empty: does not parse
        QTest::newRow("true") << "true"
                              << "true";
        QTest::newRow("yes, upper case") << "YES"
                                         << "true";
        QTest::newRow("on with blanks") << " on "
                                        << "true";
        QTest::newRow("1") << "1"
                           << "true";
        QTest::newRow("false") << "false"
                               << "false";
        QTest::newRow("off") << "Off"
                             << "false";
        QTest::newRow("0") << "0"
                           << "false";
        QTest::newRow("a word that is neither") << "maybe"
                                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void booleans()
    {
        QFETCH(QString, written);
        QFETCH(QString, value);
        // A single key made up for this test, so that it depends on no real setting. Its default
        // is "false", which makes it important to tell a parsed "false" from a value that was
        // refused.
        const QList<AppSettingsReader::Key> keys
            = { { QStringLiteral("x/flag"), QStringLiteral("false"),
                  AppSettingsReader::Kind::Boolean, false, 0, 0, QStringLiteral("a switch") } };
        const auto result = AppSettingsReader::read("[x]\nflag=" + written.toUtf8() + "\n", keys);
        if (value.isEmpty()) {
            QVERIFY(!result.values.contains(QStringLiteral("x/flag")));
            QCOMPARE(result.problems.size(), 1);
            QCOMPARE(result.problems.constFirst().line, 2);
            QVERIFY(result.problems.constFirst().text.contains(QStringLiteral("true or false")));
        } else {
            QCOMPARE(result.values.value(QStringLiteral("x/flag")).value, value);
            QVERIFY(result.problems.isEmpty());
        }
    }

    // Whatever goes wrong around a secret, neither a problem nor the log shows it.
    void secretsNeverReachProblemsOrTheLog()
    {
        // Holds a semicolon, a comma and a blank, the characters at which a careless reader would
        // split it and let a piece through.
        const QByteArray secret("Zq7;x,y w");
        const QByteArray file = "[auth]\npassword=" + secret + "\n" // fine
            + "[auht]\npassword=" + secret + "\n" // unknown section
            + "[loki]\npasword=" + secret + "\n" // unknown key
            + secret + "\n" // a pasted secret on a line of its own
            + "[" + secret + "\n" // a broken section line
            + "password=" + secret + "\n";
        const AppSettings settings(write(file));
        // The same secret has to arrive whole as a value, although no message may contain it.
        QCOMPARE(settings.value(QStringLiteral("auth/password")), QString::fromUtf8(secret));
        // At least four lines are wrong: the unknown section (3), the unknown key (6), the pasted
        // secret (7) and the unclosed section (8).
        QVERIFY(settings.problems().size() >= 4);
        settings.logReport();
        QString everything = allProblems(settings);
        for (const Logged &line : logged())
            everything += line.message + QLatin1Char('\n');
        // Makes sure the misspelt key is named at all. Without this the checks below would also
        // pass on an empty report.
        QVERIFY2(everything.contains(QStringLiteral("auth/pasword"))
                     || everything.contains(QStringLiteral("loki/pasword")),
                 qPrintable(everything));
        // Looks for each piece as well as the whole: "Zq7" and "x,y w" must both be absent.
        for (const QByteArray &part : secret.split(';'))
            QVERIFY2(!everything.contains(QString::fromUtf8(part)), qPrintable(everything));
        // Eight stars stand for a secret of nine characters, so the mask does not give away the
        // length.
        QCOMPARE(
            AppSettings::shownValue(QStringLiteral("auth/password"), QString::fromUtf8(secret)),
            QStringLiteral("******** (set)"));
    }

    void reportAtStart_data()
    {
        QTest::addColumn<QString>("which"); // "good", "broken", "missing", "none"
        // Levels and beginnings run in parallel: entry i of both describes the logged line i.
        QTest::addColumn<QList<LogLevel>>("levels");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("a good file: where it was read")
            << "good" << QList<LogLevel> { LogLevel::Info }
            << QStringList { QStringLiteral("Настройки прочитаны из [") };
        QTest::newRow("a file with a broken line: the file, then the problem")
            << "broken" << QList<LogLevel> { LogLevel::Info, LogLevel::Warning }
            << QStringList { QStringLiteral("Настройки прочитаны из ["),
                             QStringLiteral("Ошибка в настройках [") };
        QTest::newRow("a named file that is missing")
            << "missing" << QList<LogLevel> { LogLevel::Warning, LogLevel::Warning }
            << QStringList { QStringLiteral("Файл настроек не прочитан ["),
                             QStringLiteral("Ошибка в настройках [") };
        QTest::newRow("no file: the local defaults")
            << "none" << QList<LogLevel> { LogLevel::Warning }
            << QStringList { QStringLiteral("Файл настроек не найден [") };
    }

    void reportAtStart()
    {
        QFETCH(QString, which);
        QFETCH(QList<LogLevel>, levels);
        QFETCH(QStringList, starts);
        // Stays empty for "none", which is how AppSettings is told that there is no file.
        QString path;
        if (which == QLatin1String("good"))
            path = write("[loki]\nuser=u\n");
        else if (which == QLatin1String("broken"))
            path = write("[loki]\nuser u\n");
        else if (which == QLatin1String("missing"))
            path = m_dir.filePath(QStringLiteral("absent.ini"));
        const AppSettings settings(path);
        settings.logReport();
        const QList<Logged> lines = logged();
        // Compared before the loop, which uses the index of a logged line for the expected lists
        // too.
        QCOMPARE(lines.size(), levels.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].level, levels[i]);
            // The caller in brackets, then the text.
            const QString text
                = lines[i].message.mid(lines[i].message.indexOf(QLatin1Char(']')) + 2);
            // The text begins two characters past the first closing bracket, which skips the
            // bracket and the blank after it.
            QVERIFY2(text.startsWith(starts[i]), qPrintable(lines[i].message));
            if (!path.isEmpty())
                QVERIFY2(text.contains(path), qPrintable(text));
        }
        if (which == QLatin1String("broken"))
            QVERIFY(lines[1].message.contains(path + QStringLiteral(":2: ")));
    }

    // The search order: the environment variable, beside the program, the per-user folder.
    void findsTheFileInOrder()
    {
        const QString user = QDir(AppPaths::configFolder()).filePath(AppSettings::kFileName);
        QVERIFY(QDir().mkpath(AppPaths::configFolder()));
        // Clears what an earlier run or the surrounding environment may have left, so that the
        // search starts with nothing to find.
        qunsetenv("GUEST_SCREEN_SETTINGS");
        QFile::remove(user);
        QCOMPARE(AppSettings::findFile(), QString());
        QFile file(user);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough: the search goes by its presence, not its content.
        file.close();
        QCOMPARE(AppSettings::findFile(), user);
        // This file is not created. The variable wins all the same, so a wrong path in it is
        // reported as missing and not quietly replaced by the per-user file.
        const QString named = m_dir.filePath(QStringLiteral("named.ini"));
        qputenv("GUEST_SCREEN_SETTINGS", named.toLocal8Bit());
        QCOMPARE(AppSettings::findFile(), named);
        // The environment belongs to the whole process, so the variable must not stay set for
        // later tests.
        qunsetenv("GUEST_SCREEN_SETTINGS");
        QFile::remove(user);
    }

    // Every key has one line of meaning and a default that parses as its own kind.
    void everyDefaultIsValid()
    {
        QSet<QString> names;
        for (const AppSettings::Key &key : AppSettings::keys()) {
            // The set catches a name listed twice, where a lookup by name would be ambiguous.
            QVERIFY2(!names.contains(key.name), qPrintable(key.name));
            names.insert(key.name);
            QVERIFY2(!key.meaning.isEmpty(), qPrintable(key.name));
            // A default must come back unchanged, so it has to be written in its normal form;
            // being readable is not enough.
            QCOMPARE(AppSettingsReader::normalized(key, key.defaultValue), key.defaultValue);
        }
        QCOMPARE(AppSettings::defaultValue(QStringLiteral("sentry/environment")),
                 QStringLiteral("production"));
    }
};

GS_TEST_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
