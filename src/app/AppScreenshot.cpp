#include "AppScreenshot.h"

#include "AppInstanceName.h"
#include "AppPaths.h"
#include "Log.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// The signal handler may only write to a pipe; the notifier picks the byte up on the UI thread.
int g_signalPipe[2] = { -1, -1 };

void onUsr1(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
#endif
} // namespace

AppScreenshot::AppScreenshot(QQuickWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    if (g_signalPipe[0] >= 0) {
        m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &AppScreenshot::onSignal);
        struct sigaction action = {};
        action.sa_handler = onUsr1;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &action, nullptr);
    }
#endif
    m_server = new QLocalServer(this);
    // Only this user may connect: a screenshot shows the guest's order.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed run is removed; one that answers belongs to a running
    // instance and stays (this one then goes without the local request). Listening would
    // replace it too: with access options the server is moved into place over the old one.
    if (isServerAnswering(serverName())) {
        logE(QStringLiteral("Снимок экрана: локальный сокет занят другим экземпляром [%1]")
                 .arg(serverName()));
        return;
    }
    QLocalServer::removeServer(serverName());
    if (m_server->listen(serverName()))
        connect(m_server, &QLocalServer::newConnection, this, &AppScreenshot::onLocalRequest);
    else
        logE(QStringLiteral("Снимок экрана: локальный сокет недоступен [%1]")
                 .arg(m_server->errorString()));
}

AppScreenshot::~AppScreenshot()
{
#ifdef Q_OS_UNIX
    // The default action of SIGUSR1 ends the process: a late request is ignored instead.
    if (m_notifier)
        ::signal(SIGUSR1, SIG_IGN);
#endif
}

bool AppScreenshot::isServerAnswering(const QString &name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool answering = probe.waitForConnected(kProbeMs);
    probe.abort();
    return answering;
}

bool AppScreenshot::isListening() const
{
    return m_server && m_server->isListening();
}

QString AppScreenshot::serverName()
{
    // The one source of the name: the program and its --screenshot client both use it.
    return AppInstanceName::localName(QStringLiteral("screenshot"));
}

QString AppScreenshot::directory()
{
    return AppPaths::documentsFolder();
}

QString AppScreenshot::take()
{
    if (!m_window) {
        logE(QStringLiteral("Снимок экрана: нет окна"));
        return {};
    }
    const QImage image = m_window->grabWindow();
    const QString dir = directory();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(
        QStringLiteral("guest-screen-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    if (image.isNull() || !image.save(path, "PNG")) {
        logE(QStringLiteral("Снимок экрана не записан [%1]").arg(path));
        return {};
    }
    logI(QStringLiteral("Снимок экрана записан [%1]").arg(path));
    emit taken(path);
    return path;
}

void AppScreenshot::onSignal()
{
#ifdef Q_OS_UNIX
    char buffer[16];
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buffer, sizeof buffer);
#endif
    take();
}

void AppScreenshot::onLocalRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const QString path = take();
        socket->write(path.toUtf8() + '\n');
        socket->flush();
        socket->disconnectFromServer();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
