// Starts the guest screen and a minimal Qt Quick program (one window, one text) N times each
// and prints, side by side: the time from exec to the first swapped frame (both programs print
// the monotonic time of that frame when GUEST_SCREEN_REPORT_FIRST_FRAME is set) and VmRSS
// 3 s later. Each guest-screen run gets a fresh HOME and a settings file whose services all
// point at a closed loopback port, so it starts unpaired and reaches nothing.
//
//   bench_startup [--runs N] [--xvfb]
//
// Offscreen with the software renderer by default; --xvfb runs both under an Xvfb server of
// its own at 1920x1080 instead. Targets: first frame at most 1.5x the minimal program, RSS at
// most 1.3x.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// VmRSS of a running process in kB; -1 when it cannot be read.
qint64 rssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Run
{
    double firstFrameMs = -1;
    double rssMb = -1;
};

struct Figures
{
    std::vector<double> firstFrameMs;
    std::vector<double> rssMb;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double minOf(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

Run startOnce(const QString &program, const QProcessEnvironment &baseEnv, bool isScreen)
{
    Run run;
    QTemporaryDir home;
    QProcessEnvironment env = baseEnv;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("GUEST_SCREEN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    if (isScreen) {
        // Port 9 on loopback: nothing listens, every request fails at once.
        QFile settings(home.filePath(QStringLiteral("guest-screen.ini")));
        if (settings.open(QIODevice::WriteOnly)) {
            settings.write("[services]\n"
                           "authUrl=http://127.0.0.1:9/auth\n"
                           "payloadsUrl=http://127.0.0.1:9/payloads\n"
                           "terminalsUrl=http://127.0.0.1:9/terminals\n"
                           "[loki]\n"
                           "url=http://127.0.0.1:9/loki/api/v1/push/mobile\n"
                           "user=guest-screen\n"
                           "[sentry]\n"
                           "dsn=http://public@127.0.0.1:9/1\n");
            settings.close();
        }
        env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), settings.fileName());
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 startNs = steadyNs();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    QByteArray out;
    const qint64 deadlineNs = startNs + 30'000'000'000LL;
    while (steadyNs() < deadlineNs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("first-frame-steady-ns ");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            const qint64 frameNs
                = out.mid(at + 22, out.indexOf('\n', at) - at - 22).trimmed().toLongLong();
            run.firstFrameMs = double(frameNs - startNs) / 1e6;
            break;
        }
    }
    if (run.firstFrameMs >= 0) {
        // Memory once start-up work (timers, first requests, caches) has settled.
        QThread::msleep(3000);
        const qint64 kb = rssKb(process.processId());
        if (kb > 0)
            run.rssMb = double(kb) / 1024.0;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return run;
}

Figures measure(const QString &program, const QProcessEnvironment &env, bool isScreen, int runs)
{
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        const Run run = startOnce(program, env, isScreen);
        if (run.firstFrameMs >= 0)
            figures.firstFrameMs.push_back(run.firstFrameMs);
        if (run.rssMb >= 0)
            figures.rssMb.push_back(run.rssMb);
        std::fprintf(stderr, "  %s run %d: first frame %.1f ms, RSS %.1f MB\n",
                     isScreen ? "guest-screen" : "minimal", i + 1, run.firstFrameMs, run.rssMb);
    }
    return figures;
}

void printRow(const char *what, const std::vector<double> &minimal,
              const std::vector<double> &screen, const char *unit, double target)
{
    const double m = median(minimal);
    const double s = median(screen);
    const double ratio = m > 0 ? s / m : -1;
    std::printf("%-12s minimal %7.1f %s (%.1f-%.1f)   guest-screen %7.1f %s (%.1f-%.1f)   "
                "ratio %.2fx   target <= %.1fx   %s\n",
                what, m, unit, minOf(minimal), maxOf(minimal), s, unit, minOf(screen),
                maxOf(screen), ratio, target, ratio > 0 && ratio <= target ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 10;
    bool xvfb = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--xvfb"))
            xvfb = true;
        else {
            std::fprintf(stderr, "usage: bench_startup [--runs N] [--xvfb]\n");
            return 2;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GUEST_SCREEN_WINDOWED"));
    QProcess server;
    QString mode = QStringLiteral("offscreen, software renderer");
    if (xvfb) {
        int display = 99;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
               || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
            ++display;
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(QStringLiteral("Xvfb"),
                     { QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!server.waitForStarted(5000)) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 1;
        }
        for (int i = 0;
             i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
            QThread::msleep(50);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        mode = QStringLiteral("Xvfb 1920x1080, software renderer");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    if (!env.contains(QStringLiteral("QT_QUICK_BACKEND")))
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    std::printf("bench_startup: %d runs each, %s; median (min-max)\n", runs, qPrintable(mode));
    std::fflush(stdout);
    const Figures minimal = measure(QStringLiteral(GS_BENCH_MINIMAL_BIN), env, false, runs);
    const Figures screen = measure(QStringLiteral(GS_BENCH_SCREEN_BIN), env, true, runs);
    printRow("first frame", minimal.firstFrameMs, screen.firstFrameMs, "ms", 1.5);
    printRow("RSS at +3 s", minimal.rssMb, screen.rssMb, "MB", 1.3);

    if (xvfb) {
        server.terminate();
        server.waitForFinished(3000);
    }
    return minimal.firstFrameMs.empty() || screen.firstFrameMs.empty() ? 1 : 0;
}
