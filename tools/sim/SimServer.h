#pragma once

#include "FakeHttpServer.h"
#include "SimPublisher.h"
#include "SimScenario.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class SimBrokerProxy;
class SimPlayer;

// Everything the guest screen talks to, on one HTTP port: the authentication, payloads and
// terminals services, the Loki push and Sentry envelope endpoints, the pictures of the
// scenario and the inspection endpoint "/sim/state"; plus the point-of-sale plug-in that
// publishes the scenario's contexts to the screen's exchange on RabbitMQ.
class SimServer : public QObject
{
    Q_OBJECT

public:
    static inline const QString kComponentKey = QStringLiteral("guest-screen-app");
    static inline const QString kDefaultAuthPassword = QStringLiteral("guest-screen-local");

    struct Options
    {
        QHostAddress address = QHostAddress::LocalHost;
        quint16 port = 8765;
        // Base of the image addresses in contexts; empty: http://<address>:<port>.
        QString publicUrl;
        QString authPassword = kDefaultAuthPassword;
        SimBrokerAccess broker;
        // The relay the screen is sent to (0: any free port); -1: hand out the broker itself.
        int brokerProxyPort = 0;
        QDir imagesDir;
        bool loop = true;
        bool startOnConnect = false;
        bool quiet = false;
    };

    SimServer(Options options, SimScenarioSet scenarios, QObject *parent = nullptr);
    ~SimServer() override;

    // Starts listening (and the relay); the timeline starts now unless startOnConnect.
    bool start(QString *error = nullptr);
    quint16 port() const;
    QString baseUrl() const;
    quint16 brokerProxyPort() const;

    SimPlayer &player() { return *m_player; }
    QJsonObject state() const;
    // Local terminal ids of the guest screens that connected, oldest first.
    const QStringList &screens() const { return m_screens; }

    // The broker message of a context, as the plug-in publishes it to one guest screen.
    static QByteArray contextMessage(const QString &localTerminalId, const QJsonObject &context,
                                     qint64 createdAtMicros);
    // The broker message of new terminal settings for one guest screen.
    static QByteArray configMessage(const QString &localTerminalId, const QJsonObject &config);

signals:
    // After a publish attempt ended (for tests and the console).
    void publishFinished(bool ok, const QString &exchange, const QString &error);

private:
    struct Journal
    {
        qint64 seq = 0;
        QString time;
        QString method;
        QString path;
        int status = 0;
        QString note;
    };
    struct Published
    {
        quint64 id = 0;
        QString time;
        int step = -1;
        QString kind;
        QString label;
        QString exchange;
        QString result = QStringLiteral("pending");
        QString error;
    };
    struct LokiLine
    {
        QString time;
        QJsonObject labels;
        QString line;
    };
    struct SentryEvent
    {
        QString time;
        QString eventId;
        QString type;
        QString level;
        QString message;
    };

    void installRoutes();
    FakeReply answered(FakeReply reply, const QString &note = {});
    bool tokenAccepted(const FakeRequest &request) const;
    FakeReply unauthorized();

    FakeReply onToken(const FakeRequest &request);
    FakeReply onPayload(const FakeRequest &request);
    FakeReply onTerminals(const FakeRequest &request);
    FakeReply onConnect(const QString &localTerminalId, const FakeRequest &request);
    FakeReply onTask(const QString &terminalId, const QString &component,
                     const FakeRequest &request);
    FakeReply onLoki(const FakeRequest &request);
    FakeReply onSentry(const FakeRequest &request);
    FakeReply onImage(const FakeRequest &request);

    void rememberScreen(const QString &localTerminalId);
    void publishContext(const QJsonObject &context);
    void publishConfig(const QJsonObject &config);
    void publishTo(const QString &localTerminalId, const QByteArray &body, const QString &kind);
    void onPublished(quint64 id, bool ok, const QString &error);
    QJsonObject resolvedContext(const QJsonObject &context) const;
    QJsonObject connectReply(const QString &localTerminalId, const QJsonArray &attributes) const;

    void print(const QString &line) const;
    static QString nowText();
    template<class T> static void bound(std::deque<T> &list, size_t limit)
    {
        while (list.size() > limit)
            list.pop_front();
    }

    Options m_options;
    SimScenarioSet m_scenarios;
    std::unique_ptr<FakeHttpServer> m_http;
    std::unique_ptr<SimPlayer> m_player;
    std::unique_ptr<SimPublisher> m_publisher;
    std::unique_ptr<SimBrokerProxy> m_proxy;
    quint16 m_port = 0;
    int m_issuedTokens = 0;
    QJsonObject m_terminalConfig;
    QStringList m_screens;

    qint64 m_seq = 0;
    std::deque<Journal> m_journal;
    quint64 m_publishId = 0;
    std::deque<Published> m_published;
    qint64 m_lokiBatches = 0;
    qint64 m_lokiLineCount = 0;
    std::deque<LokiLine> m_lokiLines;
    qint64 m_sentryEnvelopes = 0;
    std::deque<SentryEvent> m_sentryEvents;
};
