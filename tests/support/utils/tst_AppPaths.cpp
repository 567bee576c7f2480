/*
 * Checks where the program puts its files, with the root taken from an environment variable and
 * without it. With a root set, each kind of folder is a fixed subfolder of it; without one, the
 * standard locations of the platform are used. AppPaths reads the variable again on each call, so
 * a RootScope changes the result at once and must end before other tests rely on the usual root.
 */
#include "AppPaths.h"
#include "LimitedFileOutput.h"
#include "SecretStore.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// Sets or clears GUEST_SCREEN_HOME for one scope and puts back what was there.
class RootScope
{
public:
    // The old state is saved before the variable is touched. It takes two fields because qgetenv()
    // returns an empty array both for an unset variable and for one set to nothing.
    explicit RootScope(const QString &value)
        : m_old(qgetenv(AppPaths::kEnvVariable))
        , m_hadOld(qEnvironmentVariableIsSet(AppPaths::kEnvVariable))
    {
        // A null string means unset, while an empty but non-null one would set the variable to an
        // empty value.
        if (value.isNull())
            qunsetenv(AppPaths::kEnvVariable);
        else
            qputenv(AppPaths::kEnvVariable, value.toLocal8Bit());
    }
    // Restoring in the destructor matters because a failed QCOMPARE returns from the test function
    // early and would skip any clean-up at its end.
    ~RootScope()
    {
        if (m_hadOld)
            qputenv(AppPaths::kEnvVariable, m_old);
        else
            qunsetenv(AppPaths::kEnvVariable);
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};
} // namespace

class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    void testHomeIsTheRootOfEveryFolder()
    {
        // The test's own home (tests/testlib) goes through the seam, on every platform.
        const QString root = AppPaths::root();
        QVERIFY(!root.isEmpty());
        QVERIFY(QDir(root).exists());
        // The test root must lie under the temporary folder, so running the tests cannot touch a
        // user's real data.
        QVERIFY(root.startsWith(QDir::cleanPath(QDir::tempPath())));
    }

    void foldersUnderTheRoot_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::newRow("data") << AppPaths::dataFolder() << "data";
        QTest::newRow("documents") << AppPaths::documentsFolder() << "Documents";
        QTest::newRow("cache") << AppPaths::cacheFolder() << "cache";
        QTest::newRow("config") << AppPaths::configFolder() << "config";
        // The places that write files take theirs from the seam.
        QTest::newRow("key-value store")
            << QFileInfo(ToolsStorage::defaultFilePath()).absolutePath() << "data";
        QTest::newRow("secret fallback") << SecretStore::defaultFolder() << "data";
        QTest::newRow("log file") << QFileInfo(LimitedFileOutput::defaultFilePath()).absolutePath()
                                  << "Documents";
    }
    void foldersUnderTheRoot()
    {
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        // The folders were computed when the rows were built and the root is read now, so both
        // must happen under the same variable value.
        QCOMPARE(QDir::cleanPath(folder), QDir(AppPaths::root()).filePath(relative));
    }

    void rootIsCleaned()
    {
        // The base is read before the scope changes the variable. The part sub/.. then cancels out
        // and the trailing slash goes, which leaves base/other.
        const QString base = QDir::cleanPath(AppPaths::root());
        RootScope scope(base + QStringLiteral("/sub/../other/"));
        QCOMPARE(AppPaths::root(), base + QStringLiteral("/other"));
        QCOMPARE(AppPaths::dataFolder(), base + QStringLiteral("/other/data"));
    }

    void withoutTheRootThePlatformFoldersServe()
    {
        // A null string unsets the variable for this test, so root() is empty and every folder
        // falls back to QStandardPaths.
        RootScope scope(QString {});
        QVERIFY(AppPaths::root().isEmpty());
        QCOMPARE(AppPaths::dataFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QCOMPARE(AppPaths::cacheFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QCOMPARE(AppPaths::configFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
#ifdef Q_OS_WIN
        // Not the documents folder, which is often a cloud drive there.
        QCOMPARE(AppPaths::documentsFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
#else
        QCOMPARE(AppPaths::documentsFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#endif
    }
};

GS_TEST_MAIN(TestAppPaths)
#include "tst_AppPaths.moc"
