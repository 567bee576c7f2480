// How fast an order update reaches the screen's store. Publishes order contexts of 20 lines to
// the guest screen's exchange on loopback, the way the plug-in does, and measures inside the
// program:
//   - bursts: N bursts (default 20) of 1000 published as fast as possible; for each, the time
//     from just before the publish call of its last message to the setContext that applies it,
//     and how many of the burst were applied and how many skipped as superseded while the UI
//     thread lagged. Prints p50 and p99 over the bursts beside the target (p99 <= 20 ms).
//   - floor: the same bursts to a bare consumer of the bench's own (no listener), for what the
//     broker and the socket take by themselves.
//   - paced: 200 published 5 ms apart (latency without a backlog), per applied context: the
//     hand-over from the AMQP worker thread having the message to setContext on the UI thread
//     (queued signal, filters, JSON read, store) and publish to apply; p50, p99, messages/s.
//
//   bench_link_latency [--bursts N]
//
// Without a reachable broker (GS_AMQP_HOST/GS_AMQP_PORT, default 127.0.0.1:5672) it says so and
// exits 0.
#include "AmqpTestBroker.h"
#include "AppSupport.h"
#include "EventAppContextChanged.h"
#include "LinkServices.h"
#include "LoggerSetup.h"
#include "RabbitMqApi.h"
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
#include "ToolsEventBus.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const QString kPosTerminal = QStringLiteral("bench-pos-1");

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString brokerHost()
{
    return AmqpTestBroker::host();
}

int brokerPort()
{
    return AmqpTestBroker::port();
}

// Runs the event loop until done() holds or the time is up.
template<class Fn> bool spinUntil(Fn done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QJsonObject product(int i)
{
    const int cents = 15000 + (i * 4513) % 90000;
    QJsonArray modifiers;
    for (int j = 0; j < i % 3; ++j)
        modifiers.append(QJsonObject { { QStringLiteral("name"), QStringLiteral("Соус сырный") },
                                       { QStringLiteral("quantity"), 1 },
                                       { QStringLiteral("price"), 45.5 },
                                       { QStringLiteral("cost"), 45.5 } });
    return QJsonObject { { QStringLiteral("name"), QStringLiteral("Блюдо дня №%1").arg(i) },
                         { QStringLiteral("quantity"), 1 + i % 3 },
                         { QStringLiteral("price"), cents / 100.0 },
                         { QStringLiteral("cost"), cents * (1 + i % 3) / 100.0 },
                         { QStringLiteral("modifiers"), modifiers } };
}

// A create_task message for a context of `lines` lines, with "@PUB@" and "@AT@" left to stamp
// at publish time (the publish instant in the greeting text, created_at).
QByteArray messageTemplate(const QString &localTerminalId, int lines)
{
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject { { QStringLiteral("itemType"), 1 },
                                   { QStringLiteral("primary"), product(i) },
                                   { QStringLiteral("modifiers"), QJsonArray() } });
    const QJsonObject context {
        { QStringLiteral("terminalId"), kPosTerminal },
        { QStringLiteral("greetingText"), QStringLiteral("@PUB@") },
        { QStringLiteral("currentIikoScreen"), QStringLiteral("order") },
        { QStringLiteral("orderOpened"), true },
        { QStringLiteral("order"),
          QJsonObject { { QStringLiteral("id"), QStringLiteral("order-1") },
                        { QStringLiteral("number"), QStringLiteral("42") },
                        { QStringLiteral("status"), QStringLiteral("New") },
                        { QStringLiteral("discountAmount"), 0 },
                        { QStringLiteral("orderItems"), items } } },
    };
    const QJsonObject data {
        { QStringLiteral("id"), QStringLiteral("task") },
        { QStringLiteral("terminal_id"), localTerminalId },
        { QStringLiteral("component_key"), QStringLiteral("guest-screen-app") },
        { QStringLiteral("relative_expiration"), 60 },
        { QStringLiteral("method"), QStringLiteral("gs_update_context") },
        { QStringLiteral("payload"), context },
        { QStringLiteral("created_at"), QStringLiteral("@AT@") },
    };
    return QJsonDocument(QJsonObject { { QStringLiteral("method"), QStringLiteral("create_task") },
                                       { QStringLiteral("data"), data } })
        .toJson(QJsonDocument::Compact);
}

// The plug-in's side: its own connection on a thread of its own.
class Publisher
{
public:
    bool open()
    {
        m_conn = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(m_conn);
        timeval timeout { 5, 0 };
        if (amqp_socket_open_noblock(socket, brokerHost().toUtf8().constData(), brokerPort(),
                                     &timeout)
            != AMQP_STATUS_OK)
            return false;
        const amqp_rpc_reply_t login = amqp_login(m_conn, "/", 0, AMQP_DEFAULT_FRAME_SIZE, 0,
                                                  AMQP_SASL_METHOD_PLAIN, "guest", "guest");
        if (login.reply_type != AMQP_RESPONSE_NORMAL)
            return false;
        amqp_channel_open(m_conn, 1);
        return amqp_get_rpc_reply(m_conn).reply_type == AMQP_RESPONSE_NORMAL;
    }
    ~Publisher()
    {
        if (m_conn) {
            amqp_channel_close(m_conn, 1, AMQP_REPLY_SUCCESS);
            amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
            amqp_destroy_connection(m_conn);
        }
    }
    bool publish(const QByteArray &exchange, const QByteArray &body)
    {
        amqp_bytes_t bytes { size_t(body.size()), const_cast<char *>(body.constData()) };
        return amqp_basic_publish(m_conn, 1, amqp_cstring_bytes(exchange.constData()),
                                  amqp_cstring_bytes(exchange.constData()), 0, 0, nullptr, bytes)
            == AMQP_STATUS_OK;
    }

private:
    amqp_connection_state_t m_conn = nullptr;
};

// The floor: a bare consumer on a connection like the screen's (frame size 4096, no
// acknowledgements) on an exchange of its own, which only notes when the burst's last message
// arrives. What the broker and the socket take, without the listener's work.
class BareConsumer
{
public:
    bool open(const QByteArray &exchange)
    {
        m_conn = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(m_conn);
        timeval timeout { 5, 0 };
        if (amqp_socket_open_noblock(socket, brokerHost().toUtf8().constData(), brokerPort(),
                                     &timeout)
            != AMQP_STATUS_OK)
            return false;
        if (amqp_login(m_conn, "/", 0, 4096, 0, AMQP_SASL_METHOD_PLAIN, "guest", "guest").reply_type
            != AMQP_RESPONSE_NORMAL)
            return false;
        amqp_channel_open(m_conn, 1);
        if (amqp_get_rpc_reply(m_conn).reply_type != AMQP_RESPONSE_NORMAL)
            return false;
        const amqp_bytes_t name = amqp_cstring_bytes(exchange.constData());
        amqp_exchange_declare(m_conn, 1, name, amqp_cstring_bytes("direct"), 0, 0, 1, 0,
                              amqp_empty_table);
        amqp_queue_declare_ok_t *queue
            = amqp_queue_declare(m_conn, 1, amqp_empty_bytes, 0, 0, 1, 0, amqp_empty_table);
        if (!queue)
            return false;
        const amqp_bytes_t queueName = amqp_bytes_malloc_dup(queue->queue);
        amqp_queue_bind(m_conn, 1, queueName, name, name, amqp_empty_table);
        amqp_basic_consume(m_conn, 1, queueName, amqp_empty_bytes, 0, 1, 1, amqp_empty_table);
        amqp_bytes_free(queueName);
        return amqp_get_rpc_reply(m_conn).reply_type == AMQP_RESPONSE_NORMAL;
    }
    ~BareConsumer()
    {
        if (m_conn) {
            amqp_channel_close(m_conn, 1, AMQP_REPLY_SUCCESS);
            amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
            amqp_destroy_connection(m_conn);
        }
    }
    // Reads until a body starting its greeting with `lastStamp` comes (its steady time), or
    // the time is up (0).
    qint64 readUntil(const QByteArray &lastStamp, int timeoutMs)
    {
        const qint64 deadline = steadyNs() + qint64(timeoutMs) * 1'000'000;
        while (steadyNs() < deadline) {
            amqp_maybe_release_buffers(m_conn);
            amqp_envelope_t envelope {};
            timeval slice { 0, 50'000 };
            const amqp_rpc_reply_t reply = amqp_consume_message(m_conn, &envelope, &slice, 0);
            if (reply.reply_type != AMQP_RESPONSE_NORMAL)
                continue;
            const QByteArrayView body(static_cast<const char *>(envelope.message.body.bytes),
                                      qsizetype(envelope.message.body.len));
            const bool last = body.contains(lastStamp);
            amqp_destroy_envelope(&envelope);
            if (last)
                return steadyNs();
        }
        return 0;
    }

private:
    amqp_connection_state_t m_conn = nullptr;
};

struct Samples
{
    std::vector<qint64> handOverNs;
    std::vector<qint64> publishToApplyNs;
    qint64 firstPublishNs = 0;
    qint64 lastPublishNs = 0;
    qint64 lastApplyNs = 0;
    // When the burst's last message was applied (0: it never was).
    qint64 lastMessageApplyNs = 0;
    // When the worker thread had the burst's last message.
    qint64 lastMessageReceivedNs = 0;
    // What the listener saw of this run: every message it was handed or told of as skipped,
    // the contexts applied, and those skipped as superseded.
    int received = 0;
    int applied = 0;
    int superseded = 0;
};

qint64 percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

void report(const char *name, int published, const Samples &s)
{
    const size_t applied = s.handOverNs.size();
    const double seconds = double(s.lastApplyNs - s.firstPublishNs) / 1e9;
    std::printf("%-6s %4d published, %4zu applied | worker->setContext p50 %7.1f us  p99 %7.1f us"
                " | publish->apply p50 %7.1f us  p99 %8.1f us | %7.0f msg/s\n",
                name, published, applied, percentile(s.handOverNs, 0.5) / 1e3,
                percentile(s.handOverNs, 0.99) / 1e3, percentile(s.publishToApplyNs, 0.5) / 1e3,
                percentile(s.publishToApplyNs, 0.99) / 1e3,
                seconds > 0 ? double(applied) / seconds : 0.0);
}

int supersededCount()
{
    return di<ServiceConnectionHealth>().ignoredByReason().value(ServiceRabbit::kReasonSuperseded);
}

// Publishes `count` messages (pausing `pauseUs` between them) and collects every applied one,
// until the last one is applied (or the time is up: it was lost).
bool run(const QByteArray &exchange, const QByteArray &tmpl, int count, int pauseUs, Samples &s)
{
    s = Samples();
    s.handOverNs.reserve(size_t(count));
    s.publishToApplyNs.reserve(size_t(count));
    const int receivedBefore = di<ServiceConnectionHealth>().rabbitMessages();
    const int supersededBefore = supersededCount();
    auto subscriber = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
        [&s, count](const EventAppContextChanged &) {
            const qint64 now = steadyNs();
            const qint64 received = di<ServiceRabbit>().currentMessageReceivedSteadyNs();
            const auto context = di<ServiceAppContext>().context();
            if (!context || !context->greetingText || received == 0)
                return;
            // "<sequence number> <publish time>"
            const QStringList stamp = context->greetingText->split(QLatin1Char(' '));
            if (stamp.size() != 2)
                return;
            ++s.applied;
            s.handOverNs.push_back(now - received);
            s.publishToApplyNs.push_back(now - stamp.at(1).toLongLong());
            s.lastApplyNs = now;
            if (stamp.at(0).toInt() == count - 1) {
                s.lastMessageApplyNs = now;
                s.lastMessageReceivedNs = received;
            }
        });

    std::atomic<bool> publishedAll { false };
    std::atomic<bool> failed { false };
    std::atomic<qint64> firstPublish { 0 };
    std::atomic<qint64> lastPublish { 0 };
    std::thread publisherThread([&] {
        Publisher publisher;
        if (!publisher.open()) {
            failed = true;
            publishedAll = true;
            return;
        }
        for (int i = 0; i < count; ++i) {
            QByteArray body = tmpl;
            const QByteArray createdAt
                = IsoDateTime::fromMicros(UtilsClock::nowMicros()).toIso8601().toUtf8();
            const qint64 now = steadyNs();
            if (i == 0)
                firstPublish = now;
            if (i == count - 1)
                lastPublish = now;
            body.replace("@PUB@", QByteArray::number(i) + ' ' + QByteArray::number(now));
            body.replace("@AT@", createdAt);
            if (!publisher.publish(exchange, body)) {
                failed = true;
                break;
            }
            if (pauseUs > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        }
        publishedAll = true;
    });
    spinUntil([&] { return publishedAll.load() && (failed || s.lastMessageApplyNs != 0); }, 60000);
    publisherThread.join();
    subscriber->unsubscribe();
    s.firstPublishNs = firstPublish;
    s.lastPublishNs = lastPublish;
    s.received = di<ServiceConnectionHealth>().rabbitMessages() - receivedBefore;
    s.superseded = supersededCount() - supersededBefore;
    return !failed;
}

// Bursts of `count` published as fast as the plug-in's connection goes: the time from the
// publication of each burst's last message to its apply, and what happened to the others.
bool runBursts(const QByteArray &exchange, const QByteArray &tmpl, int count, int bursts)
{
    std::vector<qint64> lastNs;
    std::vector<qint64> publishNs;
    std::vector<qint64> applied;
    std::vector<qint64> superseded;
    int lost = 0;
    int unseen = 0;
    bool ok = true;
    for (int b = 0; b < bursts; ++b) {
        Samples s;
        ok = run(exchange, tmpl, count, 0, s) && ok;
        if (s.lastMessageApplyNs == 0)
            ++lost;
        else
            lastNs.push_back(s.lastMessageApplyNs - s.lastPublishNs);
        publishNs.push_back(s.lastPublishNs - s.firstPublishNs);
        applied.push_back(s.applied);
        superseded.push_back(s.superseded);
        // Every message reaches the listener's count, applied, skipped or filtered.
        unseen += count - s.received;
        std::fprintf(
            stderr,
            "  burst %2d: last published %6.1f ms after the first, applied %6.2f ms "
            "after its publication (the worker thread had it after %6.2f ms); %d received, "
            "%d applied, %d superseded\n",
            b + 1, double(s.lastPublishNs - s.firstPublishNs) / 1e6,
            s.lastMessageApplyNs ? double(s.lastMessageApplyNs - s.lastPublishNs) / 1e6 : -1.0,
            s.lastMessageApplyNs ? double(s.lastMessageReceivedNs - s.lastPublishNs) / 1e6 : -1.0,
            s.received, s.applied, s.superseded);
        // Let the link settle: nothing of this burst may be left in flight.
        spinUntil([] { return false; }, 100);
    }
    const double p50 = double(percentile(lastNs, 0.5)) / 1e6;
    const double p99 = double(percentile(lastNs, 0.99)) / 1e6;
    std::printf("burst  %d bursts of %d: last context publish->apply p50 %6.2f ms  p99 %6.2f ms"
                "   target p99 <= 20 ms   %s\n",
                bursts, count, p50, p99, lost == 0 && p99 <= 20.0 ? "met" : "NOT MET");
    std::printf("       per burst (median): publishing took %.1f ms; %lld applied, %lld skipped as "
                "superseded; last context lost in %d bursts; messages the listener did not "
                "count: %d\n",
                double(percentile(publishNs, 0.5)) / 1e6,
                static_cast<long long>(percentile(applied, 0.5)),
                static_cast<long long>(percentile(superseded, 0.5)), lost, unseen);
    return ok && lost == 0 && unseen == 0;
}

// The same bursts to the bare consumer: the last message's publish to its arrival.
void runFloor(const QByteArray &tmpl, int count, int bursts)
{
    const QByteArray exchange
        = "bench-floor-" + QByteArray::number(QCoreApplication::applicationPid());
    BareConsumer consumer;
    if (!consumer.open(exchange)) {
        std::printf("floor  could not consume, skipped\n");
        return;
    }
    std::vector<qint64> lastNs;
    for (int b = 0; b < bursts; ++b) {
        std::atomic<qint64> lastPublish { 0 };
        std::thread publisherThread([&] {
            Publisher publisher;
            if (!publisher.open())
                return;
            for (int i = 0; i < count; ++i) {
                QByteArray body = tmpl;
                const QByteArray createdAt
                    = IsoDateTime::fromMicros(UtilsClock::nowMicros()).toIso8601().toUtf8();
                const qint64 now = steadyNs();
                if (i == count - 1)
                    lastPublish = now;
                body.replace("@PUB@", QByteArray::number(i) + ' ' + QByteArray::number(now));
                body.replace("@AT@", createdAt);
                if (!publisher.publish(exchange, body))
                    return;
            }
        });
        const qint64 arrived = consumer.readUntil(
            "\"greetingText\":\"" + QByteArray::number(count - 1) + ' ', 60000);
        publisherThread.join();
        if (arrived && lastPublish)
            lastNs.push_back(arrived - lastPublish);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf(
        "floor  %d bursts of %d to a bare consumer (frame size 4096): last message publish->"
        "arrival p50 %6.2f ms  p99 %6.2f ms\n",
        bursts, count, double(percentile(lastNs, 0.5)) / 1e6,
        double(percentile(lastNs, 0.99)) / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GuestScreenBench"));
    app.setApplicationName(QStringLiteral("bench_link_latency"));
    int bursts = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--bursts") && i + 1 < args.size()) {
            bursts = std::max(1, args.at(++i).toInt());
        } else {
            std::fprintf(stderr, "usage: bench_link_latency [--bursts N]\n");
            return 2;
        }
    }

    if (!AmqpTestBroker::unreachable().isEmpty()) {
        std::printf("bench_link_latency: no broker at %s:%d, skipped\n", qPrintable(brokerHost()),
                    brokerPort());
        return 0;
    }

    QTemporaryDir dir;
    ToolsStorage::setFilePathOverride(dir.filePath(QStringLiteral("storage.json")));
    setupSupportDI({});
    AppSupport::init();
    LinkServices::registerAll(dir.filePath(QStringLiteral("secrets")));

    bool initialised = false;
    di<ServiceTerminals>().init([&initialised] { initialised = true; });
    spinUntil([&] { return initialised; }, 10000);
    di<ServicePayloads>().setData(
        LinkServices::pluginPayload(kPosTerminal, QStringLiteral("plugin")));

    const RabbitMQConfig config = AmqpTestBroker::rabbitConfig();
    bool started = false;
    bool startFailed = false;
    di<ServiceRabbit>()
        .startListen(config, di<ServiceTerminals>().rabbitSession())
        .then([&](const bool &) { started = true; },
              [&](std::exception_ptr) { startFailed = true; });
    if (!spinUntil([&] { return started || startFailed; }, 30000) || startFailed) {
        std::printf("bench_link_latency: could not listen on %s:%d, skipped\n",
                    qPrintable(brokerHost()), brokerPort());
        Registry::instance().reset();
        return 0;
    }

    const QString localId = di<ServiceTerminals>().terminalId();
    const QByteArray exchange = (localId + QStringLiteral("-guest-screen-app")).toUtf8();
    const QByteArray tmpl = messageTemplate(localId, 20);
    std::printf("bench_link_latency: broker %s:%d, contexts of 20 lines (%lld bytes)\n",
                qPrintable(brokerHost()), brokerPort(), static_cast<long long>(tmpl.size()));

    // Warm-up: first deliveries pay for lazy set-up.
    Samples samples;
    run(exchange, tmpl, 50, 0, samples);

    bool ok = runBursts(exchange, tmpl, 1000, bursts);
    runFloor(tmpl, 1000, bursts);
    ok = run(exchange, tmpl, 200, 5000, samples) && ok;
    report("paced", 200, samples);

    Registry::instance().reset();
    LoggerSetup::resetAdditionalOutputs();
    return ok ? 0 : 1;
}
