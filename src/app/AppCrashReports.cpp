/*
 * Carries a crash from the run that died to the error server in two stages. The first reads the
 * dump, logs it, rewrites it as a JSON report and deletes the dump; the second turns the waiting
 * reports into events and deletes each once it is accepted. The report files are the only state
 * between the stages, so keepReport() and eventFromReport() must agree on the key names.
 * Collecting has to come before sending for a fresh crash to go out in the same run.
 */
#include "AppCrashReports.h"

#include "AppPaths.h"
#include "CrashDump.h"
#include "CrashHandler.h"
#include "DiagnosticFileOutput.h"
#include "Log.h"
#include "Logger.h"
#include "Registry.h"
#include "SentryClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <memory>

namespace {
// Parts that could not be resolved are left out, and eventFromReport() copes with the gaps.
// Addresses are written as hex text because a JSON number is read back as a double, which is exact
// only up to 2^53.
QJsonObject frameJson(const CrashDump::Frame &frame)
{
    QJsonObject json;
    json.insert(QStringLiteral("address"),
                QStringLiteral("0x") + QString::number(frame.address, 16));
    if (!frame.function.isEmpty())
        json.insert(QStringLiteral("function"), frame.function);
    if (!frame.file.isEmpty())
        json.insert(QStringLiteral("file"), frame.file);
    if (frame.line > 0)
        json.insert(QStringLiteral("line"), frame.line);
    // Module and offset give a position even without symbols: module "app" with offset 418 is
    // written as "app+0x1a2".
    if (!frame.module.isEmpty())
        json.insert(QStringLiteral("module"),
                    frame.module + QStringLiteral("+0x") + QString::number(frame.offset, 16));
    return json;
}

QStringList keptReports(const QString &folder)
{
    // Names carry the time: sorted by name is oldest first.
    return QDir(folder).entryList({ AppCrashReports::kReportPrefix + QStringLiteral("*.json") },
                                  QDir::Files, QDir::Name);
}

// A report file as written by collectPrevious, as the event Sentry gets.
std::optional<SentryEvent> eventFromReport(const QByteArray &bytes)
{
    // Bytes that are not a JSON object give an empty object here, so damaged files and reports
    // without a reason both end in nullopt, and sendPending() deletes them.
    const QJsonObject report = QJsonDocument::fromJson(bytes).object();
    const QString reason = report.value(QStringLiteral("reason")).toString();
    if (reason.isEmpty())
        return std::nullopt;
    SentryEvent event;
    event.level = QStringLiteral("fatal");
    SentryException exception;
    // Keeps the text before the first colon, then its first word: "terminate: bad value" gives
    // "terminate", and "SIGSEGV at 0x10" gives "SIGSEGV".
    exception.type = reason.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(' '), 0, 0);
    exception.value
        = QStringLiteral("Аварийное завершение предыдущего запуска [") + reason + QLatin1Char(']');
    exception.mechanismType = reason.startsWith(QLatin1String("terminate"))
        ? QStringLiteral("terminate")
        : QStringLiteral("signalhandler");
    exception.handled = false;
    for (const QJsonValue &value : report.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject json = value.toObject();
        SentryFrame frame;
        // A frame without a function name shows its address in that place, so it does not appear
        // blank in the event.
        frame.function = json.value(QStringLiteral("function"))
                             .toString(json.value(QStringLiteral("address")).toString());
        frame.file = json.value(QStringLiteral("file")).toString();
        frame.line = json.value(QStringLiteral("line")).toInt();
        frame.module = json.value(QStringLiteral("module")).toString();
        exception.frames.append(frame);
    }
    event.exception = exception;
    event.tags.insert(QStringLiteral("crash"), QStringLiteral("previous_run"));
    event.extra.insert(QStringLiteral("crashed_at"),
                       report.value(QStringLiteral("crashedAt")).toString());
    QStringList lines;
    for (const QJsonValue &line : report.value(QStringLiteral("lastLogLines")).toArray())
        lines << line.toString();
    event.extra.insert(QStringLiteral("last_log_lines"), lines.join(QLatin1Char('\n')));
    return event;
}
// The report of a crash, kept until it has been sent.
void keepReport(const QString &folder, const CrashDump &dump, const QDateTime &crashedAt,
                const QStringList &lastLines)
{
    QJsonArray frames;
    for (const CrashDump::Frame &frame : std::as_const(dump.frames))
        frames.append(frameJson(frame));
    QJsonObject report;
    report.insert(QStringLiteral("reason"), dump.reason);
    report.insert(QStringLiteral("crashedAt"), crashedAt.toUTC().toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("frames"), frames);
    report.insert(QStringLiteral("lastLogLines"), QJsonArray::fromStringList(lastLines));
    // The milliseconds are padded to 15 digits so that sorting by name equals sorting by time,
    // which keptReports() relies on: 5000 becomes "crash-000000000005000.json".
    const QString name = AppCrashReports::kReportPrefix
        + QString::number(crashedAt.toMSecsSinceEpoch()).rightJustified(15, QLatin1Char('0'))
        + QStringLiteral(".json");
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves no
    // half report under the final name for sendPending() to find.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(report).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        logE(QStringLiteral("Отчёт о сбое не сохранён [") + file.fileName() + QStringLiteral("] ")
             + file.errorString());
    }
}
} // namespace

QString AppCrashReports::reportsFolder()
{
    return AppPaths::reportsFolder();
}

// The order matters: the handler armed here works in the same folder, so the old dump is read and
// removed before this run can write one of its own.
void AppCrashReports::collectPreviousAndArm()
{
    const QString folder = reportsFolder();
    collectPrevious(folder);
    const QString logFile = DiagnosticFileOutput::filePathIn(AppPaths::logsFolder());
    if (!CrashHandler::install(folder, logFile))
        logE(QStringLiteral("Обработчик сбоев не установлен: папка [") + folder
             + QStringLiteral("] недоступна"));
}

void AppCrashReports::collectPrevious(const QString &folder)
{
    const QString dumpPath = CrashHandler::dumpPath(folder);
    if (!QFileInfo::exists(dumpPath))
        return;
    std::optional<CrashDump> dump = CrashDump::read(dumpPath);
    // The file's modification time serves as the time of the crash, so it has to be read before
    // the dump is removed. It also names the report.
    const QDateTime crashedAt = QFileInfo(dumpPath).lastModified();
    // An unreadable dump is deleted, otherwise it would be met and logged again at every start.
    if (!dump) {
        logE(QStringLiteral("Файл сбоя не прочитан и удалён [") + dumpPath + QLatin1Char(']'));
        QFile::remove(dumpPath);
        return;
    }
    dump->symbolise();
    QStringList lastLines = dump->logLines;
    // Keeps the end of the list, the lines nearest the crash: of 100 lines, mid(60) keeps the last
    // 40.
    if (lastLines.size() > kLastLogLines)
        lastLines = lastLines.mid(lastLines.size() - kLastLogLines);

    // The log lines came from the diagnostic log, which holds only masked lines.
    if (Log::hasLogger()) {
        // Two entries: a deep stack of long template names must not crowd the log lines out
        // of one entry (the logger cuts an entry at its size bound).
        di<Logger>().log(LogLevel::Fatal,
                         QStringLiteral("Предыдущий запуск завершился аварийно [") + dump->reason
                             + QStringLiteral("] время[") + crashedAt.toString(Qt::ISODateWithMs)
                             + QStringLiteral("]\n") + dump->stackText(kLoggedFrames));
        di<Logger>().log(LogLevel::Fatal,
                         QStringLiteral("Последние строки журнала перед сбоем:\n")
                             + lastLines.join(QLatin1Char('\n')));
    }
    // Written even when no logger is set up, and before the dump is removed, since from then on
    // the report is what remains of the crash.
    keepReport(folder, *dump, crashedAt, lastLines);
    QFile::remove(dumpPath);
    QStringList kept = keptReports(folder);
    // The new report is already in the list. With 7 files the two oldest go. Names leave the list
    // whether or not the removal works, so the loop always ends.
    while (kept.size() > kMaxKeptReports)
        QFile::remove(QDir(folder).filePath(kept.takeFirst()));
}

void AppCrashReports::sendPending(SentryClient &client, const QString &folder)
{
    // Without a started client the reports stay on disk for a later start.
    if (!client.isStarted())
        return;
    // Each report is kept until the server has accepted it: one that could not go out is sent
    // again at the next start.
    auto waiting = std::make_shared<QHash<QString, QString>>();
    for (const QString &name : keptReports(folder)) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // A file that cannot be opened or is larger than 4 MiB is passed over and stays in the
        // folder until the limit on kept reports removes it.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
            continue;
        const std::optional<SentryEvent> event = eventFromReport(file.readAll());
        if (!event) {
            logE(QStringLiteral("Отчёт о сбое не прочитан и удалён [") + name + QLatin1Char(']'));
            QFile::remove(path);
            continue;
        }
        const QString eventId = client.captureEvent(*event);
        // An empty id means the client did not take the event, so the file is left for the next
        // start.
        if (eventId.isEmpty())
            continue;
        logI(QStringLiteral("Отчёт о сбое отправляется [") + name + QStringLiteral("] event[")
             + eventId + QLatin1Char(']'));
        waiting->insert(eventId, path);
    }
    if (waiting->isEmpty())
        return;
    // Both shared pointers are captured by the slot, because it runs after this function has
    // returned and needs the connection to end itself. Answers must arrive after the connect
    // below: one emitted earlier would leave its entry in the map and the slot connected.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&client, &SentryClient::eventAnswered, &client,
                                   [waiting, connection](const QString &eventId, bool accepted) {
                                       // The signal also reports events that are not crash
                                       // reports; for those take() gives an empty path and nothing
                                       // is deleted. A refused report leaves the map too, but its
                                       // file stays for the next start.
                                       const QString path = waiting->take(eventId);
                                       if (accepted && !path.isEmpty()) {
                                           QFile::remove(path);
                                           logI(QStringLiteral("Отчёт о сбое принят [") + eventId
                                                + QLatin1Char(']'));
                                       }
                                       if (waiting->isEmpty())
                                           QObject::disconnect(*connection);
                                   });
}
