#include "AppSingleInstance.h"

#include "AppInstanceName.h"
#include "AppLaunchArgument.h"
#include "AppPaths.h"
#include "Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QtEndian>
#include <utility>

namespace {
const QByteArray kMagic = QByteArrayLiteral("GSA1");
constexpr qsizetype kHeader = 8;
constexpr char kReceipt = '\n';

QString socketName()
{
    return AppInstanceName::localName(QStringLiteral("instance"));
}
} // namespace

AppSingleInstance::AppSingleInstance(QObject *parent)
    : QObject(parent)
{
}

AppSingleInstance::~AppSingleInstance() = default;

bool AppSingleInstance::acquire()
{
    const QString folder = AppPaths::dataFolder();
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(kLockFileName)));
    // No age limit: a lock is stale only when the process that wrote it is gone, which
    // QLockFile checks by its process id, host and program name.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    // Only this user may hand over a payload.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, a socket of that name can only be left by a run that is gone.
    QLocalServer::removeServer(socketName());
    if (m_server->listen(socketName()))
        connect(m_server, &QLocalServer::newConnection, this, &AppSingleInstance::onConnection);
    else
        logE(QStringLiteral("Второй запуск: локальный сокет недоступен [%1]")
                 .arg(m_server->errorString()));
    return true;
}

bool AppSingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QByteArray AppSingleInstance::frame(const QString &argument)
{
    const QByteArray body = argument.toUtf8();
    QByteArray bytes = kMagic;
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    bytes.append(length, 4);
    bytes.append(body);
    return bytes;
}

std::optional<QString> AppSingleInstance::readFrame(const QByteArray &bytes, bool *complete)
{
    if (complete)
        *complete = false;
    if (bytes.size() < kHeader)
        return std::nullopt;
    if (!bytes.startsWith(kMagic)) {
        if (complete)
            *complete = true;
        return std::nullopt;
    }
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + kMagic.size());
    if (length > quint32(kMaxArgumentBytes) || bytes.size() > kHeader + qsizetype(length)) {
        if (complete)
            *complete = true;
        return std::nullopt;
    }
    if (bytes.size() < kHeader + qsizetype(length))
        return std::nullopt;
    if (complete)
        *complete = true;
    return QString::fromUtf8(bytes.mid(kHeader));
}

void AppSingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onData(socket); });
        // A peer that never finishes its frame is dropped.
        QTimer::singleShot(kHandOverTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onData(socket);
    }
}

void AppSingleInstance::onData(QLocalSocket *socket)
{
    // Never more than one frame is kept: the header's length is checked before the rest.
    QByteArray bytes = socket->property("gsBuffer").toByteArray();
    bytes += socket->read(kHeader + kMaxArgumentBytes + 1 - bytes.size());
    bool complete = false;
    const std::optional<QString> argument = readFrame(bytes, &complete);
    if (!complete && bytes.size() <= kHeader + kMaxArgumentBytes) {
        socket->setProperty("gsBuffer", bytes);
        return;
    }
    socket->setProperty("gsBuffer", QVariant());
    if (!argument) {
        logE(QStringLiteral("Второй запуск: передача отклонена"));
        socket->abort();
        return;
    }
    socket->write(&kReceipt, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit argumentReceived(*argument);
    if (m_ready)
        apply(*argument);
    else
        m_pending = *argument;
}

void AppSingleInstance::setReady()
{
    m_ready = true;
    if (m_pending)
        apply(*std::exchange(m_pending, std::nullopt));
}

void AppSingleInstance::apply(const QString &argument)
{
    if (argument.isEmpty()) {
        logI(QStringLiteral("Второй запуск без аргумента: работает этот экран"));
        return;
    }
    // The launch argument's own rule: a valid payload replaces the stored one.
    AppLaunchArgument::handOver({ argument });
    logI(AppLaunchArgument::startPayloadData()
             ? QStringLiteral("Второй запуск: аргумент запуска применён")
             : QStringLiteral("Второй запуск: аргумент запуска не подошёл"));
}

bool AppSingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket socket;
    QElapsedTimer timer;
    timer.start();
    // The running screen may be between taking the lock and listening: try for a while.
    while (true) {
        socket.connectToServer(socketName());
        if (socket.waitForConnected(500))
            break;
        if (timer.elapsed() > kHandOverTimeoutMs)
            return false;
        QThread::msleep(100);
    }
    socket.write(frame(arguments.isEmpty() ? QString() : arguments.first()));
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains(kReceipt) && timer.elapsed() < 2 * kHandOverTimeoutMs) {
        if (socket.waitForReadyRead(200))
            answer += socket.read(16);
        else if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    return answer.contains(kReceipt);
}
