// The screenshot hooks: a second instance leaves the first one's local socket alone, a socket
// left by a crashed run is taken over, and SIGUSR1 after the hooks are gone is harmless.
#include "AppScreenshot.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>
#include <csignal>

class TestAppScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A user name of its own, so no other program's socket is in play.
        qputenv("USER", ("gs" + QUuid::createUuid().toString(QUuid::Id128).left(12)).toLatin1());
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
};

GS_TEST_MAIN(TestAppScreenshot)
#include "tst_AppScreenshot.moc"
