/*
 * Supplies the tests with settings and unique names, and reaches the broker in two ways.
 * AmqpRawConnection logs in at host():port() to probe and publish, while list() and the connection
 * helpers run rabbitmqctl through ctl(). ctl() depends on ctlAvailable(), which depends on node();
 * both keep their first answer for the whole process, so the GS_AMQP variables must be set before
 * either is called. Without a usable tool the helpers return false, 0 or an empty array, which
 * looks the same as a broker with nothing to list, so ask ctlAvailable() first.
 */
#include "AmqpTestBroker.h"

#include "AmqpRawConnection.h"
#include "AmqpTopology.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUuid>

QString AmqpTestBroker::host()
{
    const QString value = qEnvironmentVariable("GS_AMQP_HOST");
    return value.isEmpty() ? QStringLiteral("127.0.0.1") : value;
}

int AmqpTestBroker::port()
{
    return AmqpConnectionSettings::portFromText(qEnvironmentVariable("GS_AMQP_PORT"));
}

AmqpConnectionSettings AmqpTestBroker::settings(const QString &connectionName)
{
    AmqpConnectionSettings settings;
    settings.host = host();
    settings.port = port();
    settings.vhost = QStringLiteral("/");
    settings.user = QStringLiteral("guest");
    settings.password = QStringLiteral("guest");
    settings.connectionName = connectionName;
    settings.attemptDelayMs = 50;
    settings.socketTimeoutMs = 2000;
    settings.handshakeTimeoutMs = 3000;
    settings.rpcTimeoutMs = 5000;
    return settings;
}

RabbitMQConfig AmqpTestBroker::rabbitConfig()
{
    RabbitMQConfig config;
    config.user = QStringLiteral("guest");
    config.password = QStringLiteral("guest");
    config.vhost = QStringLiteral("/");
    config.host = host();
    config.port = QString::number(port());
    return config;
}

int AmqpTestBroker::deadPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port. The number must be read before close(), which
    // resets it.
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

QString AmqpTestBroker::uniqueName(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AmqpTestBroker::newExchangeName(const QString &component)
{
    return AmqpTopology::exchangeName(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                      component);
}

QString AmqpTestBroker::unreachable()
{
    // This is a full login and channel open, not just a TCP connect, so a broker that refuses
    // guest/guest also counts as unreachable.
    AmqpRawConnection raw;
    if (raw.open(host(), port()))
        return {};
    return QStringLiteral("No RabbitMQ at %1:%2 (%3); start it as the test script does, or set "
                          "GS_AMQP_HOST/GS_AMQP_PORT")
        .arg(host())
        .arg(port())
        .arg(raw.lastError());
}

QString AmqpTestBroker::publish(const QString &exchange, const QString &routingKey,
                                const QByteArray &body)
{
    AmqpRawConnection raw;
    // The short circuit keeps lastError() at the step that failed. An empty result means the
    // message was sent, not that it was routed.
    if (!raw.open(host(), port()) || !raw.publish(exchange, routingKey, body))
        return raw.lastError();
    return {};
}

namespace {

// Runs a RabbitMQ tool; false when it does not finish or fails.
bool runBrokerTool(const QString &tool, const QStringList &arguments, QString *output)
{
    QProcess process;
    // The test's temporary XDG folders are not readable for the broker's user.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("XDG_")))
            environment.remove(key);
    }
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    // Also false when the tool could not be started, so a missing program ends here. After kill()
    // the second wait lets the process end before the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Filled before the exit code is looked at, so output can hold text even when the result is
    // false. After a timeout it is left untouched.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(tool), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Takes GS_AMQP_NODE unchecked when it is set. Otherwise it asks epmd for the local nodes, asks
// each of them for its listeners, and lets nodeListeningOn() pick the one that serves port().
QString findNode()
{
    const QString named = qEnvironmentVariable("GS_AMQP_NODE");
    if (!named.isEmpty())
        return named;
    // epmd lists the local nodes: "name rabbit at port 25672".
    QString names;
    if (!runBrokerTool(QStringLiteral("epmd"), { QStringLiteral("-names") }, &names))
        return {};
    // Node names are built with the short host name: "build.lan" becomes "build", and the epmd
    // entry "rabbit" then gives "rabbit@build".
    const QString host = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0);
    QStringList candidates;
    QStringList listeners;
    // Multiline mode lets ^ match at each row of the epmd output. The port in a row is the one for
    // traffic between nodes, not the AMQP one, so it is matched but not captured.
    static const QRegularExpression line(QStringLiteral("^name (\\S+) at port \\d+"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(names); it.hasNext();) {
        const QString node = it.next().captured(1) + QLatin1Char('@') + host;
        QString json;
        if (!runBrokerTool(QStringLiteral("rabbitmq-diagnostics"),
                           { QStringLiteral("-q"), QStringLiteral("-n"), node,
                             QStringLiteral("listeners"), QStringLiteral("--formatter"),
                             QStringLiteral("json") },
                           &json))
            continue;
        // Both lists grow together and only after a good answer, so the same index means the same
        // node in each.
        candidates << node;
        listeners << json;
    }
    return AmqpTestBroker::nodeListeningOn(candidates, listeners, AmqpTestBroker::port());
}

} // namespace

// The first candidate with a matching row wins. For port 5672, a row with protocol "amqp" and port
// 5672 matches, while the same port under another protocol does not. Text that is not valid JSON
// gives no rows, so that candidate is passed over.
QString AmqpTestBroker::nodeListeningOn(const QStringList &candidates,
                                        const QStringList &listenersJson, int port)
{
    for (qsizetype i = 0; i < candidates.size() && i < listenersJson.size(); ++i) {
        const QJsonArray rows = QJsonDocument::fromJson(listenersJson.at(i).toUtf8())
                                    .object()
                                    .value(QStringLiteral("listeners"))
                                    .toArray();
        for (const QJsonValue &row : rows) {
            const QJsonObject listener = row.toObject();
            if (listener.value(QStringLiteral("protocol")).toString() == QLatin1String("amqp")
                && listener.value(QStringLiteral("port")).toInt() == port)
                return candidates.at(i);
        }
    }
    return {};
}

QString AmqpTestBroker::node()
{
    // An empty result is kept as well: a broker started after the first call is not found in this
    // process.
    static const QString found = findNode();
    return found;
}

bool AmqpTestBroker::ctlAvailable()
{
    // node() stands last because it may start several processes; a missing tool or a host other
    // than these two names settles the answer before that.
    static const bool available
        = !QStandardPaths::findExecutable(QStringLiteral("rabbitmqctl")).isEmpty()
        && (host() == QLatin1String("127.0.0.1") || host() == QLatin1String("localhost"))
        && !node().isEmpty();
    return available;
}

bool AmqpTestBroker::ctl(const QStringList &arguments, QString *output)
{
    // Never the tool's default node: that may be another broker than the one under test.
    if (!ctlAvailable())
        return false;
    return runBrokerTool(QStringLiteral("rabbitmqctl"),
                         QStringList { QStringLiteral("-n"), node() } + arguments, output);
}

QJsonArray AmqpTestBroker::list(const QString &what, const QStringList &columns)
{
    QString output;
    if (!ctl(QStringList { QStringLiteral("list_") + what } + columns
                 + QStringList { QStringLiteral("--formatter"), QStringLiteral("json"),
                                 QStringLiteral("--quiet") },
             &output))
        return {};
    if (qEnvironmentVariableIsSet("GS_AMQP_VERBOSE"))
        qInfo("rabbitmqctl list_%s: %s", qPrintable(what), qPrintable(output));
    // Only the JSON; the tool may print reports before it.
    const qsizetype start = output.indexOf(QLatin1String("\n["));
    // With "report\n[{}]" the match is at 6 and mid(7) leaves "[{}]". Output that already starts
    // with a bracket is left whole, since a later line in it may start with one too.
    if (!output.startsWith(QLatin1Char('[')) && start >= 0)
        output = output.mid(start + 1);
    // Text that does not parse becomes an empty array, the same as no rows.
    return QJsonDocument::fromJson(output.toUtf8()).array();
}

QJsonArray AmqpTestBroker::connectionsNamed(const QString &name)
{
    QJsonArray named;
    // Only client_properties is used for the match; the other columns travel along in the returned
    // rows for the caller.
    const QJsonArray rows = list(QStringLiteral("connections"),
                                 { QStringLiteral("pid"), QStringLiteral("client_properties"),
                                   QStringLiteral("frame_max"), QStringLiteral("timeout"),
                                   QStringLiteral("auth_mechanism"), QStringLiteral("vhost"),
                                   QStringLiteral("user") });
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        // client_properties arrive as [name, type, value] triples.
        for (const QJsonValue &property :
             object.value(QStringLiteral("client_properties")).toArray()) {
            const QJsonArray triple = property.toArray();
            if (triple.size() == 3 && triple.at(0).toString() == QLatin1String("connection_name")
                && triple.at(2).toString() == name)
                named.append(object);
        }
    }
    return named;
}

int AmqpTestBroker::closeConnectionsNamed(const QString &name)
{
    // close_connection wants the pid in the table form ("<rabbit@host.1.2.3>"), not the JSON one.
    QString output;
    if (!ctl({ QStringLiteral("list_connections"), QStringLiteral("pid"),
               QStringLiteral("client_properties"), QStringLiteral("--silent") },
             &output))
        return 0;
    int closed = 0;
    // The quotes force a match on the whole value: "conn-1" must not close "conn-10".
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // Rows start with the pid's angle bracket, which skips any other lines the tool prints.
        if (!line.startsWith(QLatin1Char('<')) || !line.contains(quoted))
            continue;
        // Columns are separated by tabs, and pid was asked for first.
        const QString pid = line.section(QLatin1Char('\t'), 0, 0);
        // Only successful closes count, so a connection that went away since the listing is not
        // included if the tool reports an error for it.
        if (ctl({ QStringLiteral("close_connection"), pid, QStringLiteral("closed by test") }))
            ++closed;
    }
    return closed;
}
