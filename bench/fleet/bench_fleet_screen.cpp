// One guest screen of the fleet simulation, without windows: the real terminal session and
// message listener (ServiceTerminals, ServiceRabbit with the program's timings) against the
// broker and the terminals stub that bench_fleet runs. It prints what the runner counts on
// stdout, one line each, stamped with the monotonic clock (shared by every process):
//   A <ns>          a connection attempt to the broker (one TCP connect)
//   C <ns>          a consumer set up (declare, bind, consume done)
//   X <ns> <text>   a context applied; <text> is its greeting text
// It ends when its standard input closes (the runner is gone) or after --limit-s seconds.
//
//   bench_fleet_screen --index I --terminals URL --broker-port P [--jitter-ms J] [--limit-s S]
#include "AppSettings.h"
#include "AppSupport.h"
#include "EventAppContextChanged.h"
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
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One line in one write, so lines of the worker thread and the UI thread never mix.
void mark(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.constData(), text.size());
}

// Every TCP connect of the worker ends in one of these developer lines.
void messageHandler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "AMQP") != 0)
        return;
    if (message.startsWith(QLatin1String("connected host["))
        || message.startsWith(QLatin1String("connect refused"))
        || message.startsWith(QLatin1String("connect attempt[")))
        mark("A " + QByteArray::number(steadyNs()));
}

// Marks each consumer set-up from the listener's own log line.
class ConsumerMark : public LogOutput
{
public:
    void output(const OutputEvent &event) override
    {
        if (event.origin && event.origin->message.contains(QLatin1String("onConsumer Channel")))
            mark("C " + QByteArray::number(steadyNs()));
    }
};

QJsonObject pluginPayload()
{
    const auto pair = [](const char *a, const QString &va, const char *b, const QString &vb) {
        return QJsonObject { { QLatin1String(a), va }, { QLatin1String(b), vb } };
    };
    const QString t = QStringLiteral("t");
    return QJsonObject {
        { QStringLiteral("connection"),
          pair("terminal_id", QStringLiteral("fleet-pos"), "component_name",
               QStringLiteral("plugin")) },
        { QStringLiteral("terminal_info"),
          QJsonObject { { QStringLiteral("terminal"), pair("id", t, "name", t) },
                        { QStringLiteral("terminal_group"), pair("id", t, "name", t) },
                        { QStringLiteral("restaurant"),
                          QJsonObject { { QStringLiteral("name"), t },
                                        { QStringLiteral("company_name"), t },
                                        { QStringLiteral("address"), t } } } } },
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GuestScreenBench"));
    app.setApplicationName(QStringLiteral("bench_fleet_screen"));
    int index = 0;
    int brokerPort = 5672;
    int jitterMs = 0;
    int limitS = 150;
    QUrl terminals;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args.at(i);
        const QString &value = args.at(i + 1);
        if (key == QLatin1String("--index"))
            index = value.toInt();
        else if (key == QLatin1String("--terminals"))
            terminals = QUrl(value);
        else if (key == QLatin1String("--broker-port"))
            brokerPort = value.toInt();
        else if (key == QLatin1String("--jitter-ms"))
            jitterMs = value.toInt();
        else if (key == QLatin1String("--limit-s"))
            limitS = value.toInt();
    }
    if (!terminals.isValid()) {
        std::fprintf(stderr,
                     "usage: bench_fleet_screen --index I --terminals URL --broker-port P "
                     "[--jitter-ms J] [--limit-s S]\n");
        return 2;
    }
    qInstallMessageHandler(messageHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("AMQP.debug=true"));

    // Ends with the runner, or by itself.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(std::chrono::seconds(limitS), &app, &QCoreApplication::quit);

    QTemporaryDir dir;
    ToolsStorage::setFilePathOverride(dir.filePath(QStringLiteral("storage.json")));
    const QString ini = dir.filePath(QStringLiteral("guest-screen.ini"));
    QFile(ini).open(QIODevice::WriteOnly);
    Registry &r = Registry::instance();
    r.registerLazySingleton<AppSettings>([ini] { return std::make_unique<AppSettings>(ini); });
    setupSupportDI({ std::make_shared<ConsumerMark>() });
    AppSupport::init();
    LinkServices::registerAll(dir.filePath(QStringLiteral("secrets")));
    r.registerLazySingleton<TerminalsRestClient>(
        [terminals] { return std::make_unique<TerminalsRestClient>(terminals); });

    auto applied
        = di<ToolsEventBus>().subscribe<EventAppContextChanged>([](const EventAppContextChanged &) {
              const auto context = di<ServiceAppContext>().context();
              mark("X " + QByteArray::number(steadyNs()) + ' '
                   + (context ? context->greetingText.value_or(QString()) : QString()).toUtf8());
          });

    di<ServiceDevice>().init();
    di<ServiceTerminals>().init([index, brokerPort, jitterMs] {
        di<ServicePayloads>().setData(
            RootPayload::fromJson(QJsonObject { { QStringLiteral("seconds_left"), 0 },
                                                { QStringLiteral("payload"), pluginPayload() } }));
        ServiceRabbit &rabbit = di<ServiceRabbit>();
        const QString name = QStringLiteral("guest-screen-fleet-%1").arg(index);
        rabbit.setSettingsAdjuster(
            [name](AmqpConnectionSettings &settings) { settings.connectionName = name; });
        AmqpServiceTimings timings;
        timings.reconnectJitterMs = jitterMs;
        rabbit.setManagerTimings(timings);
        RabbitMQConfig config;
        config.user = QStringLiteral("guest");
        config.password = QStringLiteral("guest");
        config.vhost = QStringLiteral("/");
        config.host = QStringLiteral("127.0.0.1");
        config.port = QString::number(brokerPort);
        rabbit.startListen(config, di<ServiceTerminals>().rabbitSession())
            .then([](const bool &) {}, [](std::exception_ptr) {});
    });

    const int rc = app.exec();
    applied->unsubscribe();
    Registry::instance().reset();
    LoggerSetup::resetAdditionalOutputs();
    return rc;
}
