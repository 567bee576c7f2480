#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A scenario file could not be used; the text names the file, the step and the JSON path.
class SimScenarioError : public std::runtime_error
{
public:
    explicit SimScenarioError(const QString &text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

// The iiko terminal the point-of-sale plug-in runs on, as the payloads service describes it.
struct SimTerminal
{
    QString terminalId = QStringLiteral("pos-terminal-1");
    QString componentName = QStringLiteral("iiko-plugin");
    QString name = QStringLiteral("Касса 1");
    QString groupId = QStringLiteral("group-1");
    QString groupName = QStringLiteral("Основной зал");
    QString restaurantName = QStringLiteral("Симулятор");
    QString companyName = QStringLiteral("ООО «Симулятор»");
    QString address = QStringLiteral("ул. Тестовая, 1");

    bool operator==(const SimTerminal &) const = default;

    // The PayloadData JSON (also the guest screen's launch argument).
    QJsonObject payloadData() const;
};

// One step of the timeline. A step does its action (publish a context, publish a
// configuration update, or start a broker outage), then waits `waitMs`.
struct SimStep
{
    enum class Kind { wait, context, config, outage };

    Kind kind = Kind::wait;
    QString label;
    qint64 waitMs = 0;
    // context: the whole context after this step (image addresses still relative).
    QJsonObject context;
    // config: the TerminalConfigData JSON.
    QJsonObject config;
    // outage: how long the broker is away, and whether subscribe fails meanwhile.
    qint64 outageMs = 0;
    bool failSubscribe = false;

    static QString kindName(Kind kind);
};

// A scenario file: who the terminal is, which connection codes the payloads service knows,
// the session settings of the connect reply, and the timeline. Every context of the timeline
// is checked against the guest screen's own record reader when the file is loaded.
class SimScenario
{
public:
    QString name;
    QString description;
    QString path;
    SimTerminal terminal;
    QStringList codes;
    qint64 secondsLeft = 600;
    std::optional<qint64> sessionTimeoutMinutes = 240;
    std::optional<QString> settingsPin = QStringLiteral("1234");
    QList<SimStep> steps;

    static SimScenario load(const QString &path);
    static SimScenario parse(const QByteArray &json, const QString &origin);

    // Total time one pass takes, waits and outages included.
    qint64 durationMs() const;
    // The TerminalConfigData JSON of the session settings.
    QJsonObject terminalConfig() const;

    // Image addresses written as "/images/x.png" are made absolute against `base`.
    static QJsonObject resolveImages(const QJsonObject &context, const QString &base);
    // RFC 7386: objects merge key by key, null removes a key, anything else replaces.
    static QJsonObject mergePatch(const QJsonObject &target, const QJsonObject &patch);
    // Reads `context` with the guest screen's reader; throws SimScenarioError on failure.
    static void checkContext(const QJsonObject &context, const QString &where);
};

// Several scenarios played one after another; they must describe the same terminal.
class SimScenarioSet
{
public:
    QList<SimScenario> scenarios;

    static SimScenarioSet load(const QStringList &paths);

    const SimScenario &first() const { return scenarios.first(); }
    QString names() const;
    QStringList codes() const;
};
