// Fleet simulation: N guest screens (bench_fleet_screen, one process each: the real terminal
// session and listener, without windows) on a RabbitMQ node of this program's own and the
// terminals stub. Once every screen consumes, the node is stopped and started again; the
// bench reports how long until every screen consumes again and has its context back (the
// resync subscribe answered and applied), the peak of connection attempts and of subscribe
// requests per second, and what the broker used. Everything stays on loopback; the shared
// broker on 5672 is never touched. It stops by itself within --limit-s seconds (default 115).
//
//   bench_fleet [--screens N] [--outage-s S] [--jitter-ms J] [--limit-s S]
#include "FakeHttpServer.h"
#include "FakeTerminalsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Put into the stub's answer as the greeting and looked for in what the screens print, which is
// how a resynced context is told from other output.
const QString kResyncText = QStringLiteral("fleet resync");

// Monotonic, so a change of the wall clock cannot bend an interval. The stamps the screens print
// are compared directly with these values, so both sides must count from the same origin.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Port 0 lets the system choose. The listener closes on return, which leaves the number for the
// node to bind.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The line reads like "VmRSS:   51200 kB"; cutting the label and taking the first word gives
// 51200. A process that is gone, or pid 0, gives 0, which the peak and the sums simply absorb.
qint64 rssKb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The installed directory wins over PATH. The result is empty when neither has the tool, and
// main() skips the run on that.
QString rabbitTool(const QString &name)
{
    const QString direct = QStringLiteral("/usr/lib/rabbitmq/bin/") + name;
    return QFile::exists(direct) ? direct : QStandardPaths::findExecutable(name);
}

// The node of this run: its own name, ports, data, logs and cookie, on 127.0.0.1 only.
class OwnBroker
{
public:
    // Only prepares the files and the environment; nothing runs until start(). The process id in
    // the node name keeps simultaneous runs apart.
    explicit OwnBroker(const QString &dir)
        : m_dir(dir)
        , m_port(freePort())
        , m_node(QStringLiteral("gsfleet%1@localhost").arg(QCoreApplication::applicationPid()))
    {
        // freePort() has already let go of the first port, so it may hand out the same number
        // again; the clients' port and the one between nodes must differ.
        quint16 dist = freePort();
        while (dist == m_port)
            dist = freePort();
        // An empty Erlang list: the node runs with no plug-ins, and so without any listeners they
        // would open.
        QFile plugins(m_dir + QStringLiteral("/enabled_plugins"));
        plugins.open(QIODevice::WriteOnly);
        plugins.write("[].\n");
        plugins.close();
        m_env = QProcessEnvironment::systemEnvironment();
        // Erlang keeps its cookie in the home directory. Pointing it at the run's directory gives
        // the server and rabbitmqctl a common cookie without touching the user's own.
        m_env.insert(QStringLiteral("HOME"), m_dir);
        m_env.insert(QStringLiteral("RABBITMQ_NODENAME"), m_node);
        m_env.insert(QStringLiteral("RABBITMQ_NODE_IP_ADDRESS"), QStringLiteral("127.0.0.1"));
        m_env.insert(QStringLiteral("RABBITMQ_NODE_PORT"), QString::number(m_port));
        m_env.insert(QStringLiteral("RABBITMQ_DIST_PORT"), QString::number(dist));
        m_env.insert(QStringLiteral("RABBITMQ_MNESIA_BASE"), m_dir + QStringLiteral("/mnesia"));
        m_env.insert(QStringLiteral("RABBITMQ_LOG_BASE"), m_dir + QStringLiteral("/log"));
        m_env.insert(QStringLiteral("RABBITMQ_PID_FILE"), pidFile());
        m_env.insert(QStringLiteral("RABBITMQ_ENABLED_PLUGINS_FILE"), plugins.fileName());
        // The node address above covers only the client listener; this binds the port between
        // nodes to loopback as well.
        m_env.insert(QStringLiteral("RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS"),
                     QStringLiteral("-kernel inet_dist_use_interface {127,0,0,1}"));
    }

    quint16 port() const { return m_port; }
    QString pidFile() const { return m_dir + QStringLiteral("/rabbit.pid"); }
    // Read afresh on each call, because a restarted node has another pid. 0 means there is no
    // readable file yet.
    qint64 pid() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    // Starts the node and calls done(ok) once it accepts clients.
    void start(std::function<void(bool)> done)
    {
        // With -detached the launcher returns before the node is ready, so its exit code is
        // ignored and the `wait` on the pid file decides.
        run(rabbitTool(QStringLiteral("rabbitmq-server")), { QStringLiteral("-detached") },
            [this, done](int) {
                ctl({ QStringLiteral("wait"), pidFile(), QStringLiteral("--timeout"),
                      QStringLiteral("60") },
                    [done](int rc, const QByteArray &) { done(rc == 0); });
            });
    }
    void stop(std::function<void()> done)
    {
        // Given the pid file, rabbitmqctl returns only after the node's process has ended, so
        // done() marks the moment it is gone. The exit code is not passed on.
        ctl({ QStringLiteral("stop"), pidFile() }, [done](int, const QByteArray &) { done(); });
    }
    // Runs one rabbitmqctl command without blocking and hands its exit code and output to done().
    // The process object has no parent and deletes itself when finished.
    void ctl(const QStringList &args, std::function<void(int, const QByteArray &)> done)
    {
        QStringList all { QStringLiteral("-n"), m_node };
        all += args;
        auto *process = new QProcess;
        process->setProcessEnvironment(m_env);
        process->setWorkingDirectory(m_dir);
        QObject::connect(process, &QProcess::finished, process, [process, done](int rc) {
            done(rc, process->readAllStandardOutput());
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, args](QProcess::ProcessError error) {
                             std::fprintf(stderr, "bench_fleet: rabbitmqctl %s: error %d\n",
                                          qPrintable(args.value(0)), int(error));
                             // A program that never started sends no finished signal, so the
                             // object is deleted here. done() is not called in that case, and a
                             // run waiting for it ends by the limit timer in main().
                             if (error == QProcess::FailedToStart)
                                 process->deleteLater();
                         });
        // A CLI call that hangs must not hold the run past its limit.
        QTimer::singleShot(60000, process, [process] { process->kill(); });
        process->start(rabbitTool(QStringLiteral("rabbitmqctl")), all);
    }
    // Synchronous last resort at exit.
    void stopNow()
    {
        // The event loop has ended by the time this is called, so it waits in place, up to 30 s,
        // instead of relying on signals as ctl() does.
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(rabbitTool(QStringLiteral("rabbitmqctl")),
                      { QStringLiteral("-n"), m_node, QStringLiteral("stop"), pidFile() });
        process.waitForFinished(30000);
    }

private:
    void run(const QString &program, const QStringList &args, std::function<void(int)> done)
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(m_env);
        process->setWorkingDirectory(m_dir);
        // The files are opened anew for each start, so after the restart they hold the output of
        // the second node only.
        process->setStandardOutputFile(m_dir + QStringLiteral("/server.out"));
        process->setStandardErrorFile(m_dir + QStringLiteral("/server.err"));
        QObject::connect(process, &QProcess::finished, process, [process, done](int rc) {
            done(rc);
            process->deleteLater();
        });
        process->start(program, args);
    }

    QString m_dir;
    quint16 m_port;
    QString m_node;
    // Shared by the server and every rabbitmqctl call; they find each other only with the same
    // node name, home and ports.
    QProcessEnvironment m_env;
};

struct Screen
{
    // A child of the application object, started in spawn().
    QProcess *process = nullptr;
    // The tail of the output after the last newline, kept until the rest of the line arrives.
    QByteArray pending;
    // Grows with each "C" line and never goes down, so it tells that the screen has consumed at
    // some time, not that it does now.
    int consumers = 0;
    // This and the next are steady-clock stamps of the first such event after the stop; 0 means it
    // has not happened.
    qint64 consumingAgainNs = 0;
    qint64 resyncedNs = 0;
};

// Counts per second from a reference instant.
struct PerSecond
{
    // Seconds without an event have no entry, so the timeline leaves them out.
    std::map<qint64, int> buckets;
    // In order of arrival, which need not be order of time, as the lines come from many processes.
    std::vector<qint64> times;
    int total = 0;
    void add(qint64 ns, qint64 fromNs)
    {
        // An event 2.7 s after the reference counts in second 2. Division rounds towards zero, so
        // one stamped just before the reference counts in second 0.
        ++buckets[(ns - fromNs) / 1000000000];
        times.push_back(ns);
        ++total;
    }
    // The most that fell within any window of this length (how much in step they come).
    int peakWithin(qint64 windowNs) const
    {
        // Slides a half-open window over the sorted times. With 0, 40, 90, 100 and 130 ms and a
        // window of 100 ms, the event at 100 pushes out the one at 0, and the one at 130 still
        // fits with 40, so the result is 4. The window must be longer than zero, or `from` would
        // run past `to`.
        std::vector<qint64> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        size_t best = 0;
        size_t from = 0;
        for (size_t to = 0; to < sorted.size(); ++to) {
            while (sorted[to] - sorted[from] >= windowNs)
                ++from;
            best = std::max(best, to - from + 1);
        }
        return int(best);
    }
    int peak() const
    {
        // These seconds are fixed to the reference, so a burst across a boundary is split between
        // two of them; peakWithin() has no such boundaries.
        int best = 0;
        for (const auto &[second, count] : buckets)
            best = std::max(best, count);
        return best;
    }
    QString timeline() const
    {
        QStringList parts;
        for (const auto &[second, count] : buckets)
            parts << QStringLiteral("%1s:%2").arg(second).arg(count);
        return parts.join(QLatin1Char(' '));
    }
};

// Nearest rank, so the result is a measured value and never an average of two. For five values p =
// 0.5 gives rank 3, and p = 1.0 gives the largest. The input is in nanoseconds; an empty list
// gives -1, which the report prints as it is.
double percentileMs(std::vector<qint64> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(values.size()))));
    return double(values[std::min(rank, values.size()) - 1]) / 1e6;
}

} // namespace

// The run is a chain of callbacks: start the node, spawn the screens, wait until all consume, stop
// the node, start it again, and finish when all are back. They capture the locals here by
// reference, which holds because app.exec() keeps this frame alive until the report.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int screens = 200;
    int outageS = 3;
    int jitterMs = 0;
    int limitS = 115;
    const QStringList args = app.arguments();
    // Options come in pairs: an unknown key is skipped with its value, and a last key without one
    // is ignored. A value that is not a number reads as 0 and is then raised to the option's
    // minimum.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args.at(i);
        const int value = args.at(i + 1).toInt();
        if (key == QLatin1String("--screens"))
            screens = std::max(1, value);
        else if (key == QLatin1String("--outage-s"))
            outageS = std::max(0, value);
        else if (key == QLatin1String("--jitter-ms"))
            jitterMs = std::max(0, value);
        else if (key == QLatin1String("--limit-s"))
            limitS = std::clamp(value, 10, 115);
    }
    const QString screenProgram
        = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_fleet_screen");
    // A machine without the broker or the screen program counts as skipped, so the exit code is 0.
    if (rabbitTool(QStringLiteral("rabbitmq-server")).isEmpty() || !QFile::exists(screenProgram)) {
        std::printf("bench_fleet: rabbitmq-server or bench_fleet_screen missing, skipped\n");
        return 0;
    }

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_fleet.XXXXXX"));
    OwnBroker broker(dir.path());
    FakeHttpServer http;
    http.start();
    FakeTerminalsService terminals(http);
    // The answer the stub has for the subscribe tasks; its greeting is the marker onLine()
    // searches for.
    terminals.setTaskResult(
        QJsonObject { { QStringLiteral("terminalId"), QStringLiteral("fleet-pos") },
                      { QStringLiteral("greetingText"), kResyncText },
                      { QStringLiteral("currentIikoScreen"), QStringLiteral("order") },
                      { QStringLiteral("orderOpened"), true },
                      { QStringLiteral("order"),
                        QJsonObject { { QStringLiteral("id"), QStringLiteral("order-1") },
                                      { QStringLiteral("number"), QStringLiteral("7") },
                                      { QStringLiteral("orderItems"), QJsonArray() } } } });

    const qint64 startNs = steadyNs();
    // These three also serve as phase flags: 0 means the event has not come yet, and the handlers
    // below decide by that what to count.
    qint64 stopNs = 0; // when the stop was asked for
    qint64 downNs = 0; // when the node was gone
    qint64 upNs = 0; // when it accepted clients again
    PerSecond attempts;
    PerSecond subscribes;
    // Sized once and never grown, since the output handlers keep references to its elements.
    std::vector<Screen> fleet(static_cast<size_t>(screens));
    qint64 brokerPeakKb = 0;
    qint64 brokerSteadyKb = 0;
    QByteArray brokerMemory;
    qint64 screensKb = 0;
    QString outcome = QStringLiteral("time limit reached");
    bool finished = false;

    QObject::connect(&http, &FakeHttpServer::requestReceived, &app,
                     [&](const FakeRequest &request) {
                         // Subscribes from the first start are left out. They are stamped here on
                         // arrival, while connection attempts carry the screens' own stamps.
                         if (stopNs != 0 && request.path.endsWith(QLatin1String("/tasks")))
                             subscribes.add(steadyNs(), stopNs);
                     });

    const auto allConsuming = [&] {
        return std::all_of(fleet.begin(), fleet.end(),
                           [](const Screen &s) { return s.consumers >= 1; });
    };
    // A screen is back only when it both consumes again and has shown the marker context.
    const auto allBack = [&] {
        return std::all_of(fleet.begin(), fleet.end(), [](const Screen &s) {
            return s.consumingAgainNs != 0 && s.resyncedNs != 0;
        });
    };

    const auto finish = [&](const QString &why) {
        // The last screen, the limit timer and a failed start can all lead here; the first reason
        // stands.
        if (finished)
            return;
        finished = true;
        outcome = why;
        // Summed while the screens still run; one that has already exited adds nothing.
        for (const Screen &s : fleet) {
            if (s.process && s.process->state() != QProcess::NotRunning)
                screensKb += rssKb(s.process->processId());
        }
        broker.ctl(
            { QStringLiteral("status"), QStringLiteral("--formatter"), QStringLiteral("json") },
            [&](int, const QByteArray &out) {
                brokerMemory = out;
                app.quit();
            });
        // Ends the loop even when the status call gives no answer; the broker's memory then prints
        // as an empty object.
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    };

    // A line is a letter, a steady-clock stamp and perhaps more text. "A" counts a connection
    // attempt, "C" a consumer, and "X" matters only when its text holds the marker.
    const auto onLine = [&](Screen &s, const QByteArray &line) {
        const QList<QByteArray> parts = line.split(' ');
        const qint64 ns = parts.value(1).toLongLong();
        if (line.startsWith("A ")) {
            if (stopNs != 0)
                attempts.add(ns, stopNs);
        } else if (line.startsWith("C ")) {
            ++s.consumers;
            // The stamp is compared as well as the phase, because a line written before the stop
            // may be read after it.
            if (stopNs != 0 && ns > stopNs && s.consumingAgainNs == 0)
                s.consumingAgainNs = ns;
        } else if (line.startsWith("X ")) {
            if (stopNs != 0 && ns > stopNs && line.mid(2).contains(kResyncText.toUtf8())
                && s.resyncedNs == 0)
                s.resyncedNs = ns;
        }
        // A screen can be back before the wait command reports the node up. Finishing is held
        // until upNs is set, and the restart callback then checks once more.
        if (upNs != 0 && allBack())
            finish(QStringLiteral("every screen back"));
    };

    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        if (const qint64 pid = broker.pid())
            brokerPeakKb = std::max(brokerPeakKb, rssKb(pid));
    });

    const auto stopAndStart = [&] {
        // Taken before the stop is asked, while the pid file still names the node that served
        // every screen.
        brokerSteadyKb = rssKb(broker.pid());
        std::printf("bench_fleet: %d screens consuming after %.1f s; broker RSS %lld kB; "
                    "stopping the broker\n",
                    screens, double(steadyNs() - startNs) / 1e9,
                    static_cast<long long>(brokerSteadyKb));
        std::fflush(stdout);
        // Set before the command goes out, so that reconnects during the shutdown are counted too.
        stopNs = steadyNs();
        broker.stop([&] {
            downNs = steadyNs();
            std::printf("bench_fleet: broker stopped %.1f s after the stop was asked\n",
                        double(downNs - stopNs) / 1e9);
            std::fflush(stdout);
            // The outage runs from the node's end, not from the request. With 4 s to stop, 3 s of
            // outage and 6 s to start, the report says 13 s down.
            QTimer::singleShot(outageS * 1000, &app, [&] {
                broker.start([&](bool ok) {
                    if (!ok) {
                        finish(QStringLiteral("the broker did not start again"));
                        return;
                    }
                    upNs = steadyNs();
                    // When the last screen came back before upNs was set, no further line may
                    // arrive to trigger the check in onLine().
                    if (allBack())
                        finish(QStringLiteral("every screen back"));
                });
            });
        });
    };

    const auto spawn = [&] {
        const QString url = terminals.baseUrl().toString();
        for (int i = 0; i < screens; ++i) {
            Screen &s = fleet[size_t(i)];
            s.process = new QProcess(&app);
            // Errors go to a file for each screen, so the pipe carries only standard output for
            // onLine().
            s.process->setStandardErrorFile(dir.filePath(QStringLiteral("screen-%1.err").arg(i)));
            QProcess *process = s.process;
            QObject::connect(process, &QProcess::readyReadStandardOutput, &app,
                             [&s, process, &onLine] {
                                 // A read may end in the middle of a line: "C 12\nA 3" yields one
                                 // line and leaves "A 3" for the next read.
                                 s.pending += process->readAllStandardOutput();
                                 qsizetype end;
                                 while ((end = s.pending.indexOf('\n')) >= 0) {
                                     const QByteArray line = s.pending.left(end);
                                     s.pending.remove(0, end + 1);
                                     onLine(s, line);
                                 }
                             });
            // The screens get a limit 10 s above the bench's own, so theirs does not come first.
            process->start(screenProgram,
                           { QStringLiteral("--index"), QString::number(i),
                             QStringLiteral("--terminals"), url, QStringLiteral("--broker-port"),
                             QString::number(broker.port()), QStringLiteral("--jitter-ms"),
                             QString::number(jitterMs), QStringLiteral("--limit-s"),
                             QString::number(limitS + 10) });
        }
        // Every screen up, then a few seconds of calm before the stop.
        auto *waiter = new QTimer(&app);
        waiter->setInterval(100);
        // `waiter` is captured by value because it is local to spawn(), which has returned by
        // then. Stopping it before the delay keeps the restart from being scheduled twice.
        QObject::connect(waiter, &QTimer::timeout, &app, [&, waiter] {
            if (!allConsuming())
                return;
            waiter->stop();
            QTimer::singleShot(3000, &app, stopAndStart);
        });
        waiter->start();
    };

    std::printf("bench_fleet: %d screens, own broker 127.0.0.1:%d, outage %d s, reconnect "
                "jitter %d ms, limit %d s\n",
                screens, broker.port(), outageS, jitterMs, limitS);
    std::fflush(stdout);
    broker.start([&](bool ok) {
        if (!ok) {
            finish(QStringLiteral("the broker did not start"));
            return;
        }
        // Started only now, as there is no node to measure earlier. It keeps running through the
        // restart and follows the new pid.
        sampler.start();
        std::printf("bench_fleet: broker up after %.1f s\n", double(steadyNs() - startNs) / 1e9);
        std::fflush(stdout);
        spawn();
    });
    // Counted from the launch of the first node, so its start-up uses part of the limit. When the
    // run has already finished, the call does nothing.
    QTimer::singleShot(std::chrono::seconds(limitS), &app,
                       [&] { finish(QStringLiteral("time limit reached")); });
    app.exec();

    // Report.
    std::vector<qint64> consumeAgain;
    std::vector<qint64> resynced;
    int notBack = 0;
    for (const Screen &s : fleet) {
        // Measured from the moment `wait` reported the node up, so a screen that was quicker gets
        // a negative time: consuming at 19.8 s with the node up at 20.0 s gives -200 ms.
        if (s.consumingAgainNs && upNs)
            consumeAgain.push_back(s.consumingAgainNs - upNs);
        if (s.resyncedNs && upNs)
            resynced.push_back(s.resyncedNs - upNs);
        // Missing either stamp is enough to count, so this can exceed what one of the two lists
        // lacks.
        if (!s.consumingAgainNs || !s.resyncedNs)
            ++notBack;
    }
    // -1 stands for a run in which the node did not come up again.
    const double outageMs = upNs && stopNs ? double(upNs - stopNs) / 1e6 : -1;
    std::printf("bench_fleet: %s; broker down %.1f s (stop asked to accepting again)\n",
                qPrintable(outcome), outageMs / 1000);
    std::printf("  consuming again after the broker was back: p50 %.0f ms, max %.0f ms; "
                "context resynced: p50 %.0f ms, max %.0f ms; screens not back: %d of %d\n",
                percentileMs(consumeAgain, 0.5), percentileMs(consumeAgain, 1.0),
                percentileMs(resynced, 0.5), percentileMs(resynced, 1.0), notBack, screens);
    std::printf("  connection attempts from the stop: %d, peak %d/s, %d within 100 ms  [%s]\n",
                attempts.total, attempts.peak(), attempts.peakWithin(100'000'000),
                qPrintable(attempts.timeline()));
    std::printf("  subscribe requests from the stop: %d, peak %d/s, %d within 100 ms  [%s]\n",
                subscribes.total, subscribes.peak(), subscribes.peakWithin(100'000'000),
                qPrintable(subscribes.timeline()));
    // Output that is empty or not JSON turns into empty objects on the way down, so the report
    // prints {} instead of failing.
    const QJsonObject status = QJsonDocument::fromJson(brokerMemory).object();
    const QJsonObject total = status.value(QStringLiteral("memory"))
                                  .toObject()
                                  .value(QStringLiteral("total"))
                                  .toObject();
    std::printf("  broker RSS: %lld kB with every screen up before the stop, peak %lld kB; "
                "memory total at the end (rabbitmqctl status): %s\n",
                static_cast<long long>(brokerSteadyKb), static_cast<long long>(brokerPeakKb),
                QJsonDocument(total).toJson(QJsonDocument::Compact).constData());
    std::printf("  screens' RSS at the end: %lld kB in all, %lld kB each\n",
                static_cast<long long>(screensKb),
                static_cast<long long>(screens ? screensKb / screens : 0));
    std::fflush(stdout);

    // Every screen gets the end of its input first and the waiting comes after, so they can shut
    // down side by side; one still running after its 2 s wait is killed.
    for (Screen &s : fleet) {
        if (s.process)
            s.process->closeWriteChannel();
    }
    for (Screen &s : fleet) {
        if (s.process && !s.process->waitForFinished(2000))
            s.process->kill();
    }
    // Comes after the screens and before main() returns, since the temporary directory with the
    // node's data and pid file is removed then.
    broker.stopNow();
    // Success needs both: every screen back, and a run that ended for that reason.
    return notBack == 0 && outcome == QLatin1String("every screen back") ? 0 : 1;
}
