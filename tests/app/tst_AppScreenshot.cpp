// The screenshot hooks: a second instance leaves the first one's local socket alone, a socket
// left by a crashed run is taken over, and SIGUSR1 after the hooks are gone is harmless. The
// socket's name belongs to one data folder and one operating-system user.
#include "AppInstanceName.h"
#include "AppPaths.h"
#include "AppScreenshot.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>

class TestAppScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A data folder of its own, so no other program's socket is in play.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv(AppPaths::kEnvVariable, m_home->path().toLocal8Bit());
    }

    void nameBelongsToOneDataFolderAndUser_data()
    {
        QTest::addColumn<QString>("folderA");
        QTest::addColumn<QString>("userA");
        QTest::addColumn<QString>("folderB");
        QTest::addColumn<QString>("userB");
        QTest::addColumn<bool>("same");
        QTest::newRow("same folder, same user") << "/srv/gs/data"
                                                << "u1000"
                                                << "/srv/gs/data"
                                                << "u1000" << true;
        QTest::newRow("same folder, spelled differently") << "/srv/gs/data"
                                                          << "u1000"
                                                          << "/srv/gs/x/../data/"
                                                          << "u1000" << true;
        QTest::newRow("other folder") << "/srv/gs/data"
                                      << "u1000"
                                      << "/srv/gs2/data"
                                      << "u1000" << false;
        QTest::newRow("other user") << "/srv/gs/data"
                                    << "u1000"
                                    << "/srv/gs/data"
                                    << "u1001" << false;
        // Both lose every letter in the readable part: the hash still tells them apart.
        QTest::newRow("users with no Latin letters")
            << "/srv/gs/data" << QStringLiteral("Иван") << "/srv/gs/data" << QStringLiteral("Пётр")
            << false;
    }

    void nameBelongsToOneDataFolderAndUser()
    {
        QFETCH(QString, folderA);
        QFETCH(QString, userA);
        QFETCH(QString, folderB);
        QFETCH(QString, userB);
        QFETCH(bool, same);
        const QString a = AppInstanceName::localName(QStringLiteral("screenshot"), folderA, userA);
        const QString b = AppInstanceName::localName(QStringLiteral("screenshot"), folderB, userB);
        QCOMPARE(a == b, same);
        for (const QString &name : { a, b }) {
            QVERIFY(name.startsWith(QStringLiteral("guest-screen-screenshot-")));
            // Fits a Unix socket's path in the temporary folder, in characters safe anywhere.
            QVERIFY(name.size() < 80);
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_.-]+$")).match(name).hasMatch());
        }
    }

    void nameIgnoresTheUserVariables()
    {
        // A service manager may start us without USER: the name must not fall back to one
        // that every such screen shares.
        const QByteArray user = qgetenv("USER");
        qunsetenv("USER");
        qunsetenv("USERNAME");
        const QString without = AppScreenshot::serverName();
        qputenv("USER", "someone-else");
        const QString with = AppScreenshot::serverName();
        qputenv("USER", user);
        QCOMPARE(with, without);
        QVERIFY(without.contains(AppInstanceName::systemUser()));
        QVERIFY(!AppInstanceName::systemUser().isEmpty());
    }

    void screensWithOtherDataFoldersEachTakeTheirSocket()
    {
        QQuickWindow window;
        AppScreenshot first(&window);
        QVERIFY(first.isListening());
        const QString firstName = AppScreenshot::serverName();
        QTemporaryDir other;
        QVERIFY(other.isValid());
        qputenv(AppPaths::kEnvVariable, other.path().toLocal8Bit());
        AppScreenshot second(&window);
        QVERIFY(AppScreenshot::serverName() != firstName);
        QVERIFY(second.isListening());
        QVERIFY(first.isListening());
    }

    void secondInstanceLeavesTheLiveSocket()
    {
        QQuickWindow window;
        AppScreenshot first(&window);
        QVERIFY(first.isListening());
        {
            AppScreenshot second(&window);
            QVERIFY(!second.isListening());
            QVERIFY(AppScreenshot::isServerAnswering(AppScreenshot::serverName()));
        }
        // Still the first one's, also after the second went away.
        QVERIFY(first.isListening());
        QVERIFY(AppScreenshot::isServerAnswering(AppScreenshot::serverName()));
    }

    void socketOfACrashedRunIsTakenOver()
    {
#ifdef Q_OS_UNIX
        // What a crashed run leaves: the socket's file, nobody listening.
        const QString stale = QDir(QDir::tempPath()).filePath(AppScreenshot::serverName());
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(!AppScreenshot::isServerAnswering(AppScreenshot::serverName()));
        QQuickWindow window;
        AppScreenshot screenshot(&window);
        QVERIFY(screenshot.isListening());
        QVERIFY(AppScreenshot::isServerAnswering(AppScreenshot::serverName()));
#else
        QSKIP("named pipes leave no file behind");
#endif
    }

    void requestAfterTheHooksAreGoneIsIgnored()
    {
#ifdef Q_OS_UNIX
        {
            QQuickWindow window;
            AppScreenshot screenshot(&window);
        }
        // With the default action this would end the test program here.
        QCOMPARE(::raise(SIGUSR1), 0);
        // Still here; a signal delivered late would show up now.
        QTest::qWait(50);
#else
        QSKIP("no SIGUSR1");
#endif
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

GS_TEST_MAIN(TestAppScreenshot)
#include "tst_AppScreenshot.moc"
