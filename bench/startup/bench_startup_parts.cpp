// What each step of the start and each part loaded on first use costs. The runner starts this
// program as a child once per row, N times each, interleaved (so a shared machine's load falls
// on every row alike), and prints per row the median first frame (from exec) and RSS 3 s after
// it; beside them the minimal Qt Quick program of bench_startup.
//
// Start steps, each child doing everything of the row above it and one step more:
//   qt        this program's libraries, a QGuiApplication and one window with one text
//   fonts     + the shipped fonts registered (as main does)
//   services  + the 24 start steps (App::init) and the error reporting client
//   imports   + the kit's registrations and a window importing every QML module of the
//             screens, still with one text: what the modules cost before anything is made
//   home      the home screen alone in that window instead
//   program   the real root window instead (App::instanceApp): the guest screen as it starts,
//             unpaired, so its connection dialog opens after the first frame
//   quiet     the same without that dialog: what a paired screen shows before an order
//
// Parts loaded on first use, each in a child of its own on top of `quiet`: 3 s after the first
// frame the child reads its RSS, opens the part, and reports the time from opening to the next
// frame swapped and the RSS 3 s later.
//
//   bench_startup_parts [--runs N]
//
// Offscreen with the software renderer, like bench_startup; a fresh HOME per child and a
// settings file whose services all point at a closed loopback port.
#include "App.h"
#include "AppApplication.h"
#include "AppAssetsPath.h"
#include "ConfigProduct.h"
#include "DialogNavigator.h"
#include "DishImageProvider.h"
#include "FontFamilies.h"
#include "GsQmlPlugins.h"
#include "HomeViewModel.h"
#include "NetworkImageCache.h"
#include "Registry.h"
#include "ServiceDialogs.h"
#include "ServiceDishImages.h"
#include "ServiceDisplayScale.h"
#include "ServicePlumeDebug.h"
#include "ToolsFigma.h"
#include "ToolsNavigator.h"
#include "WidgetsDI.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 ownRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void say(const char *key, qint64 value)
{
    std::printf("%s %lld\n", key, (long long)value);
    std::fflush(stdout);
}

// ---- the child ----

const QStringList kSteps { QStringLiteral("qt"),       QStringLiteral("fonts"),
                           QStringLiteral("services"), QStringLiteral("imports"),
                           QStringLiteral("home"),     QStringLiteral("program"),
                           QStringLiteral("quiet") };

// One part loaded on first use: how to open it, and whether it is open (so a part that
// fails to open is reported, not measured as free).
struct Part
{
    QString name;
    std::function<void()> open;
    std::function<bool()> isOpen;
};

bool pageShown()
{
    return di<ToolsNavigator>().depth() == 2;
}

bool dialogShown()
{
    return di<DialogNavigator>().depth() == 1;
}

const std::vector<Part> &parts()
{
    static const std::vector<Part> all {
        { QStringLiteral("debug icon"), [] { di<ServicePlumeDebug>().setDebugEnabled(true); },
          [] {
              return di<ServicePlumeDebug>().isDebugEnabled();
          } },
        { QStringLiteral("debug screen"), [] { di<ServicePlumeDebug>().showDebugScreen(); },
          pageShown },
        { QStringLiteral("log viewer"), [] { di<ServicePlumeDebug>().openLogs({}); }, pageShown },
        { QStringLiteral("data viewer"),
          [] {
              di<ServicePlumeDebug>().openDebugData(
                  QVariantMap { { QStringLiteral("title"), QStringLiteral("ScreenHomeState") },
                                { QStringLiteral("entries"),
                                  QVariantList { QVariantMap {
                                      { QStringLiteral("key"), QStringLiteral("terminalId") },
                                      { QStringLiteral("value"), QStringLiteral("T-1") } } } } });
          },
          pageShown },
        { QStringLiteral("design overlay tool"), [] { di<ToolsFigma>().setFigmaEnabled(true); },
          [] {
              return di<ToolsFigma>().isFigmaEnabled();
          } },
        { QStringLiteral("connection dialog"),
          [] { ServiceDialogs::instance().showConnect(false); }, dialogShown },
        { QStringLiteral("PIN dialog"),
          [] { ServiceDialogs::instance().showSettingsPin([](bool) {}); }, dialogShown },
        { QStringLiteral("status dialog"), [] { ServiceDialogs::instance().showStatus(); },
          dialogShown },
    };
    return all;
}

// The engine as App::instanceApp sets it up, for the rows that load a window of their own.
void prepareEngine(QQmlApplicationEngine &engine, bool withServices)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!withServices)
        return;
    engine.setNetworkAccessManagerFactory(di<NetworkImageCache>().qmlFactory());
    engine.addImageProvider(DishImageProvider::kProviderId,
                            new DishImageProvider(di<ServiceDishImages>()));
}

// The items of the window and every object under them.
std::pair<qint64, qint64> countItems(QQuickWindow *window)
{
    qint64 items = 0;
    qint64 objects = 0;
    QList<QObject *> pending { window->contentItem() };
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *object = pending.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        ++objects;
        pending += object->children();
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            ++items;
            for (QQuickItem *child : item->childItems())
                pending << child;
        }
    }
    return { items, objects };
}

void reportFirstFrame(QQuickWindow *window, std::function<void()> then)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, then] {
            say("first-frame-steady-ns", steadyNs());
            QTimer::singleShot(3000, window, [window, then] {
                say("rss-kb", ownRssKb());
                const auto [items, objects] = countItems(window);
                say("items", items);
                say("objects", objects);
                then();
            });
        },
        Qt::SingleShotConnection);
}

int runChild(int argc, char *argv[], const QString &step, const QString &part)
{
    const int rank = int(kSteps.indexOf(step));
    AppApplication application(argc, argv);
    App::setIdentity();
    const auto quit = [] {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    if (rank >= 1) {
        FontFamilies::registerShipped(AppAssetsPath::filePath(QStringLiteral("assets/fonts")));
        FontFamilies::install();
    }
    std::unique_ptr<QQmlApplicationEngine> engine;
    const auto loadOwn = [&](const char *url, bool withServices) {
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine, withServices);
        engine->load(QUrl(QString::fromLatin1(url)));
        auto *window = engine->rootObjects().isEmpty()
            ? nullptr
            : qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        if (!window) {
            std::fprintf(stderr, "bench_startup_parts: %s did not load\n", url);
            QCoreApplication::exit(1);
            return;
        }
        if (withServices)
            di<ServiceDisplayScale>().attach(window);
        reportFirstFrame(window, quit);
    };
    if (rank <= 1) {
        loadOwn("qrc:/qt/qml/BenchStartupParts/PartsWindow.qml", false);
        return application.exec();
    }
    if (step == QLatin1String("quiet"))
        HomeViewModel::setDialogsOverride([] { return HomeViewModel::Dialogs(); });
    App::init(std::make_unique<ConfigProduct>(), [&] {
        App::startErrorReporting();
        if (rank == 2) {
            loadOwn("qrc:/qt/qml/BenchStartupParts/PartsWindow.qml", false);
            return;
        }
        WidgetsDI::setup();
        if (rank == 3) {
            loadOwn("qrc:/qt/qml/BenchStartupParts/PartsImports.qml", true);
            return;
        }
        if (rank == 4) {
            loadOwn("qrc:/qt/qml/BenchStartupParts/PartsHome.qml", true);
            return;
        }
        App::setViewRegistrations(&WidgetsDI::setup);
        QQuickWindow *window = App::instanceApp();
        if (!window) {
            QCoreApplication::exit(1);
            return;
        }
        const auto open = std::find_if(parts().begin(), parts().end(),
                                       [&part](const Part &p) { return p.name == part; });
        if (open == parts().end()) {
            reportFirstFrame(window, quit);
            return;
        }
        reportFirstFrame(window, [window, open] {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [open] {
                    say("use-frame-steady-ns", steadyNs());
                    QTimer::singleShot(3000, [open] {
                        say("use-rss-kb", ownRssKb());
                        say("use-open", open->isOpen() ? 1 : 0);
                        QCoreApplication::quit();
                    });
                },
                Qt::SingleShotConnection);
            say("use-start-steady-ns", steadyNs());
            open->open();
            window->update();
        });
    });
    return application.exec();
}

// ---- the runner ----

struct Row
{
    QString name;
    QString step;
    QString part;
    std::vector<double> firstFrameMs, rssMb, useMs, useRssMb, items;
    int notOpened = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void runOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &base,
             Row &row)
{
    QTemporaryDir home;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("GUEST_SCREEN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    QFile settings(home.filePath(QStringLiteral("guest-screen.ini")));
    if (settings.open(QIODevice::WriteOnly)) {
        settings.write("[services]\nauthUrl=http://127.0.0.1:9/auth\n"
                       "payloadsUrl=http://127.0.0.1:9/payloads\n"
                       "terminalsUrl=http://127.0.0.1:9/terminals\n[loki]\n"
                       "url=http://127.0.0.1:9/loki/api/v1/push/mobile\nuser=guest-screen\n"
                       "[sentry]\ndsn=http://public@127.0.0.1:9/1\n");
        settings.close();
    }
    env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), settings.fileName());

    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 startNs = steadyNs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return;
    const bool minimal = row.step.isEmpty();
    QByteArray out;
    std::map<QByteArray, qint64> values;
    const qint64 deadlineNs = startNs + 60'000'000'000LL;
    while (steadyNs() < deadlineNs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        for (qsizetype end = out.indexOf('\n'); end >= 0; end = out.indexOf('\n')) {
            const QList<QByteArray> words = out.left(end).trimmed().split(' ');
            out.remove(0, end + 1);
            if (words.size() == 2)
                values[words.at(0)] = words.at(1).toLongLong();
        }
        // The minimal program never ends by itself: 3 s after its frame, its RSS is read here.
        if (minimal && values.count("first-frame-steady-ns")) {
            QThread::msleep(3000);
            QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        values["rss-kb"] = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    if (values.count("first-frame-steady-ns"))
        row.firstFrameMs.push_back(double(values["first-frame-steady-ns"] - startNs) / 1e6);
    if (values.count("rss-kb"))
        row.rssMb.push_back(double(values["rss-kb"]) / 1024.0);
    if (values.count("items"))
        row.items.push_back(double(values["items"]));
    if (values.count("use-start-steady-ns") && values.count("use-frame-steady-ns"))
        row.useMs.push_back(double(values["use-frame-steady-ns"] - values["use-start-steady-ns"])
                            / 1e6);
    if (!row.part.isEmpty() && values["use-open"] != 1)
        ++row.notOpened;
    if (values.count("use-rss-kb") && values.count("rss-kb"))
        row.useRssMb.push_back(double(values["use-rss-kb"] - values["rss-kb"]) / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QString childStep;
    QString childPart;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            childStep = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--use") == 0)
            childPart = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!childStep.isEmpty()) {
        if (!kSteps.contains(childStep))
            return 2;
        return runChild(argc, argv, childStep, childPart);
    }

    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else {
            std::fprintf(stderr, "usage: bench_startup_parts [--runs N]\n");
            return 2;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GUEST_SCREEN_WINDOWED"));
    // The program's assets, shipped beside it.
    env.insert(QString::fromLatin1(AppAssetsPath::kEnvVariable),
               QStringLiteral(GS_BENCH_SCREEN_ASSETS));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!env.contains(QStringLiteral("QT_QUICK_BACKEND")))
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    std::vector<Row> rows;
    rows.push_back(
        { QStringLiteral("minimal program"), QString(), QString(), {}, {}, {}, {}, {}, 0 });
    for (const QString &step : kSteps)
        rows.push_back({ step, step, QString(), {}, {}, {}, {}, {}, 0 });
    for (const auto &part : parts())
        rows.push_back({ part.name, QStringLiteral("quiet"), part.name, {}, {}, {}, {}, {}, 0 });

    const QString self = QCoreApplication::applicationFilePath();
    std::printf("bench_startup_parts: %d runs of each row, interleaved, offscreen, software "
                "renderer; medians\n",
                runs);
    std::fflush(stdout);
    for (int run = 0; run < runs; ++run) {
        for (Row &row : rows) {
            if (row.step.isEmpty()) {
                runOnce(QStringLiteral(GS_BENCH_MINIMAL_BIN), {}, env, row);
                continue;
            }
            QStringList arguments { QStringLiteral("--child"), row.step };
            if (!row.part.isEmpty())
                arguments << QStringLiteral("--use") << row.part;
            runOnce(self, arguments, env, row);
        }
        std::fprintf(stderr, "  run %d of %d done\n", run + 1, runs);
    }

    const double minimalFrame = median(rows.front().firstFrameMs);
    const double minimalRss = median(rows.front().rssMb);
    std::printf("%-22s %12s %8s %10s %8s %7s\n", "start step", "first frame", "ratio", "RSS +3 s",
                "ratio", "items");
    double previousFrame = -1;
    double previousRss = -1;
    for (const Row &row : rows) {
        if (!row.part.isEmpty())
            continue;
        const double frame = median(row.firstFrameMs);
        const double rss = median(row.rssMb);
        std::printf("%-22s %9.1f ms %7.2fx %7.1f MB %7.2fx %7.0f", qPrintable(row.name), frame,
                    minimalFrame > 0 ? frame / minimalFrame : -1, rss,
                    minimalRss > 0 ? rss / minimalRss : -1, median(row.items));
        if (previousFrame >= 0)
            std::printf("   step %+6.1f ms %+5.1f MB", frame - previousFrame, rss - previousRss);
        std::printf("\n");
        if (!row.step.isEmpty() && row.step != QLatin1String("program")
            && row.step != QLatin1String("quiet")) {
            previousFrame = frame;
            previousRss = rss;
        }
    }
    std::printf("%-22s %12s %10s   (on top of `quiet`)\n", "on first use", "to a frame",
                "RSS added");
    for (const Row &row : rows) {
        if (row.part.isEmpty())
            continue;
        std::printf("%-22s %9.1f ms %7.1f MB", qPrintable(row.name), median(row.useMs),
                    median(row.useRssMb));
        if (row.notOpened > 0)
            std::printf("   DID NOT OPEN in %d of %d runs", row.notOpened, runs);
        std::printf("\n");
    }
    return 0;
}
