// A day of work in a few seconds: 100 000 order contexts (orders of 1 to 40 lines, a new order
// every 25 contexts, now and then one from another terminal or a stale one) go through the
// message listener into the store, while the clock advances 0.9 s a context (a day in all)
// so that the health monitor closes its 30-minute windows as it would. RSS is printed at the
// start, the middle and the end: after the first orders it must stay flat, since every cache
// on this road is bounded (the log buffer, the health maps, the one current context).
#include "AppSupport.h"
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
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kSoakPos = QStringLiteral("soak-pos-1");
constexpr int kContexts = 100000;
constexpr qint64 kStepMicros = 900'000; // 100 000 steps: 25 hours

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray soakMessage(const QString &local, int index, qint64 createdMicros)
{
    const int order = index / 25;
    const int lines = 1 + (index % 25) * 40 / 25;
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject {
            { QStringLiteral("itemType"), 1 },
            { QStringLiteral("primary"),
              QJsonObject { { QStringLiteral("name"), QStringLiteral("Блюдо %1").arg(i) },
                            { QStringLiteral("quantity"), 1 + i % 3 },
                            { QStringLiteral("price"), 100 + i },
                            { QStringLiteral("cost"), (100 + i) * (1 + i % 3) } } },
            { QStringLiteral("modifiers"), QJsonArray() } });
    // Every 97th from another terminal, every 89th stamped a minute back (stale).
    const QString terminal = index % 97 == 0 ? QStringLiteral("other-pos") : kSoakPos;
    const qint64 created = index % 89 == 0 ? createdMicros - 60'000'000 : createdMicros;
    const QJsonObject context {
        { QStringLiteral("terminalId"), terminal },
        { QStringLiteral("currentIikoScreen"), QStringLiteral("order") },
        { QStringLiteral("orderOpened"), true },
        { QStringLiteral("order"),
          QJsonObject { { QStringLiteral("id"), QStringLiteral("order-%1").arg(order) },
                        { QStringLiteral("number"), QString::number(order) },
                        { QStringLiteral("status"), QStringLiteral("New") },
                        { QStringLiteral("orderItems"), items } } },
    };
    const QJsonObject data {
        { QStringLiteral("id"), QStringLiteral("task") },
        { QStringLiteral("terminal_id"), local },
        { QStringLiteral("component_key"), QStringLiteral("guest-screen-app") },
        { QStringLiteral("relative_expiration"), 60 },
        { QStringLiteral("method"), QStringLiteral("gs_update_context") },
        { QStringLiteral("payload"), context },
        { QStringLiteral("created_at"), IsoDateTime::fromMicros(created).toIso8601() },
    };
    return QJsonDocument(QJsonObject { { QStringLiteral("method"), QStringLiteral("create_task") },
                                       { QStringLiteral("data"), data } })
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GuestScreenBench"));
    app.setApplicationName(QStringLiteral("bench_soak"));

    qint64 now = QDateTime(QDate(2024, 5, 1), QTime(8, 0)).toMSecsSinceEpoch() * 1000;
    UtilsClock::setSource([&now] { return now; });

    QTemporaryDir dir;
    ToolsStorage::setFilePathOverride(dir.filePath(QStringLiteral("storage.json")));
    setupSupportDI({});
    AppSupport::init();
    Registry &r = Registry::instance();
    const QString secrets = dir.filePath(QStringLiteral("secrets"));
    r.registerLazySingleton<SecretStore>(
        [secrets] { return std::make_unique<SecretStore>(nullptr, secrets); });
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_unique<ServiceConnectionHealth>(); });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_unique<ServicePayloads>(); });
    r.registerLazySingleton<ServiceDevice>([] { return std::make_unique<ServiceDevice>(); });
    r.registerLazySingleton<ServiceTerminals>([] { return std::make_unique<ServiceTerminals>(); },
                                              [](ServiceTerminals &s) { s.dispose(); });
    r.registerLazySingleton<ServiceRabbit>([] { return std::make_unique<ServiceRabbit>(); },
                                           [](ServiceRabbit &s) { s.dispose(); });

    bool initialised = false;
    di<ServiceTerminals>().init([&initialised] { initialised = true; });
    for (int i = 0; i < 200 && !initialised; ++i)
        spin(10);
    di<ServicePayloads>().setData(RootPayload::fromJson(QJsonObject {
        { QStringLiteral("seconds_left"), 0 },
        { QStringLiteral("payload"),
          QJsonObject {
              { QStringLiteral("connection"),
                QJsonObject { { QStringLiteral("terminal_id"), kSoakPos },
                              { QStringLiteral("component_name"), QStringLiteral("plugin") } } },
              { QStringLiteral("terminal_info"),
                QJsonObject {
                    { QStringLiteral("terminal"),
                      QJsonObject { { QStringLiteral("id"), QStringLiteral("t") },
                                    { QStringLiteral("name"), QStringLiteral("t") } } },
                    { QStringLiteral("terminal_group"),
                      QJsonObject { { QStringLiteral("id"), QStringLiteral("g") },
                                    { QStringLiteral("name"), QStringLiteral("g") } } },
                    { QStringLiteral("restaurant"),
                      QJsonObject { { QStringLiteral("name"), QStringLiteral("r") },
                                    { QStringLiteral("company_name"), QStringLiteral("c") },
                                    { QStringLiteral("address"), QStringLiteral("a") } } } } } } },
    }));
    ServiceConnectionHealth &health = di<ServiceConnectionHealth>();
    health.init();
    ServiceRabbit &rabbit = di<ServiceRabbit>();
    const QString local = di<ServiceTerminals>().terminalId();

    const qint64 windowMicros = 30LL * 60 * 1000 * 1000;
    qint64 nextWindow = now + windowMicros;
    int windows = 0;
    long rss[3] = { -1, -1, -1 };
    for (int i = 0; i < kContexts; ++i) {
        if (i == 1000)
            rss[0] = rssKb(); // after the first orders: the working set is in place
        if (i == kContexts / 2)
            rss[1] = rssKb();
        rabbit.onMessage(soakMessage(local, i, now));
        now += kStepMicros;
        if (now >= nextWindow) {
            health.logWindowSummary();
            nextWindow += windowMicros;
            ++windows;
        }
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    spin(50);
    rss[2] = rssKb();

    const auto ignored = health.ignoredByReason();
    std::printf("bench_soak: %d contexts, %.1f simulated hours, %d health windows, "
                "ignored %s\n",
                kContexts, double(kContexts) * double(kStepMicros) / 3.6e9, windows,
                qPrintable(ignored.toText()));
    std::printf("bench_soak: RSS start %ld kB | middle %ld kB | end %ld kB | growth %+ld kB\n",
                rss[0], rss[1], rss[2], rss[2] - rss[0]);
    Registry::instance().reset();
    UtilsClock::setSource({});
    return 0;
}
