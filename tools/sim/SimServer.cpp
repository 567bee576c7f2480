/*
 * Plays the services a guest screen talks to: it answers token, payload, connect and task
 * requests, collects logs and error reports, serves pictures, and publishes broker messages as the
 * scenario advances. The constructor wires the HTTP stub, the player and the publisher together by
 * signals. A connect or subscribe request puts a screen on a shared list, and every later context
 * or configuration change goes out once per listed screen. Each request is journaled on arrival,
 * and its handler completes that entry through answered(). Call start() before relying on
 * baseUrl(), since the port is known only then.
 */
#include "SimServer.h"

#include "AppContext.h"
#include "AuthData.h"
#include "ConnectResponse.h"
#include "CreateTaskData.h"
#include "IsoDateTime.h"
#include "JsonReadError.h"
#include "OrderedJson.h"
#include "RabbitMessage.h"
#include "RootPayload.h"
#include "SimBrokerProxy.h"
#include "SimPlayer.h"
#include "TaskResponse.h"
#include "TerminalConfigData.h"
#include "UpdateConfigData.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QUuid>

namespace {

const QString kTokenPath = QStringLiteral("/auth/realms/master/protocol/openid-connect/token");
const QString kPayloadPrefix = QStringLiteral("/payloads/api/v1/payload/");
const QString kTerminalsPrefix = QStringLiteral("/terminals/api/v1/terminals/");
const QString kLokiPath = QStringLiteral("/loki/api/v1/push/mobile");
// A token is this prefix plus a running number, which is all that tokenAccepted() needs to
// recognise it.
const QString kTokenPrefix = QStringLiteral("sim-token-");
// Sizes handed to bound() after entries are added to the lists that state() reports. Running
// totals such as m_lokiLineCount are kept apart from the lists.
constexpr size_t kJournalLimit = 2000;
constexpr size_t kPublishedLimit = 500;
constexpr size_t kLokiLimit = 5000;
constexpr size_t kSentryLimit = 500;
// Marks a task reply whose result is a message object instead of a context.
constexpr qint64 kTaskFailedStatus = 4;

QJsonObject detail(const QString &text)
{
    return QJsonObject { { QStringLiteral("detail"), text } };
}

// Goes through text to get from one JSON type to the other. QJsonObject sorts its keys, so the
// record's own order is lost; replies that must keep it are dumped straight from the record.
QJsonObject toQt(const OrderedJson &json)
{
    return QJsonDocument::fromJson(JsonText::dumpBytes(json)).object();
}

// The clock gives milliseconds and the record takes microseconds, so the last three digits are
// zero.
QString isoNow()
{
    return IsoDateTime::fromMicros(QDateTime::currentMSecsSinceEpoch() * 1000, true).toIso8601();
}

// The limit includes the ellipsis: a text of 200 characters becomes 119 plus "…", 120 in all. Line
// breaks turn into spaces so that one report stays on one console line.
QString shortText(QString text, int limit = 120)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.size() > limit ? text.left(limit - 1) + QStringLiteral("…") : text;
}

} // namespace

// The player and publisher are built from the members, not from the parameters, which have been
// moved from by then. Members are initialised in the order of their declaration, so the class must
// declare the options and scenarios ahead of the members that use them.
SimServer::SimServer(Options options, SimScenarioSet scenarios, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_scenarios(std::move(scenarios))
    , m_http(std::make_unique<FakeHttpServer>())
    , m_player(std::make_unique<SimPlayer>(m_scenarios, m_options.loop))
    , m_publisher(std::make_unique<SimPublisher>(m_options.broker))
{
    // The first scenario's session settings apply to the whole set until a config step replaces
    // them.
    m_terminalConfig = m_scenarios.first().terminalConfig();
    // A negative port means no relay, so every use of m_proxy has to allow for null; 0 still
    // creates one.
    if (m_options.brokerProxyPort >= 0)
        m_proxy = std::make_unique<SimBrokerProxy>(m_options.address, m_options.broker.host,
                                                   m_options.broker.port);

    // answered() fills in the last journal entry, so this entry must be pushed before the handler
    // of the same request runs.
    connect(m_http.get(), &FakeHttpServer::requestReceived, this, [this](const FakeRequest &r) {
        Journal entry;
        entry.seq = ++m_seq;
        entry.time = nowText();
        entry.method = QString::fromLatin1(r.method);
        entry.path = r.path;
        if (!r.query.isEmpty())
            entry.path += QLatin1Char('?') + r.query.toString(QUrl::FullyDecoded);
        m_journal.push_back(entry);
        bound(m_journal, kJournalLimit);
        // The stub keeps every request for its own tests; the journal above is ours.
        if (m_http->requests().size() > 100)
            m_http->clearRequests();
    });
    connect(m_publisher.get(), &SimPublisher::published, this, &SimServer::onPublished);

    connect(m_player.get(), &SimPlayer::stepStarted, this,
            [this](int index, const QString &kind, const QString &label) {
                // The three texts go in through a single arg() call, so a "%1" inside a label is
                // not mistaken for a placeholder. The player counts steps from 0, the console from
                // 1.
                print(QStringLiteral("step %1/%2 [%3] %4 %5")
                          .arg(index + 1)
                          .arg(m_player->stepCount())
                          .arg(m_player->currentScenarioName(), kind,
                               label.isEmpty()
                                   ? QString()
                                   : QStringLiteral("\"") + label + QStringLiteral("\"")));
            });
    connect(m_player.get(), &SimPlayer::contextChanged, this, &SimServer::publishContext);
    connect(m_player.get(), &SimPlayer::configChanged, this, &SimServer::publishConfig);
    // Only the relay can cut a screen off, so without one the outage is merely reported.
    // failSubscribe is just printed here; onTask() asks the player for it when a subscribe
    // arrives.
    connect(m_player.get(), &SimPlayer::outageStarted, this, [this](qint64 ms, bool failSubscribe) {
        print(QStringLiteral("broker outage for %1 s%2%3")
                  .arg(double(ms) / 1000.0)
                  .arg(m_proxy ? QStringLiteral(": relay down, screen connections cut")
                               : QStringLiteral(": nothing published (no relay to cut)"),
                       failSubscribe ? QStringLiteral(", subscribe fails") : QString()));
        if (m_proxy)
            m_proxy->setDown(true);
    });
    connect(m_player.get(), &SimPlayer::outageEnded, this, [this] {
        if (m_proxy)
            m_proxy->setDown(false);
        print(QStringLiteral("broker outage over"));
    });
    connect(m_player.get(), &SimPlayer::finished, this,
            [this] { print(QStringLiteral("scenario finished; serving the last context")); });

    // Routes are in place before start() opens the port, so the first request already finds its
    // handler.
    installRoutes();
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
SimServer::~SimServer() = default;

// The order matters: the HTTP port comes first because image addresses contain it, then the relay,
// and the player last, since its first step may publish at once. The error pointer may be null.
bool SimServer::start(QString *error)
{
    m_port = m_http->listen(m_options.address, m_options.port);
    if (m_port == 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2")
                         .arg(m_options.address.toString())
                         .arg(m_options.port);
        return false;
    }
    if (m_proxy && !m_proxy->start(quint16(m_options.brokerProxyPort))) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2 for the broker relay")
                         .arg(m_options.address.toString())
                         .arg(m_options.brokerProxyPort);
        return false;
    }
    // With startOnConnect the scenario stays at rest until onConnect() or a POST to /sim/next
    // starts it.
    if (!m_options.startOnConnect)
        m_player->start();
    return true;
}

quint16 SimServer::port() const
{
    return m_port;
}

// 0 means that there is no relay.
quint16 SimServer::brokerProxyPort() const
{
    return m_proxy ? m_proxy->port() : 0;
}

// The address given to the screen for pictures and, with a relay, for the broker host. A
// configured public address wins and is returned as it stands.
QString SimServer::baseUrl() const
{
    if (!m_options.publicUrl.isEmpty())
        return m_options.publicUrl;
    QString host = m_options.address.toString();
    // A wildcard address can be listened on but is no destination, so loopback takes its place.
    // This test has to precede the IPv6 one, because AnyIPv6 is an IPv6 address too and would come
    // out as "[::]". Other IPv6 addresses need brackets to set them apart from the port.
    if (m_options.address == QHostAddress::Any || m_options.address == QHostAddress::AnyIPv4
        || m_options.address == QHostAddress::AnyIPv6)
        host = QStringLiteral("127.0.0.1");
    else if (m_options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(m_port);
}

void SimServer::installRoutes()
{
    // Binds a member function to a route, so that all handlers share one signature and can be
    // listed as a table.
    auto route = [this](const QByteArray &method, const QString &path,
                        FakeReply (SimServer::*handler)(const FakeRequest &)) {
        m_http->on(method, path,
                   [this, handler](const FakeRequest &r) { return (this->*handler)(r); });
    };
    route("POST", kTokenPath, &SimServer::onToken);
    route("GET", kPayloadPrefix + QLatin1Char('*'), &SimServer::onPayload);
    // PUT and POST share a handler because the ids and the action are part of the path, which
    // onTerminals() takes apart itself.
    route("PUT", kTerminalsPrefix + QLatin1Char('*'), &SimServer::onTerminals);
    route("POST", kTerminalsPrefix + QLatin1Char('*'), &SimServer::onTerminals);
    route("POST", kLokiPath, &SimServer::onLoki);
    // The pattern is wider than what is served; onSentry() narrows it down and answers 404 for the
    // rest.
    route("POST", QStringLiteral("/api/*"), &SimServer::onSentry);
    route("GET", QStringLiteral("/images/*"), &SimServer::onImage);
    m_http->on("GET", QStringLiteral("/sim/state"), [this](const FakeRequest &) {
        return answered(FakeReply::json(QJsonDocument(state()).toJson(QJsonDocument::Indented)));
    });
    // The first call starts a scenario that is still at rest, later calls cut the current wait
    // short. The step in the reply counts from 0, unlike the number in /sim/state, which is one
    // higher.
    m_http->on("POST", QStringLiteral("/sim/next"), [this](const FakeRequest &) {
        if (!m_player->isStarted())
            m_player->start();
        else
            m_player->skipWait();
        return answered(
            FakeReply::json(QJsonObject { { QStringLiteral("step"), m_player->stepIndex() } }));
    });
    // Everything else: 404 in the stub's own form, noted in the journal.
    for (const QByteArray method : { "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD" }) {
        m_http->on(method, QStringLiteral("*"), [this](const FakeRequest &) {
            return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404));
        });
    }
}

// Returns the reply unchanged after copying its status and the note to the newest journal entry.
// That entry is the right one only while a handler answers before the next request is journaled,
// so a handler must not put its reply off.
FakeReply SimServer::answered(FakeReply reply, const QString &note)
{
    if (!m_journal.empty()) {
        Journal &entry = m_journal.back();
        entry.status = reply.status;
        entry.note = note;
        // The journal's own readers, the images and the log endpoints would drown the console.
        const bool chatty = entry.path.startsWith(QLatin1String("/sim/"))
            || entry.path.startsWith(QLatin1String("/images/")) || entry.path == kLokiPath
            || entry.path.startsWith(QLatin1String("/api/"));
        if (!chatty)
            print(QStringLiteral("%1 %2 -> %3%4")
                      .arg(entry.method, entry.path)
                      .arg(entry.status)
                      .arg(note.isEmpty() ? QString()
                                          : QStringLiteral(" (") + note + QLatin1Char(')')));
    }
    return reply;
}

// No list of tokens is kept: every number handed out so far counts, whatever its age. After three
// tokens, "sim-token-1" to "sim-token-3" pass, while "sim-token-0", "sim-token-4" and
// "sim-token-x" fail.
bool SimServer::tokenAccepted(const FakeRequest &request) const
{
    const QString token = request.bearerToken();
    if (!token.startsWith(kTokenPrefix))
        return false;
    bool ok = false;
    const int number = token.mid(kTokenPrefix.size()).toInt(&ok);
    return ok && number >= 1 && number <= m_issuedTokens;
}

FakeReply SimServer::unauthorized()
{
    return answered(FakeReply::json(detail(QStringLiteral("Unauthorized")), 401),
                    QStringLiteral("no valid bearer token"));
}

// The checks run from the request's form to its credentials, and the first that fails decides the
// error code. A screen being debugged therefore shows one problem at a time.
FakeReply SimServer::onToken(const FakeRequest &request)
{
    // Token errors use the OAuth fields "error" and "error_description", not the "detail" object
    // of the other routes. The code also serves as the journal note.
    const auto oauthError = [this](int status, const QString &code, const QString &description) {
        return answered(
            FakeReply::json(QJsonObject { { QStringLiteral("error"), code },
                                          { QStringLiteral("error_description"), description } },
                            status),
            code);
    };
    // Compared by prefix, because a charset may follow the media type.
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return oauthError(400, QStringLiteral("invalid_request"),
                          QStringLiteral("Expected a form-encoded body"));
    const QUrlQuery form = request.form();
    if (form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("password"))
        return oauthError(400, QStringLiteral("unsupported_grant_type"),
                          QStringLiteral("Unsupported grant_type"));
    if (form.queryItemValue(QStringLiteral("client_id")) != QLatin1String("services-cli"))
        return oauthError(401, QStringLiteral("invalid_client"),
                          QStringLiteral("Invalid client or Invalid client credentials"));
    // queryItemValue() leaves some characters percent-encoded by default, so a password containing
    // "%" would not compare equal without FullyDecoded. A wrong name and a wrong password get the
    // same answer.
    if (form.queryItemValue(QStringLiteral("username")) != kComponentKey
        || form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)
            != m_options.authPassword)
        return oauthError(401, QStringLiteral("invalid_grant"),
                          QStringLiteral("Invalid user credentials"));

    AuthData data;
    // Incremented before use, so the first token is number 1, the lower bound in tokenAccepted().
    data.accessToken = kTokenPrefix + QString::number(++m_issuedTokens);
    data.expiresIn = 300;
    data.refreshExpiresIn = 1800;
    // Filled in to complete the reply. It cannot be exchanged here, since any grant type other
    // than "password" is refused above.
    data.refreshToken = QStringLiteral("sim-refresh-") + QString::number(m_issuedTokens);
    data.tokenType = QStringLiteral("Bearer");
    data.notBeforePolicy = 0;
    data.sessionState = QUuid::createUuid().toString(QUuid::WithoutBraces);
    data.scope = QStringLiteral("profile email");
    return answered(FakeReply::json(JsonText::dumpBytes(data.toJson())),
                    QStringLiteral("token #") + QString::number(m_issuedTokens));
}

// A code from any scenario of the set is accepted, but the answer is always built from the first
// one; all of them share its terminal. The seconds left do not count down: each request gets the
// full value.
FakeReply SimServer::onPayload(const FakeRequest &request)
{
    if (!tokenAccepted(request))
        return unauthorized();
    const QString code = request.path.mid(kPayloadPrefix.size());
    if (!m_scenarios.codes().contains(code))
        return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404),
                        QStringLiteral("unknown code"));
    const QJsonObject json {
        { QStringLiteral("seconds_left"), m_scenarios.first().secondsLeft },
        { QStringLiteral("payload"), m_scenarios.first().terminal.payloadData() },
    };
    // Through the record, so the reply is exactly what the screen's reader takes.
    const RootPayload payload = RootPayload::fromJson(json);
    return answered(FakeReply::json(JsonText::dumpBytes(payload.toJson())),
                    QStringLiteral("code ") + code);
}

// Handles two different meanings of the id in the path: for "connect" it is the screen's own id,
// for "tasks" the point-of-sale terminal's. This is why the component is compared here for the one
// and in onTask() for the other.
FakeReply SimServer::onTerminals(const FakeRequest &request)
{
    if (!tokenAccepted(request))
        return unauthorized();
    // <id>/components/<key>/<action>, each segment decoded on its own.
    const QString rest = request.rawPath.mid(kTerminalsPrefix.size());
    // Split before decoding, so that an encoded slash inside an id does not add a segment:
    // "a%2Fb/components/key/tasks" gives four parts, the first being "a/b".
    QStringList parts = rest.split(QLatin1Char('/'));
    for (QString &part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    // mid() above cut by length alone, so the raw path must be shown to start with the prefix
    // before the parts mean anything.
    if (!request.rawPath.startsWith(kTerminalsPrefix) || parts.size() != 4
        || parts.at(1) != QLatin1String("components") || parts.at(0).isEmpty())
        return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404));
    if (request.method == "PUT" && parts.at(3) == QLatin1String("connect")) {
        if (parts.at(2) != kComponentKey)
            return answered(FakeReply::json(detail(QStringLiteral("Unknown component")), 404),
                            QStringLiteral("component ") + parts.at(2));
        return onConnect(parts.at(0), request);
    }
    if (request.method == "POST" && parts.at(3) == QLatin1String("tasks"))
        return onTask(parts.at(0), parts.at(2), request);
    return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404));
}

// The token has been checked by onTerminals(). The body must hold an "attributes" list, which goes
// into the reply as it came.
FakeReply SimServer::onConnect(const QString &localTerminalId, const FakeRequest &request)
{
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !body.isObject()
        || !body.object().value(QStringLiteral("attributes")).isArray())
        return answered(
            FakeReply::json(detail(QStringLiteral("Expected {\"attributes\": [...]}")), 422),
            QStringLiteral("bad connect body"));
    // Must come before both steps below: a player started here may publish at once and needs a
    // screen to publish to, and connectReply() takes the screen's number from its place in the
    // list.
    rememberScreen(localTerminalId);
    // The started check keeps a reconnecting screen, or a second one, from starting the scenario
    // again.
    if (m_options.startOnConnect && !m_player->isStarted())
        m_player->start();
    // Through the record, so the keys come in the order the screen writes them itself.
    const ConnectResponse reply = ConnectResponse::fromJson(JsonReader(connectReply(
        localTerminalId, body.object().value(QStringLiteral("attributes")).toArray())));
    return answered(FakeReply::json(JsonText::dumpBytes(reply.toJson())),
                    QStringLiteral("screen ") + localTerminalId);
}

QJsonObject SimServer::connectReply(const QString &localTerminalId,
                                    const QJsonArray &attributes) const
{
    QString host = m_options.broker.host;
    int port = m_options.broker.port;
    // With a relay the screen is sent there instead of to the broker, so that an outage can cut it
    // off. The host comes from baseUrl() because the listening address may be a wildcard. The
    // publisher keeps using the broker's own address.
    if (m_proxy) {
        host = QUrl(baseUrl()).host();
        port = m_proxy->port();
    }
    // Screens are numbered from 1 in order of first contact. The list only grows, so a screen
    // keeps its number and id when it reconnects.
    const int number = int(m_screens.indexOf(localTerminalId)) + 1;
    // The broker port goes out as text, not as a number.
    return QJsonObject {
        { QStringLiteral("id"), QStringLiteral("sim-screen-") + QString::number(number) },
        { QStringLiteral("number"), number },
        { QStringLiteral("rabbit_mq_config"),
          QJsonObject { { QStringLiteral("user"), m_options.broker.user },
                        { QStringLiteral("password"), m_options.broker.password },
                        { QStringLiteral("vhost"), m_options.broker.vhost },
                        { QStringLiteral("host"), host },
                        { QStringLiteral("port"), QString::number(port) } } },
        { QStringLiteral("config"), QJsonObject { { QStringLiteral("data"), m_terminalConfig } } },
        { QStringLiteral("attributes"), attributes },
        { QStringLiteral("tasks"), QJsonArray() },
    };
}

// A screen subscribes by sending a task to the point-of-sale terminal: the path names that
// terminal, and the screen's own id is inside the task's payload. The reply echoes the task, with
// 0 or empty text for fields it lacks.
FakeReply SimServer::onTask(const QString &terminalId, const QString &component,
                            const FakeRequest &request)
{
    const SimTerminal &terminal = m_scenarios.first().terminal;
    if (terminalId != terminal.terminalId || component != terminal.componentName)
        return answered(FakeReply::json(detail(QStringLiteral("Terminal not found")), 404),
                        QStringLiteral("unknown terminal ") + terminalId + QLatin1Char('/')
                            + component);
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !body.isObject())
        return answered(FakeReply::json(detail(QStringLiteral("Expected a task object")), 422),
                        QStringLiteral("bad task body"));
    const QJsonObject task = body.object();
    const QJsonObject taskPayload = task.value(QStringLiteral("payload")).toObject();
    const QString screen = taskPayload.value(QStringLiteral("terminal_id")).toString();
    // A screen that connected before the simulator was restarted may subscribe without connecting
    // again; this puts it back on the list, so later changes reach it.
    if (!screen.isEmpty())
        rememberScreen(screen);

    TaskResponse reply;
    reply.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reply.terminalId = terminalId;
    reply.componentKey = component;
    reply.relativeExpiration = task.value(QStringLiteral("relative_expiration")).toInteger();
    reply.method = task.value(QStringLiteral("method")).toString();
    // Copied only if the task had one, so that a missing payload does not come back as an empty
    // object.
    if (task.value(QStringLiteral("payload")).isObject())
        reply.payload = taskPayload;
    // One timestamp serves both fields, because the task is finished the moment it is answered.
    reply.createdAt = isoNow();
    reply.updatedAt = reply.createdAt;
    QString note;
    // An unknown method is reported as such even during an outage. Both failures differ from
    // success in the task's status and result, not in the form of the reply.
    if (reply.method != QLatin1String("guest_screen_subscribe")) {
        reply.status = kTaskFailedStatus;
        reply.result = QJsonObject { { QStringLiteral("message"),
                                       QStringLiteral("Unknown task method ") + reply.method } };
        note = QStringLiteral("unknown method");
    } else if (m_player->failSubscribe()) {
        reply.status = kTaskFailedStatus;
        reply.result
            = QJsonObject { { QStringLiteral("message"),
                              QStringLiteral("Terminal is unreachable (simulated outage)") } };
        note = QStringLiteral("outage");
    } else {
        // Before the first context step there is nothing to hand over: the task still counts as
        // done, its result is left unset, and the note says so.
        reply.status = TaskResponse::kStatusDone;
        if (m_player->context())
            reply.result = QJsonValue(resolvedContext(*m_player->context()));
        note = m_player->context()
            ? QStringLiteral("context of step %1").arg(m_player->stepIndex() + 1)
            : QStringLiteral("no context yet");
    }
    return answered(FakeReply::json(JsonText::dumpBytes(reply.toJson())), note);
}

// Accepts log pushes without asking for a token. Each stream carries one set of labels and a list
// of [time, line] pairs; the pairs are stored flat, each with a copy of its stream's labels.
FakeReply SimServer::onLoki(const FakeRequest &request)
{
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(request.body, &error);
    const QJsonValue streams = body.object().value(QStringLiteral("streams"));
    if (error.error != QJsonParseError::NoError || !streams.isArray())
        return answered(FakeReply::text("invalid push body: expected {\"streams\": [...]}", 400));
    int count = 0;
    QJsonObject firstLabels;
    for (const QJsonValue &stream : streams.toArray()) {
        const QJsonObject labels = stream.toObject().value(QStringLiteral("stream")).toObject();
        // Kept only for the console line, which shows the first non-empty label set of the batch.
        if (firstLabels.isEmpty())
            firstLabels = labels;
        for (const QJsonValue &value :
             stream.toObject().value(QStringLiteral("values")).toArray()) {
            const QJsonArray pair = value.toArray();
            // Both halves must be texts, so a timestamp sent as a JSON number is refused.
            if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
                return answered(
                    FakeReply::text("invalid push body: a value is not [ns, line]", 400));
            m_lokiLines.push_back(
                LokiLine { pair.at(0).toString(), labels, pair.at(1).toString() });
            ++count;
        }
    }
    // Trimmed once per batch, after all its lines are in. The totals below count every accepted
    // line, including those no longer in the list.
    bound(m_lokiLines, kLokiLimit);
    ++m_lokiBatches;
    m_lokiLineCount += count;
    QStringList labelText;
    for (auto it = firstLabels.begin(); it != firstLabels.end(); ++it)
        labelText << it.key() + QLatin1Char('=') + it.value().toString();
    // A missing tenant header is only pointed out here; the push is accepted all the same.
    print(QStringLiteral("loki: batch %1, %2 lines {%3}%4")
              .arg(m_lokiBatches)
              .arg(count)
              .arg(labelText.join(QStringLiteral(", ")),
                   request.hasHeader("X-Scope-OrgID") ? QString()
                                                      : QStringLiteral(" (no X-Scope-OrgID)")));
    return answered(FakeReply::empty(204), QStringLiteral("%1 lines").arg(count));
}

// Takes both report forms: an envelope with several items, and a store post whose body is a single
// event. Both are brought into one list of header and payload pairs, so the loop below need not
// tell them apart.
FakeReply SimServer::onSentry(const FakeRequest &request)
{
    // Compiled once and reused. "/api/7/envelope/" passes with or without the last slash,
    // "/api/7/other" does not.
    static const QRegularExpression envelopePath(QStringLiteral("^/api/[^/]+/envelope/?$"));
    static const QRegularExpression storePath(QStringLiteral("^/api/[^/]+/store/?$"));
    const bool envelope = envelopePath.match(request.path).hasMatch();
    if (!envelope && !storePath.match(request.path).hasMatch())
        return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404));

    // An envelope is a header line, then items: a header line and a payload (of the header's
    // "length", or up to the next line break).
    QList<QPair<QJsonObject, QByteArray>> items;
    QString eventId;
    if (envelope) {
        const QByteArray &data = request.body;
        qsizetype at = data.indexOf('\n');
        const QJsonObject header
            = QJsonDocument::fromJson(data.left(at < 0 ? data.size() : at)).object();
        eventId = header.value(QStringLiteral("event_id")).toString();
        // At each pass "at" is the line break before the next item header. With the body {}, a
        // line break, {"type":"event","length":2}, a line break and {}, it starts at 2; the header
        // ends at 30, the payload takes 31 and 32, and "at" becomes 33, the size of the body,
        // which ends the loop.
        while (at >= 0 && at + 1 < data.size()) {
            const qsizetype headerEnd = data.indexOf('\n', at + 1);
            const QJsonObject itemHeader
                = QJsonDocument::fromJson(data.mid(at + 1, headerEnd < 0 ? -1 : headerEnd - at - 1))
                      .object();
            // A header without a line after it, or one that is no JSON object, ends the reading;
            // the items found so far are kept.
            if (headerEnd < 0 || itemHeader.isEmpty())
                break;
            // A given length lets the payload contain line breaks. Without one, the payload runs
            // to the next line break or, for the last item, to the end of the body.
            qsizetype length = itemHeader.value(QStringLiteral("length")).toInteger(-1);
            if (length < 0) {
                const qsizetype end = data.indexOf('\n', headerEnd + 1);
                length = (end < 0 ? data.size() : end) - headerEnd - 1;
            }
            items.append({ itemHeader, data.mid(headerEnd + 1, length) });
            at = headerEnd + 1 + length;
            // A payload must be followed by a line break or the end. Anything else means the
            // length does not fit the bytes, and the start of the next header can no longer be
            // found.
            if (at < data.size() && data.at(at) != '\n')
                break;
        }
    } else {
        // A store post has no item header, so one is made up to give the event its type.
        items.append(
            { QJsonObject { { QStringLiteral("type"), QStringLiteral("event") } }, request.body });
    }
    // Only an envelope can get here empty, as a store post always adds its one item.
    if (items.isEmpty())
        return answered(FakeReply::json(detail(QStringLiteral("Invalid envelope")), 400));

    // Counts requests, store posts included; one envelope may add several entries to the event
    // list.
    ++m_sentryEnvelopes;
    for (const auto &[itemHeader, payload] : items) {
        SentryEvent event;
        event.time = nowText();
        event.type = itemHeader.value(QStringLiteral("type")).toString();
        // An item whose payload is no JSON object, such as an attachment, gives an empty object
        // and is still listed, with its type and the envelope's id.
        const QJsonObject json = QJsonDocument::fromJson(payload).object();
        // The event's own id wins; the one from the envelope header fills in when the payload has
        // none.
        event.eventId = json.value(QStringLiteral("event_id")).toString(eventId);
        event.level = json.value(QStringLiteral("level")).toString();
        const QJsonValue message = json.value(QStringLiteral("message"));
        // The message may be a plain text or an object that carries the finished text under
        // "formatted".
        event.message = message.isObject()
            ? message.toObject().value(QStringLiteral("formatted")).toString()
            : message.toString();
        const QJsonArray exceptions = json.value(QStringLiteral("exception"))
                                          .toObject()
                                          .value(QStringLiteral("values"))
                                          .toArray();
        if (!exceptions.isEmpty()) {
            // Sentry lists chained exceptions from the oldest to the newest, so the last is the
            // one that was reported. Message "save failed" with type "IOError" and value "disk
            // full" gives "save failed / IOError: disk full".
            const QJsonObject last = exceptions.last().toObject();
            const QString text = last.value(QStringLiteral("type")).toString()
                + QStringLiteral(": ") + last.value(QStringLiteral("value")).toString();
            event.message
                = event.message.isEmpty() ? text : event.message + QStringLiteral(" / ") + text;
        }
        print(QStringLiteral("sentry: envelope %1, %2 %3 %4")
                  .arg(m_sentryEnvelopes)
                  .arg(event.type, event.level, shortText(event.message)));
        m_sentryEvents.push_back(event);
    }
    bound(m_sentryEvents, kSentryLimit);
    return answered(FakeReply::json(QJsonObject { { QStringLiteral("id"), eventId } }));
}

FakeReply SimServer::onImage(const FakeRequest &request)
{
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_-]+\\.(png|jpg|svg)$"));
    const QString name = request.path.mid(QStringLiteral("/images/").size());
    // Tested before the name is joined to the folder: only letters, digits, "_" and "-" may
    // precede the suffix, so "../a.png" and "sub/a.png" get 404 without touching the disk.
    if (!safeName.match(name).hasMatch())
        return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404));
    QFile file(m_options.imagesDir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return answered(FakeReply::json(detail(QStringLiteral("Not found")), 404),
                        QStringLiteral("no such picture"));
    FakeReply reply;
    reply.body = file.readAll();
    // The last case needs no test, because the name pattern leaves only ".jpg".
    reply.contentType = name.endsWith(QLatin1String(".png")) ? "image/png"
        : name.endsWith(QLatin1String(".svg"))               ? "image/svg+xml"
                                                             : "image/jpeg";
    // A client may reuse a picture for an hour, so one replaced on disk can show up late.
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    return answered(reply);
}

// Each id is listed once, or its screen would get every message twice. Nothing is removed, because
// connectReply() derives the screen's number from its position.
void SimServer::rememberScreen(const QString &localTerminalId)
{
    if (m_screens.contains(localTerminalId))
        return;
    m_screens.append(localTerminalId);
    print(QStringLiteral("guest screen %1 known; exchange %2")
              .arg(localTerminalId, localTerminalId + QLatin1Char('-') + kComponentKey));
}

// Called anew for each use, so addresses follow the current base. parse() has already read every
// context with the same reader, and resolving changes only the content of texts.
QJsonObject SimServer::resolvedContext(const QJsonObject &context) const
{
    // Through the record: the screen gets the same text whether by broker or by subscribe.
    return toQt(
        AppContext::fromJson(JsonReader(SimScenario::resolveImages(context, baseUrl()))).toJson());
}

// Expects a context that is already resolved. The broker message names "create_task", and the task
// inside it names the actual order, "gs_update_context". Each call makes a new task id, so every
// screen gets a task of its own, while the creation time comes from the caller.
QByteArray SimServer::contextMessage(const QString &localTerminalId, const QJsonObject &context,
                                     qint64 createdAtMicros)
{
    CreateTaskData task;
    task.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    task.terminalId = localTerminalId;
    task.componentKey = kComponentKey;
    task.relativeExpiration = 60;
    task.method = QStringLiteral("gs_update_context");
    task.payload = AppContext::fromJson(JsonReader(context));
    task.createdAt = IsoDateTime::fromMicros(createdAtMicros, true);
    RabbitMessage message;
    message.method = QStringLiteral("create_task");
    message.data = task;
    return JsonText::dumpBytes(message.toJson());
}

// A configuration update travels directly in the broker message, without a task around it, and so
// has no id or creation time. The record was tried on the same JSON when the scenario was loaded.
QByteArray SimServer::configMessage(const QString &localTerminalId, const QJsonObject &config)
{
    UpdateConfigData update;
    update.terminalId = localTerminalId;
    update.key = kComponentKey;
    update.data = TerminalConfigData::fromJson(JsonReader(config));
    RabbitMessage message;
    message.method = QStringLiteral("update_config");
    message.data = update;
    return JsonText::dumpBytes(message.toJson());
}

void SimServer::publishContext(const QJsonObject &context)
{
    const QJsonObject resolved = resolvedContext(context);
    // Taken once before the loop, so all screens get the same creation time for one change.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The empty id makes publishTo() record a skipped entry, so a step that reached nobody can
    // still be seen in the state. The loop below then has nothing to do.
    if (m_screens.isEmpty())
        publishTo({}, {}, QStringLiteral("context"));
    // as_const keeps the range-for from detaching the shared Qt list, which could copy it.
    for (const QString &screen : std::as_const(m_screens))
        publishTo(screen, contextMessage(screen, resolved, now), QStringLiteral("context"));
}

// The new settings replace the old ones whole, without merging. They have to be stored here,
// whereas the current context can be read back from the player.
void SimServer::publishConfig(const QJsonObject &config)
{
    // The terminals service keeps the new settings: the next connect reply carries them.
    m_terminalConfig = config;
    if (m_screens.isEmpty())
        publishTo({}, {}, QStringLiteral("config"));
    for (const QString &screen : std::as_const(m_screens))
        publishTo(screen, configMessage(screen, config), QStringLiteral("config"));
}

// Records the message first and sends it second. The result arrives later through onPublished(),
// which finds the entry by its id, so the entry must be in the list before the publisher is
// called.
void SimServer::publishTo(const QString &localTerminalId, const QByteArray &body,
                          const QString &kind)
{
    Published entry;
    entry.id = ++m_publishId;
    entry.time = nowText();
    entry.step = m_player->stepIndex();
    entry.kind = kind;
    if (const SimStep *step = m_player->currentStep())
        entry.label = step->label;
    // The entry takes an id like any other, but nothing is sent and no answer will follow, so its
    // result is final.
    if (localTerminalId.isEmpty()) {
        entry.result = QStringLiteral("skipped");
        entry.error = QStringLiteral("no guest screen has connected yet");
        m_published.push_back(entry);
        bound(m_published, kPublishedLimit);
        print(QStringLiteral("publish %1 skipped: no guest screen has connected yet").arg(kind));
        return;
    }
    entry.exchange = localTerminalId + QLatin1Char('-') + kComponentKey;
    m_published.push_back(entry);
    bound(m_published, kPublishedLimit);
    // The exchange name, screen id plus "-" plus component key, also serves as the routing key.
    m_publisher->publish(entry.id, entry.exchange, entry.exchange, body);
}

// Matches by id and not by position, because several messages can be under way, one per screen. If
// the entry has left the list by then, nothing is printed and the signal carries an empty
// exchange.
void SimServer::onPublished(quint64 id, bool ok, const QString &error)
{
    QString exchange;
    for (Published &entry : m_published) {
        if (entry.id != id)
            continue;
        entry.result = ok ? QStringLiteral("delivered") : QStringLiteral("failed");
        entry.error = error;
        exchange = entry.exchange;
        print(ok ? QStringLiteral("published %1 to %2").arg(entry.kind, exchange)
                 : QStringLiteral("publish %1 to %2 failed: %3").arg(entry.kind, exchange, error));
    }
    emit publishFinished(ok, exchange, error);
}

// Builds a fresh snapshot on each call and changes nothing. The lists are limited histories, while
// the token, batch, line and envelope counts run from the start.
QJsonObject SimServer::state() const
{
    QJsonArray requests;
    for (const Journal &j : m_journal) {
        QJsonObject entry { { QStringLiteral("seq"), j.seq },
                            { QStringLiteral("time"), j.time },
                            { QStringLiteral("method"), j.method },
                            { QStringLiteral("path"), j.path },
                            { QStringLiteral("status"), j.status } };
        if (!j.note.isEmpty())
            entry.insert(QStringLiteral("note"), j.note);
        requests.append(entry);
    }
    QJsonArray published;
    // Steps are stored from 0 and shown from 1, to agree with the console.
    for (const Published &p : m_published)
        published.append(QJsonObject { { QStringLiteral("time"), p.time },
                                       { QStringLiteral("step"), p.step + 1 },
                                       { QStringLiteral("kind"), p.kind },
                                       { QStringLiteral("label"), p.label },
                                       { QStringLiteral("exchange"), p.exchange },
                                       { QStringLiteral("result"), p.result },
                                       { QStringLiteral("error"), p.error } });
    QJsonArray lokiLines;
    for (const LokiLine &l : m_lokiLines)
        lokiLines.append(QJsonObject { { QStringLiteral("time"), l.time },
                                       { QStringLiteral("labels"), l.labels },
                                       { QStringLiteral("line"), l.line } });
    QJsonArray sentryEvents;
    for (const SentryEvent &e : m_sentryEvents)
        sentryEvents.append(QJsonObject { { QStringLiteral("time"), e.time },
                                          { QStringLiteral("eventId"), e.eventId },
                                          { QStringLiteral("type"), e.type },
                                          { QStringLiteral("level"), e.level },
                                          { QStringLiteral("message"), e.message } });
    // The player may have no current step, in which case kind and label are empty texts.
    const SimStep *step = m_player->currentStep();
    QJsonObject stepJson {
        { QStringLiteral("number"), m_player->stepIndex() + 1 },
        { QStringLiteral("count"), m_player->stepCount() },
        { QStringLiteral("scenario"), m_player->currentScenarioName() },
        { QStringLiteral("kind"), step ? SimStep::kindName(step->kind) : QString() },
        { QStringLiteral("label"), step ? step->label : QString() },
        { QStringLiteral("loop"), m_player->loopCount() },
        { QStringLiteral("started"), m_player->isStarted() },
        { QStringLiteral("finished"), m_player->isFinished() },
    };
    const SimTerminal &terminal = m_scenarios.first().terminal;
    QJsonObject broker { { QStringLiteral("host"), m_options.broker.host },
                         { QStringLiteral("port"), m_options.broker.port },
                         { QStringLiteral("outage"), m_player->inOutage() } };
    // These figures appear only with a relay, so a reader of the state must treat the keys as
    // optional.
    if (m_proxy) {
        broker.insert(QStringLiteral("relayPort"), m_proxy->port());
        broker.insert(QStringLiteral("relayConnections"), m_proxy->openConnections());
        broker.insert(QStringLiteral("relayConnectionsTotal"), m_proxy->totalConnections());
    }
    // A copy, so masking the pin does not affect what the next connect reply sends. The key is
    // masked only if present, which still shows whether a pin is set.
    QJsonObject config = m_terminalConfig;
    if (config.contains(QStringLiteral("settings_pin")))
        config.insert(QStringLiteral("settings_pin"), QStringLiteral("***"));
    return QJsonObject {
        { QStringLiteral("scenario"), m_scenarios.names() },
        { QStringLiteral("terminal"),
          QJsonObject { { QStringLiteral("terminalId"), terminal.terminalId },
                        { QStringLiteral("componentName"), terminal.componentName } } },
        { QStringLiteral("codes"), QJsonArray::fromStringList(m_scenarios.codes()) },
        { QStringLiteral("step"), stepJson },
        { QStringLiteral("broker"), broker },
        { QStringLiteral("screens"), QJsonArray::fromStringList(m_screens) },
        { QStringLiteral("tokensIssued"), m_issuedTokens },
        { QStringLiteral("config"), config },
        { QStringLiteral("context"),
          m_player->context() ? QJsonValue(resolvedContext(*m_player->context()))
                              : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("requests"), requests },
        { QStringLiteral("published"), published },
        { QStringLiteral("loki"),
          QJsonObject { { QStringLiteral("batches"), m_lokiBatches },
                        { QStringLiteral("lineCount"), m_lokiLineCount },
                        { QStringLiteral("lines"), lokiLines } } },
        { QStringLiteral("sentry"),
          QJsonObject { { QStringLiteral("envelopes"), m_sentryEnvelopes },
                        { QStringLiteral("events"), sentryEvents } } },
    };
}

// Local time of day without a date, meant for people reading the console and the state. Messages
// to the screen use IsoDateTime instead.
QString SimServer::nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Quiet mode silences the console only; the journal and the other lists are filled regardless.
// Qt::endl flushes, so lines appear at once even when the output goes to a pipe.
void SimServer::print(const QString &line) const
{
    if (m_options.quiet)
        return;
    QTextStream out(stdout);
    out << nowText() << ' ' << line << Qt::endl;
}
