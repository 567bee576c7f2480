/*
 * Builds a complete terminal link inside a temporary folder for one test case and takes it down
 * again. The constructor points storage and settings at that folder, registers the services, and
 * ties the clock to m_now; the destructor undoes this in an order that lets services shut down in
 * the same surroundings. Static helpers build the JSON that a backend or the plug-in would send,
 * and the log helpers search what the capture has collected. The registry, the clock and the
 * storage path are global, so only one environment may be alive at a time.
 */
#pragma once

#include "AppSettings.h"
#include "AppSupport.h"
#include "ConnectResponse.h"
#include "LinkServices.h"
#include "LogOutput.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "RootPayload.h"
#include "SecretStore.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDevice.h"
#include "ServicePayloads.h"
#include "ServiceRabbit.h"
#include "ServiceTerminals.h"
#include "SupportDI.h"
#include "TerminalsRestClient.h"
#include "TestFixtures.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Everything the terminal link needs, registered afresh for one test case in its own folder
// (key-value store, protected storage, settings file), with every log event kept and a
// settable clock. Destroying it disposes the registry and restores the clock.
class LinkTestEnvironment
{
public:
    // Default terminal of both setPayload() and context(), so the two agree unless a test passes
    // another id.
    static inline const QString kPluginTerminalId = QStringLiteral("pos-terminal-7");
    static inline const QString kPluginComponent = QStringLiteral("iiko-plugin");
    static inline const QString kFallbackPin = QStringLiteral("7391");

    class Capture : public LogOutput
    {
    public:
        void output(const OutputEvent &event) override { events.append(event); }
        QList<OutputEvent> events;
    };

    // terminalsUrl: where TerminalsRestClient goes (a stub); fallbackPin: the INI value, or
    // no key at all when empty.
    explicit LinkTestEnvironment(const QUrl &terminalsUrl
                                 = QUrl(QStringLiteral("http://127.0.0.1:9")),
                                 const QString &fallbackPin = kFallbackPin)
    {
        QVERIFY(m_dir.isValid());
        // Redirected before any service is registered, so none can open the regular storage file
        // first.
        ToolsStorage::setFilePathOverride(storagePath());
        const QString ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is created in either case; with an empty value it has no section and no key,
        // which is how a test gets settings without a fallback.
        if (!fallbackPin.isEmpty())
            file.write("[terminals]\nfallbackPin=" + fallbackPin.toUtf8() + "\n");
        file.close();

        capture = std::make_shared<Capture>();
        Registry &r = Registry::instance();
        // The factory runs only when AppSettings is first resolved, so it holds its own copy of
        // the path and the file above must be complete by then.
        r.registerLazySingleton<AppSettings>([ini] { return std::make_unique<AppSettings>(ini); });
        setupSupportDI({ capture });
        AppSupport::init();
        LinkServices::registerAll(secretFolder());
        // Comes after registerAll() and is built on first use, so the lambda keeps a copy of the
        // URL that outlives the constructor argument.
        r.registerLazySingleton<TerminalsRestClient>(
            [terminalsUrl] { return std::make_unique<TerminalsRestClient>(terminalsUrl); });
        // Set before the source is installed, so that nobody reads the initial 0 as the current
        // time.
        setNow(localMicros(12, 0, 0));
        UtilsClock::setSource([this] { return m_now; });
    }

    ~LinkTestEnvironment()
    {
        // Services are disposed while the capture, the clock and the storage path still serve
        // them; the overrides are lifted only afterwards. The folder goes last, when m_dir is
        // destroyed after this body.
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
        UtilsClock::setSource({});
        // The constructor installs no steady source; this clears one that a test may have set
        // itself.
        UtilsClock::setSteadySource({});
        ToolsStorage::setFilePathOverride({});
    }

    // The clock source holds this, and the destructor resets global state, so a copy would read
    // the wrong m_now and tear down the services of the first.
    LinkTestEnvironment(const LinkTestEnvironment &) = delete;
    LinkTestEnvironment &operator=(const LinkTestEnvironment &) = delete;

    QString storagePath() const { return m_dir.filePath(QStringLiteral("storage.json")); }
    QString secretFolder() const { return m_dir.filePath(QStringLiteral("secrets")); }

    // Local wall time on 2024-05-01, in microseconds since the epoch.
    static qint64 localMicros(int h, int m, int s, int ms = 0)
    {
        return (QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::LocalTime).toMSecsSinceEpoch())
            * 1000;
    }
    void setNow(qint64 micros) { m_now = micros; }
    void advance(qint64 micros) { m_now += micros; }
    qint64 now() const { return m_now; }

    // Runs ServiceTerminals::init and waits for it.
    static void initTerminals(ServiceTerminals &terminals)
    {
        bool done = false;
        // Works whether the callback comes at once or later, because the wait below keeps the
        // event loop running.
        terminals.init([&done] { done = true; });
        QTRY_VERIFY(done);
    }

    // Holds the plug-in payload of tests/fixtures/ naming the POS terminal kPluginTerminalId
    // and the component kPluginComponent.
    static void setPayload(const QString &terminalId = kPluginTerminalId)
    {
        // Resolved from the registry, so an environment must be alive when this static helper is
        // called.
        di<ServicePayloads>().setData(LinkServices::pluginPayload(terminalId, kPluginComponent));
    }

    // A connect reply with the given broker access and terminal settings.
    static QJsonObject connectReply(const QString &password = QStringLiteral("broker-secret-42"),
                                    const std::optional<QString> &pin = QStringLiteral("zx41"),
                                    std::optional<int> sessionTimeout = 240,
                                    const QString &host = QStringLiteral("127.0.0.1"),
                                    const QString &port = QStringLiteral("5672"))
    {
        // An absent pin or timeout leaves its key out altogether, while an empty pin is sent as an
        // empty string, so both forms can be tested. With nothing passed, session_timeout_minutes
        // is 240.
        QJsonObject data;
        if (sessionTimeout)
            data.insert(QStringLiteral("session_timeout_minutes"), *sessionTimeout);
        if (pin)
            data.insert(QStringLiteral("settings_pin"), *pin);
        return QJsonObject {
            { QStringLiteral("id"), QStringLiteral("gs-1") },
            { QStringLiteral("number"), 12 },
            { QStringLiteral("rabbit_mq_config"),
              QJsonObject { { QStringLiteral("user"), QStringLiteral("guest") },
                            { QStringLiteral("password"), password },
                            { QStringLiteral("vhost"), QStringLiteral("/") },
                            { QStringLiteral("host"), host },
                            { QStringLiteral("port"), port } } },
            { QStringLiteral("config"), QJsonObject { { QStringLiteral("data"), data } } },
            { QStringLiteral("attributes"), QJsonArray() },
            { QStringLiteral("tasks"), QJsonArray() },
        };
    }

    static ConnectResponse connectResponse(const QJsonObject &json)
    {
        return ConnectResponse::fromJson(JsonReader(json));
    }

    // An order context from the POS terminal, marked by its greeting text.
    static QJsonObject context(const QString &marker,
                               const std::optional<QString> &terminalId = kPluginTerminalId)
    {
        // The marker goes into the greeting and the order id: marker "a" gives order "order-a".
        // That lets a test tell which of several contexts was taken over.
        QJsonObject json {
            { QStringLiteral("greetingText"), marker },
            { QStringLiteral("currentIikoScreen"), QStringLiteral("order") },
            { QStringLiteral("orderOpened"), true },
            { QStringLiteral("order"),
              QJsonObject { { QStringLiteral("id"), QStringLiteral("order-") + marker },
                            { QStringLiteral("number"), QStringLiteral("17") },
                            { QStringLiteral("orderItems"), QJsonArray() } } },
        };
        if (terminalId)
            json.insert(QStringLiteral("terminalId"), *terminalId);
        return json;
    }

    // The envelope the plug-in publishes for a context.
    static QByteArray
    contextMessage(const QString &localTerminalId, const QJsonObject &context,
                   const std::optional<QString> &createdAt,
                   const QString &componentKey = QStringLiteral("guest-screen-app"),
                   const QString &taskMethod = QStringLiteral("gs_update_context"))
    {
        // Two methods are nested here: the envelope is always create_task, and taskMethod names
        // the task inside it. The terminal_id is the one of the receiving link and is separate
        // from the terminalId within the context. Inside this function, context means the argument
        // and not the helper above.
        QJsonObject data {
            { QStringLiteral("id"), QStringLiteral("task-1") },
            { QStringLiteral("terminal_id"), localTerminalId },
            { QStringLiteral("component_key"), componentKey },
            { QStringLiteral("relative_expiration"), 60 },
            { QStringLiteral("method"), taskMethod },
            { QStringLiteral("payload"), context },
        };
        // Without a value the key is missing, not null.
        if (createdAt)
            data.insert(QStringLiteral("created_at"), *createdAt);
        return QJsonDocument(
                   QJsonObject { { QStringLiteral("method"), QStringLiteral("create_task") },
                                 { QStringLiteral("data"), data } })
            .toJson(QJsonDocument::Compact);
    }

    // ISO 8601 local text of a time given in microseconds.
    static QString localIso(qint64 micros) { return IsoDateTime::fromMicros(micros).toIso8601(); }

    // The marker (greeting text) of the current context, or "" when there is none.
    static QString currentMarker()
    {
        const auto context = di<ServiceAppContext>().context();
        // A context without a greeting also gives "", so an empty result alone does not prove that
        // there is no context.
        return context ? context->greetingText.value_or(QString()) : QString();
    }

    // Without a level, the messages of all levels come back in logging order, caller tag included.
    QStringList messages(std::optional<LogLevel> level = std::nullopt) const
    {
        QStringList list;
        for (const OutputEvent &event : capture->events) {
            if (!level || event.level == *level)
                list << event.origin->message;
        }
        return list;
    }
    // Every logged message and error so far (without the time stamps of the printed lines).
    QString allText() const
    {
        // Message and error are joined by a space, one event after another, so a single search
        // covers both.
        QStringList lines;
        for (const OutputEvent &event : capture->events)
            lines << event.origin->message + QLatin1Char(' ')
                    + event.origin->error.value_or(QString());
        return lines.join(QLatin1Char('\n'));
    }
    // Whether a message was logged with exactly this text after its "[Class.method] " caller.
    bool hasLine(const QString &text, std::optional<LogLevel> level = std::nullopt) const
    {
        // The bracket is part of the compared ending, so "ready" does not match "[C.m] not ready".
        // A message logged without a caller has to be equal as a whole.
        const QString tail = QStringLiteral("] ") + text;
        for (const QString &message : messages(level)) {
            if (message == text || message.endsWith(tail))
                return true;
        }
        return false;
    }
    // Counts messages and not occurrences: a message that holds the text twice counts once. The
    // search is case-sensitive and covers all levels.
    int countContaining(const QString &text) const { return int(messages().filter(text).size()); }

    // Shared with the logger, so the events stay readable after a test resets the registry.
    std::shared_ptr<Capture> capture;

private:
    // Owns the folder and deletes it with everything in it on destruction.
    QTemporaryDir m_dir;
    qint64 m_now = 0;
};
