// Starts the guest screen and a minimal Qt Quick program (one window, one text) N times each
// and prints, side by side: the time from exec to the first swapped frame (both programs print
// the monotonic time of that frame when GUEST_SCREEN_REPORT_FIRST_FRAME is set) and VmRSS
// 3 s later. Each guest-screen run gets a fresh HOME and a settings file whose services all
// point at a closed loopback port, so it starts unpaired and reaches nothing.
//
// Then, N more times, the guest screen with an order on screen: the point-of-sale simulator
// (guest-screen-sim) on a free loopback port serves a 50-line order with a client picture,
// promotion and dish pictures; the screen is paired with the plug-in payload and gets the
// order over the broker, and VmRSS is read 3 s after it applied it. This row needs the broker
// (GS_AMQP_HOST/GS_AMQP_PORT, default 127.0.0.1:5672) and is skipped without one.
//
//   bench_startup [--runs N] [--xvfb] [--screen PATH] [--smaps]
//
// --screen measures another build of the guest screen (an earlier tree's, for a before/after
// pair in one sitting) instead of this tree's; --smaps prints, once per row, where the resident
// memory lies (by mapping: libraries, fonts, heap, anonymous memory).
// Offscreen with the software renderer by default; --xvfb runs both under an Xvfb server of
// its own at 1920x1080 instead. Targets: first frame at most 1.5x the minimal program, RSS at
// most 1.3x, RSS with the order at most 1.6x. Last, --help, --version and --check-config are
// timed without a display: each must answer within a second.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Steady clock reading in nanoseconds. On Linux this clock is the system-wide monotonic one, so a
// time printed by a child process can be subtracted from a time taken here. A wall clock could
// jump between the two readings.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// VmRSS of a running process in kB; -1 when it cannot be read.
qint64 rssKb(qint64 pid)
{
    // The process must still be running: its /proc entry goes away with it, and the open below
    // then fails and gives -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmRSS:   123456 kB". Dropping the six characters of the key,
        // trimming and taking the first word leaves 123456.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// With --smaps: where a process's resident memory lies, by mapping (a library, a font file,
// the heap, anonymous memory), the largest first; printed once for each row.
bool &smapsWanted()
{
    // A function-local static returned by reference serves as a global switch: main assigns
    // through it before the first measurement, and both kinds of run read it.
    static bool wanted = false;
    return wanted;
}

// Adds up the Rss lines of /proc/PID/smaps per mapping name and prints the result to stdout. It
// prints nothing when the file cannot be opened, so a process that has already ended simply leaves
// no table.
void printSmaps(qint64 pid, const char *label)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    QMap<QString, qint64> rss;
    // Name of the mapping whose header was read last. The detail lines that follow a header carry
    // no name of their own, so the Rss line is booked under this one.
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // A header starts with an address range such as "7f10-7f20" followed by permissions,
        // offset, device and inode, hence at least five words and a dash in the first. Detail
        // lines have a first word ending in a colon, which keeps them out of this branch.
        if (words.size() >= 5 && words.at(0).contains('-') && !line.endsWith(':')
            && !words.at(0).endsWith(':')) {
            const QString path = words.size() > 5 ? QString::fromUtf8(words.at(5)) : QString();
            // Chooses the group name. No path gives "[anonymous]", a kernel name such as "[heap]"
            // stays as it is, memfd and /dev/shm mappings share one group, and a file keeps its
            // last path part, so "/usr/lib/libfoo.so" becomes "libfoo.so".
            current = path.isEmpty()                ? QStringLiteral("[anonymous]")
                : path.startsWith(QLatin1Char('[')) ? path
                : path.contains(QLatin1String("memfd"))
                    || path.startsWith(QLatin1String("/dev/shm"))
                ? QStringLiteral("[shared memory]")
                : path.section(QLatin1Char('/'), -1);
        } else if (words.size() >= 2 && words.at(0) == "Rss:") {
            // A library is usually mapped in several pieces (code, constants, data). Adding
            // instead of assigning joins them into one figure, in kB.
            rss[current] += words.at(1).toLongLong();
        }
    }
    // The map is ordered by name, so its entries are copied as (size, name) pairs. Pairs compare
    // by their first member first, which makes the sort below one by size, with the name deciding
    // between equal sizes.
    std::vector<std::pair<qint64, QString>> sorted;
    qint64 total = 0;
    for (auto it = rss.cbegin(); it != rss.cend(); ++it) {
        sorted.emplace_back(it.value(), it.key());
        total += it.value();
    }
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::printf("  RSS by mapping, %s: %.1f MB\n", label, double(total) / 1024.0);
    // Prints at most the 16 largest groups. The total above covers all of them, so the printed
    // lines can add up to less than it.
    for (size_t i = 0; i < sorted.size() && i < 16; ++i)
        std::printf("    %-36s %7.1f MB\n", qPrintable(sorted[i].second),
                    double(sorted[i].first) / 1024.0);
    std::fflush(stdout);
}

// Result of one start. A value of -1 means it was not measured; measure() leaves such values out
// of the figures.
struct Run
{
    double firstFrameMs = -1;
    double rssMb = -1;
};

// Results of all runs of one program. The two lists can differ in length, because a run may report
// its frame and still yield no memory reading.
struct Figures
{
    std::vector<double> firstFrameMs;
    std::vector<double> rssMb;
};

// Takes its argument by value because it sorts it; the caller's list keeps its order. An even
// count averages the two middle values: 100, 110, 120, 130 gives (110 + 120) / 2 = 115. An empty
// list gives -1, which printRow treats as no result.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Like median, -1 for an empty list, since there is no element to dereference then.
double minOf(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Starts the program once, waits for its first-frame line, lets it settle, reads its memory and
// ends it. The result keeps its -1 defaults for whatever was not reached: both when the program
// does not start or shows no frame in 30 s, the memory alone when it cannot be read.
Run startOnce(const QString &program, const QProcessEnvironment &baseEnv, bool isScreen)
{
    Run run;
    // Declared before the process, so it is destroyed after it: the directory is still there while
    // the program shuts down, and is removed when this function returns.
    QTemporaryDir home;
    QProcessEnvironment env = baseEnv;
    env.insert(QStringLiteral("HOME"), home.path());
    // The XDG variables take precedence over HOME. Without these three lines, values inherited
    // from the caller's session would lead the program back to the user's own data, settings and
    // caches.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("GUEST_SCREEN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    if (isScreen) {
        // Port 9 on loopback: nothing listens, every request fails at once.
        QFile settings(home.filePath(QStringLiteral("guest-screen.ini")));
        // Only the guest screen gets this file; the minimal program is started with the same
        // private directories but no settings.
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
    // Error output is discarded, so log text written there can neither mix with the line searched
    // for on standard output nor fill a pipe that nobody reads.
    process.setStandardErrorFile(QProcess::nullDevice());
    // Taken before start(), so creating the process, loading its libraries and its own
    // initialisation all count towards the first frame.
    const qint64 startNs = steadyNs();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    QByteArray out;
    const qint64 deadlineNs = startNs + 30'000'000'000LL;
    // Polls in slices of up to 100 ms until the line arrives, the program ends or 30 s are over.
    // The slices do not blur the result, since the time of the frame comes from the program's own
    // output and not from when it is read.
    while (steadyNs() < deadlineNs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("first-frame-steady-ns ");
        // The line may arrive in pieces. Waiting for the newline after the key keeps a
        // half-received number from being parsed.
        if (at >= 0 && out.indexOf('\n', at) > at) {
            // The key with its trailing space is 22 characters long, so the number lies between
            // there and the newline. With a start at 5,000,000,000 ns and a frame at 5,250,000,000
            // ns the next line yields 250 ms.
            const qint64 frameNs
                = out.mid(at + 22, out.indexOf('\n', at) - at - 22).trimmed().toLongLong();
            run.firstFrameMs = double(frameNs - startNs) / 1e6;
            break;
        }
    }
    if (run.firstFrameMs >= 0) {
        // Memory once start-up work (timers, first requests, caches) has settled.
        QThread::msleep(3000);
        // A failed reading is -1 and leaves rssMb at its own -1, so it never enters the figures as
        // a small negative size.
        const qint64 kb = rssKb(process.processId());
        if (kb > 0)
            run.rssMb = double(kb) / 1024.0;
        // Holds one entry per kind of program, which limits the table to the first run of each
        // that got a frame. It is printed after the memory reading, so collecting it cannot
        // influence that number.
        static QSet<bool> printed;
        if (smapsWanted() && !printed.contains(isScreen)) {
            printed.insert(isScreen);
            printSmaps(process.processId(), isScreen ? "guest screen" : "minimal program");
        }
    }
    // Asks the program to end first and kills it only after 5 s. Waiting here also keeps two
    // measured programs from overlapping in the next run.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return run;
}

// ---- the guest screen with an order on screen ----

// The plug-in payload of the simulator's default terminal: the screen's launch argument.
const QString kPayload = QStringLiteral(
    "{\"connection\":{\"terminal_id\":\"pos-terminal-1\",\"component_name\":\"iiko-plugin\"},"
    "\"terminal_info\":{\"terminal\":{\"id\":\"pos-terminal-1\",\"name\":\"Касса 1\"},"
    "\"terminal_group\":{\"id\":\"group-1\",\"name\":\"Основной зал\"},"
    "\"restaurant\":{\"name\":\"Симулятор\",\"company_name\":\"ООО\",\"address\":\"ул. 1\"}}}");

// The screen's log line for a context that came over the broker and was applied.
const QByteArray kAppliedLine = QByteArrayLiteral("Применяем app context");
// Text in the screen's output that orderOnce waits for before it moves the simulator on. If the
// screen's log wording changes, this constant and the one above must follow, or the order runs end
// without a figure.
const QByteArray kConsumerLine = QByteArrayLiteral("onConsumer Channel");

QString amqpHost()
{
    // A variable that is set but empty counts as not set.
    const QString host = qEnvironmentVariable("GS_AMQP_HOST");
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

int amqpPort()
{
    bool ok = false;
    const int port = qEnvironmentVariable("GS_AMQP_PORT").toInt(&ok);
    // Text that is not a number, zero, negative values and anything above 65535 fall back to 5672.
    // The result therefore fits the quint16 that brokerReachable casts it to.
    return ok && port > 0 && port < 65536 ? port : 5672;
}

// Tests only that a TCP connection opens within a second; it does not log in or speak the broker's
// protocol. main uses it to choose between measuring the order row and reporting it as skipped.
bool brokerReachable()
{
    QTcpSocket socket;
    socket.connectToHost(amqpHost(), quint16(amqpPort()));
    return socket.waitForConnected(1000);
}

// Listening on port 0 lets the system pick an unused port. The listener closes on return, which
// frees the number for the simulator to bind.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The 50-line order: dishes with modifiers, a client with a picture, promotions and recommended
// dishes with the simulator's pictures (addresses starting with "/" point at the simulator).
QJsonObject fiftyLineOrder()
{
    // Picture names, matched by index with the titles below. Both lists must keep the same length
    // and order, as one loop index reads both and the length is taken from this one.
    static const char *const dishes[]
        = { "borscht",    "caesar", "carbonara", "burger", "pizza",    "latte",
            "cheesecake", "tea",    "steak",     "salmon", "pancakes", "lemonade" };
    static const char *const names[] = { "Борщ с пампушками", "Цезарь с курицей",
                                         "Паста карбонара",   "Бургер классический",
                                         "Пицца Маргарита",   "Латте",
                                         "Чизкейк",           "Чай чёрный",
                                         "Стейк рибай",       "Лосось на гриле",
                                         "Блины со сметаной", "Лимонад домашний" };
    constexpr int kinds = int(std::size(dishes));
    QJsonArray items;
    // The 12 dishes repeat to fill 50 lines, and the running number keeps the names distinct: i =
    // 12 is the first dish again, shown as number 13.
    for (int i = 0; i < 50; ++i) {
        // Spreads prices from 150 up to at most 1049 without randomness, so each run shows the
        // same order. For i = 30: 30 * 37 = 1110, modulo 900 is 210, price 360. The quantity
        // cycles through 1, 2 and 3.
        const int price = 150 + (i * 37) % 900;
        const int quantity = 1 + i % 3;
        QJsonArray modifiers;
        // Every fourth line, starting with the first, carries one modifier: 13 of the 50. Its cost
        // stands on its own and is not added to the dish's cost.
        if (i % 4 == 0)
            modifiers.append(
                QJsonObject { { QStringLiteral("name"), QStringLiteral("Соус сырный") },
                              { QStringLiteral("quantity"), 1 },
                              { QStringLiteral("price"), 45 },
                              { QStringLiteral("cost"), 45 } });
        items.append(QJsonObject {
            { QStringLiteral("itemType"), 0 },
            { QStringLiteral("primary"),
              QJsonObject {
                  { QStringLiteral("name"),
                    QStringLiteral("%1 №%2").arg(QString::fromUtf8(names[i % kinds])).arg(i + 1) },
                  { QStringLiteral("quantity"), quantity },
                  { QStringLiteral("price"), price },
                  { QStringLiteral("cost"), price * quantity },
                  { QStringLiteral("modifiers"), modifiers } } },
            { QStringLiteral("modifiers"), QJsonArray() } });
    }
    QJsonArray recommendations;
    // One recommendation per kind of dish, so twelve different pictures are named and not the same
    // one repeatedly. Prices run from 200 to 530.
    for (int i = 0; i < kinds; ++i)
        recommendations.append(
            QJsonObject { { QStringLiteral("name"), QString::fromUtf8(names[i]) },
                          { QStringLiteral("tags"), QJsonArray { QStringLiteral("Хит") } },
                          { QStringLiteral("imageUrl"),
                            QStringLiteral("/images/dish_%1.png").arg(QLatin1String(dishes[i])) },
                          { QStringLiteral("price"), 200 + 30 * i },
                          { QStringLiteral("weight"), 250 },
                          { QStringLiteral("weightType"), QStringLiteral("г") } });
    QJsonArray promotions;
    for (const char *promo : { "lunch", "combo", "dessert", "happy" })
        promotions.append(QJsonObject {
            { QStringLiteral("name"), QStringLiteral("Акция %1").arg(QLatin1String(promo)) },
            { QStringLiteral("tags"), QJsonArray { QStringLiteral("Акция") } },
            { QStringLiteral("imageUrl"),
              QStringLiteral("/images/promo_%1.png").arg(QLatin1String(promo)) } });
    const QJsonObject loyalty { { QStringLiteral("loyaltyEnabled"), true },
                                { QStringLiteral("bonusEarnEnabled"), true },
                                { QStringLiteral("clientGreetingMessage"),
                                  QStringLiteral("Рады видеть вас снова!") },
                                { QStringLiteral("clientPointsTotal"), 12500 },
                                { QStringLiteral("clientPointsAvailable"), 12500 },
                                { QStringLiteral("promotions"), promotions },
                                { QStringLiteral("recommendations"), recommendations } };
    const QJsonObject client { { QStringLiteral("name"), QStringLiteral("Анна") },
                               { QStringLiteral("imageUrl"),
                                 QStringLiteral("/images/avatar_anna.png") } };
    return QJsonObject { { QStringLiteral("currentIikoScreen"), QStringLiteral("OrderEditScreen") },
                         { QStringLiteral("orderOpened"), true },
                         { QStringLiteral("order"),
                           QJsonObject { { QStringLiteral("id"), QStringLiteral("bench-order-50") },
                                         { QStringLiteral("number"), QStringLiteral("50") },
                                         { QStringLiteral("status"), QStringLiteral("New") },
                                         { QStringLiteral("orderItems"), items },
                                         { QStringLiteral("client"), client },
                                         { QStringLiteral("loyalty"), loyalty } } } };
}

// First step: the order, held until the bench moves on. The simulator publishes it when the
// screen connects, before the screen's consumer is up (the screen then reads it from its first
// subscribe); the second step publishes it again unchanged once the consumer is there.
QByteArray orderScenario()
{
    // The second step has an empty patch, so it changes nothing in the context; its purpose is to
    // have the same order published once more when orderOnce posts /sim/next.
    const QJsonArray steps {
        QJsonObject { { QStringLiteral("label"), QStringLiteral("50-line order") },
                      { QStringLiteral("context"), fiftyLineOrder() },
                      { QStringLiteral("wait"), 600 } },
        QJsonObject { { QStringLiteral("label"), QStringLiteral("50-line order again") },
                      { QStringLiteral("patch"), QJsonObject() },
                      { QStringLiteral("wait"), 600 } },
    };
    return QJsonDocument(
               QJsonObject { { QStringLiteral("name"), QStringLiteral("bench-order") },
                             { QStringLiteral("codes"), QJsonArray { QStringLiteral("123456") } },
                             { QStringLiteral("steps"), steps } })
        .toJson();
}

// Owns one simulator process and talks to it over HTTP. start() must succeed before the other
// calls mean anything, since it sets the port they use; the destructor ends the process, so a run
// may return early without leaving one behind.
class Simulator
{
public:
    bool start(const QString &dir, const QString &scenarioPath)
    {
        // Chosen before the launch and passed on the command line, so the address is known here
        // without parsing the simulator's output.
        m_port = freePort();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Output goes to a file in the given directory instead of a pipe. Nothing here reads it,
        // and a full pipe would in time block the simulator.
        m_process.setStandardOutputFile(QDir(dir).filePath(QStringLiteral("sim.log")));
        m_process.start(QStringLiteral(GS_BENCH_SIM_BIN),
                        { QStringLiteral("--port"), QString::number(m_port),
                          QStringLiteral("--broker-relay-port"), QString::number(freePort()),
                          QStringLiteral("--images"), QStringLiteral(GS_BENCH_SIM_IMAGES),
                          QStringLiteral("--scenario"), scenarioPath, QStringLiteral("--once"),
                          QStringLiteral("--start-on-connect"), QStringLiteral("--quiet") });
        if (!m_process.waitForStarted(10000))
            return false;
        // A started process is not yet a listening one. The state is requested until it answers
        // with a non-empty JSON object, with 100 ms between tries; the method gives up when the
        // process ends or about 15 s have passed.
        const qint64 deadlineNs = steadyNs() + 15'000'000'000LL;
        while (steadyNs() < deadlineNs && m_process.state() == QProcess::Running) {
            if (!request("GET", QStringLiteral("/sim/state")).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Also covers a simulator that never started or has already ended: there is nothing to stop
    // then. Otherwise it gets 5 s to end by itself before it is killed.
    ~Simulator()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }
    // Sends a request without a body and blocks until it is finished by running a local event
    // loop. An error, a timeout, or an answer that is not a JSON object all give an empty object,
    // so callers cannot tell these cases apart.
    QJsonObject request(const QByteArray &verb, const QString &path)
    {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        // Bounds the wait: a transfer that stalls for 5 s is aborted, which also emits finished
        // and so ends the loop below.
        request.setTransferTimeout(5000);
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, QByteArray());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // This only schedules the deletion for a later pass of the event loop, so the reply can
        // still be read in the lines below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    // Pictures the screen fetched from the simulator.
    int picturesServed()
    {
        // Counts entries in the simulator's request list, not distinct pictures: one fetched twice
        // counts twice. Failed fetches are left out by the status check, and if the state cannot
        // be read the result is 0.
        int count = 0;
        const QJsonArray requests = request("GET", QStringLiteral("/sim/state"))
                                        .value(QStringLiteral("requests"))
                                        .toArray();
        for (const QJsonValue &value : requests) {
            const QJsonObject r = value.toObject();
            if (r.value(QStringLiteral("path")).toString().startsWith(QLatin1String("/images/"))
                && r.value(QStringLiteral("status")).toInt() == 200)
                ++count;
        }
        return count;
    }

private:
    QNetworkAccessManager m_network;
    QProcess m_process;
    quint16 m_port = 0;
};

// Result of one run with the order. rssMb stays -1 when a step before the reading failed; the
// picture count is printed beside it to show whether the pictures were really loaded.
struct OrderRun
{
    double rssMb = -1;
    int pictures = 0;
};

// Waits for `line` in the screen's output, reading on; false when the time is up or it ended.
bool waitForLine(QProcess &process, QByteArray &out, const QByteArray &line, qint64 timeoutMs)
{
    const qint64 deadlineNs = steadyNs() + timeoutMs * 1'000'000;
    // The text is searched before time and process state are checked, so a line in the last output
    // of a program that has ended still counts. The buffer keeps what earlier waits read, so a
    // line that has already arrived is found at once.
    while (!out.contains(line)) {
        if (steadyNs() >= deadlineNs || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return true;
}

// The guest screen measured: this tree's, or the one given with --screen.
QString &screenBin()
{
    // Starts as the path set at build time. main overwrites it through the reference when --screen
    // is given, so it has to be called for the path each time and not cached before the arguments
    // are read.
    static QString bin = QStringLiteral(GS_BENCH_SCREEN_BIN);
    return bin;
}

// Runs one simulator and one screen together: start the simulator, point the screen's settings at
// it, wait for the consumer, publish the order again, wait until it is applied, then read the
// memory. A failed step prints its reason or returns early, and the run keeps rssMb at -1.
OrderRun orderOnce(const QProcessEnvironment &baseEnv, const QString &scenarioPath)
{
    OrderRun run;
    QTemporaryDir home;
    // The order of declarations matters: the simulator is destroyed before the temporary
    // directory, which holds its log file.
    Simulator sim;
    if (!sim.start(home.path(), scenarioPath)) {
        std::fprintf(stderr, "  the simulator did not start\n");
        return run;
    }
    QProcessEnvironment env = baseEnv;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(sim.port());
    QFile settings(home.filePath(QStringLiteral("guest-screen.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return run;
    // The first arg() replaces all the %1 marks with the base address, the second fills %2 with
    // the port alone, because the last address has a user part before the host and cannot reuse
    // the base.
    settings.write(QStringLiteral("[services]\nauthUrl=%1/auth\npayloadsUrl=%1/payloads\n"
                                  "terminalsUrl=%1/terminals\n[loki]\n"
                                  "url=%1/loki/api/v1/push/mobile\nuser=guest-screen\n"
                                  "[sentry]\ndsn=http://public@127.0.0.1:%2/1\n")
                       .arg(base)
                       .arg(sim.port())
                       .toUtf8());
    settings.close();
    env.insert(QStringLiteral("GUEST_SCREEN_SETTINGS"), settings.fileName());

    QProcess screen;
    screen.setProcessEnvironment(env);
    // Joins both streams, so the awaited log lines are found whichever one the screen writes them
    // to; waitForLine reads standard output only.
    screen.setProcessChannelMode(QProcess::MergedChannels);
    screen.start(screenBin(), { kPayload });
    QByteArray out;
    if (screen.waitForStarted(10000)) {
        // Paired and consuming; then the order once more, over the broker.
        if (!waitForLine(screen, out, kConsumerLine, 60000)) {
            std::fprintf(stderr, "  the screen's consumer was not set up\n");
        } else {
            // Moves the simulator to its second step. It must come after the consumer is up,
            // otherwise this publication would be missed as well. The answer is not checked; a
            // failure shows as the order not being applied.
            sim.request("POST", QStringLiteral("/sim/next"));
            if (!waitForLine(screen, out, kAppliedLine, 30000)) {
                std::fprintf(stderr, "  the order was not applied\n");
            } else {
                // Drawn, pictures fetched and decoded, caches settled.
                const qint64 settleNs = steadyNs() + 3'000'000'000LL;
                // Reads and discards the output while waiting. A plain sleep would let a talkative
                // screen fill the pipe and block in the middle of the period being measured.
                while (steadyNs() < settleNs) {
                    screen.waitForReadyRead(100);
                    screen.readAllStandardOutput();
                }
                const qint64 kb = rssKb(screen.processId());
                if (kb > 0)
                    run.rssMb = double(kb) / 1024.0;
                static bool printed = false;
                // The flag is set only when the table is wanted and printed, so the first run that
                // gets this far shows it and later runs do not.
                if (smapsWanted() && !std::exchange(printed, true))
                    printSmaps(screen.processId(), "guest screen with the order");
                // Asked after the memory reading and while the simulator is still running, as it
                // lives until this function returns.
                run.pictures = sim.picturesServed();
            }
        }
    }
    screen.terminate();
    if (!screen.waitForFinished(5000)) {
        screen.kill();
        screen.waitForFinished(2000);
    }
    return run;
}

// Writes the scenario once and lets all runs share it; the directory outlives them. If the file
// cannot be opened the list comes back empty, and the row then shows as not met.
std::vector<double> measureWithOrder(const QProcessEnvironment &env, int runs)
{
    std::vector<double> rss;
    QTemporaryDir dir;
    const QString scenarioPath = dir.filePath(QStringLiteral("bench-order.json"));
    QFile scenario(scenarioPath);
    if (!scenario.open(QIODevice::WriteOnly))
        return rss;
    scenario.write(orderScenario());
    scenario.close();
    for (int i = 0; i < runs; ++i) {
        const OrderRun run = orderOnce(env, scenarioPath);
        if (run.rssMb >= 0)
            rss.push_back(run.rssMb);
        std::fprintf(stderr, "  guest-screen with order run %d: RSS %.1f MB, %d pictures served\n",
                     i + 1, run.rssMb, run.pictures);
    }
    return rss;
}

// Runs the program one start after another and keeps only values that were measured. Progress goes
// to stderr, so stdout carries just the report.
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

// Prints medians with their ranges and judges the ratio of the medians: 100 MB against 125 MB is
// 1.25x, which meets a target of 1.3. If either side has no values the ratio is not positive, and
// the row reads NOT MET.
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

// The technician's options answer before any GUI exists: run each without a display (a GUI
// application could not start there) and time it from start to exit.
void printCommandLineRows(const QProcessEnvironment &baseEnv, int runs)
{
    QProcessEnvironment env = baseEnv;
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Overrides the platform main chose. With offscreen a GUI application would start without a
    // display and the check would prove nothing; with xcb and no display it fails.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char *option : { "--help", "--version", "--check-config" }) {
        std::vector<double> ms;
        bool answered = true;
        for (int i = 0; i < runs; ++i) {
            QProcess process;
            process.setProcessEnvironment(env);
            const qint64 start = steadyNs();
            process.start(screenBin(), { QString::fromLatin1(option) });
            // The earlier result comes last in the chain on purpose: && stops at the first false,
            // so putting it first would skip waiting for the process after one failure. One bad
            // run marks the option as not answered.
            answered = process.waitForFinished(10000)
                && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                && answered;
            ms.push_back(double(steadyNs() - start) / 1e6);
        }
        // The slowest run is judged, not the median, because each single call has to stay within
        // the second.
        std::printf("%-14s no display %7.1f ms (%.1f-%.1f)   target < 1000 ms   %s\n", option,
                    median(ms), minOf(ms), maxOf(ms),
                    answered && maxOf(ms) < 1000 ? "met" : "NOT MET");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 10;
    bool xvfb = false;
    const QStringList args = app.arguments();
    // An option that needs a value but stands last falls through to the usage text and exit code
    // 2. A --runs value that is not a number converts to 0 and is raised to 1.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--xvfb"))
            xvfb = true;
        else if (args.at(i) == QLatin1String("--screen") && i + 1 < args.size())
            screenBin() = args.at(++i);
        else if (args.at(i) == QLatin1String("--smaps"))
            smapsWanted() = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--runs N] [--xvfb] [--screen PATH] [--smaps]\n");
            return 2;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that a value set in the caller's shell does not reach the measured programs.
    env.remove(QStringLiteral("GUEST_SCREEN_WINDOWED"));
    QProcess server;
    QString mode = QStringLiteral("offscreen, software renderer");
    if (xvfb) {
        int display = 99;
        // Looks for a display number with neither a socket nor a lock file. If :99 has either,
        // :100 is tried next, so a server that is already running is left alone.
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
        // Having started does not mean the server accepts connections yet. This waits up to 100 *
        // 50 ms = 5 s for its socket, since programs started earlier would fail to connect.
        for (int i = 0;
             i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
            QThread::msleep(50);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        mode = QStringLiteral("Xvfb 1920x1080, software renderer");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // A backend set by the caller is kept, which allows measuring with another renderer.
    if (!env.contains(QStringLiteral("QT_QUICK_BACKEND")))
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    std::printf("bench_startup: %d runs each, %s; median (min-max)\n", runs, qPrintable(mode));
    std::fflush(stdout);
    // Measured first and used three times: as the baseline for the first frame, for the memory
    // after start and for the memory with the order.
    const Figures minimal = measure(QStringLiteral(GS_BENCH_MINIMAL_BIN), env, false, runs);
    std::printf("guest screen: %s\n", qPrintable(screenBin()));
    const Figures screen = measure(screenBin(), env, true, runs);
    printRow("first frame", minimal.firstFrameMs, screen.firstFrameMs, "ms", 1.5);
    printRow("RSS at +3 s", minimal.rssMb, screen.rssMb, "MB", 1.3);
    if (!brokerReachable()) {
        std::printf("%-12s skipped: no broker at %s:%d (GS_AMQP_HOST/GS_AMQP_PORT)\n", "RSS order",
                    qPrintable(amqpHost()), amqpPort());
    } else {
        const std::vector<double> withOrder = measureWithOrder(env, runs);
        printRow("RSS order", minimal.rssMb, withOrder, "MB", 1.6);
    }

    printCommandLineRows(env, runs);

    // The server is stopped last, because all the windowed runs above depend on it.
    if (xvfb) {
        server.terminate();
        server.waitForFinished(3000);
    }
    // The exit code tells whether both programs showed at least one frame. Missed targets and a
    // skipped order row do not change it; they appear only in the printed report.
    return minimal.firstFrameMs.empty() || screen.firstFrameMs.empty() ? 1 : 0;
}
