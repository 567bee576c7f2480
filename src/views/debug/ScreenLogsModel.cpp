/*
 * Keeps parsed log lines in m_items and, in m_shown, the positions of those that pass the chips
 * and the search, so a view row is looked up through m_shown first. load() shows the memory buffer
 * at once, then a pool thread parses the file and posts a complete new list back to the UI thread.
 * m_generation tells a current result from an outdated one. setItems() swaps the lines and
 * recompute() only filters them again; both rebuild m_shown inside a model reset. Tags and search
 * text are held in lower case.
 */
#include "ScreenLogsModel.h"

#include "AppPaths.h"
#include "LimitedConsoleOutput.h"
#include "LimitedFileOutput.h"
#include "Log.h"
#include "Logger.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "TextHighlights.h"
#include "ToolsFlushbar.h"
#include "UtilsClock.h"

#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>

namespace {
// Walks the lines backwards, since they come oldest first. It touches nothing but its arguments,
// so load() can run it on the UI thread and on a pool thread alike.
QList<LogItem> logsNewestFirst(const QStringList &lines, bool isOldSession)
{
    QList<LogItem> items;
    items.reserve(lines.size());
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        items << LogItem::fromLine(*it, isOldSession);
    return items;
}

// Buffer lines, newest first, then the file's heading and lines, then the closing heading.
QList<LogItem> logsAssemble(QList<LogItem> items, const QStringList &fileLines, int fileRowLimit)
{
    // No heading for an empty file part, so the first pass of load(), which gives no file lines,
    // shows just the buffer and the closing title.
    if (!fileLines.isEmpty()) {
        items << LogItem::title(QStringLiteral("Old session logs\nLines count[")
                                + QString::number(fileLines.size())
                                + QStringLiteral("]\nMax Cash Size[")
                                + QString::number(fileRowLimit) + QLatin1Char(']'));
        items << logsNewestFirst(fileLines, true);
    }
    // The size is taken before the closing title joins and includes the file heading: 3 buffer
    // lines and 2 file lines give 6.
    items << LogItem::title(QStringLiteral("Logs End\nLines count[") + QString::number(items.size())
                            + QStringLiteral("]\nMax Cash Size[")
                            + QString::number(ScreenLogsModel::kConsoleLimit) + QLatin1Char(']'));
    return items;
}
} // namespace

ScreenLogsModel::ScreenLogsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The chosen tags stay in m_included and m_excluded when the labels change, so a label that comes
// back has its former state. The chip states are announced too, because they are listed per label.
void ScreenLogsModel::setFilters(const QStringList &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    emit filtersChanged();
    emit chipsChanged();
}

// Compares in lower case, so "Request" and "request" are the same tag. A tag is added only while
// it is in neither list, which keeps the two lists disjoint.
ScreenLogsModel::Chip ScreenLogsModel::chipOf(const QString &label) const
{
    const QString lower = label.toLower();
    if (m_included.contains(lower))
        return Chip::Included;
    if (m_excluded.contains(lower))
        return Chip::Excluded;
    return Chip::Neutral;
}

// One state per label in the order of m_filters, so a view can match the two lists by index.
QStringList ScreenLogsModel::chipStates() const
{
    QStringList states;
    for (const QString &label : m_filters) {
        switch (chipOf(label)) {
        case Chip::Included:
            states << QStringLiteral("included");
            break;
        case Chip::Excluded:
            states << QStringLiteral("excluded");
            break;
        case Chip::Neutral:
            states << QStringLiteral("neutral");
            break;
        }
    }
    return states;
}

// A tap moves a neutral chip to included and any other chip back to neutral, so an excluded chip
// needs two taps to become included.
void ScreenLogsModel::tapChip(int index)
{
    if (index < 0 || index >= m_filters.size())
        return;
    const QString lower = m_filters.at(index).toLower();
    switch (chipOf(lower)) {
    case Chip::Included:
        m_included.removeAll(lower);
        break;
    case Chip::Excluded:
        m_excluded.removeAll(lower);
        break;
    case Chip::Neutral:
        m_included << lower;
        break;
    }
    emit chipsChanged();
    recompute();
}

// The counterpart of tapChip(): a neutral chip becomes excluded, and an included one goes to
// neutral first.
void ScreenLogsModel::longPressChip(int index)
{
    if (index < 0 || index >= m_filters.size())
        return;
    const QString lower = m_filters.at(index).toLower();
    switch (chipOf(lower)) {
    case Chip::Included:
        m_included.removeAll(lower);
        break;
    case Chip::Excluded:
        m_excluded.removeAll(lower);
        break;
    case Chip::Neutral:
        m_excluded << lower;
        break;
    }
    emit chipsChanged();
    recompute();
}

void ScreenLogsModel::setSearch(const QString &search)
{
    const QString lower = search.toLower();
    // Compared after lowering, so going from "err" to "ERR" costs no model reset.
    if (lower == m_search)
        return;
    m_search = lower;
    emit searchChanged();
    recompute();
}

void ScreenLogsModel::load()
{
    QStringList buffer;
    // Without a registered console output the buffer stays empty and the list starts with the
    // closing title alone.
    if (Registry::instance().isRegistered<LimitedConsoleOutput>())
        for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
            buffer << event.lines.join(QLatin1Char('\n'));
    QString filePath;
    int rowLimit = 0;
    if (LoggerSetup::isFileOutputRegistered()) {
        const LimitedFileOutput &output = di<LimitedFileOutput>();
        // An output without a file source falls back to the default path. If no file output is
        // registered, the path stays empty, which ends load() early below.
        filePath = output.fileSource() ? output.fileSource()->path()
                                       : LimitedFileOutput::defaultFilePath();
        // Used only as the number in the file's heading; it does not cut the lines.
        rowLimit = LimitedFileOutput::kDefaultMaxRows;
    }
    // The buffer first, at once; the file (up to megabytes) is read and parsed off the UI
    // thread and joins when ready.
    if (!m_excluded.contains(QStringLiteral("request"))
        && !m_included.contains(QStringLiteral("request")))
        m_included << QStringLiteral("request");
    // The "request" tag had to be added before this point, because setItems() below filters with
    // the tags as they are at that moment.
    emit chipsChanged();
    setItems(logsAssemble(logsNewestFirst(buffer, false), {}, rowLimit));
    if (filePath.isEmpty()) {
        emit loaded();
        return;
    }
    m_loading = true;
    emit loadingChanged();
    // Each background read carries its own number. If load() runs twice and hands out 1 and 2, the
    // result numbered 1 is dropped on arrival and only 2 fills the list and ends the loading
    // state.
    const quint64 generation = ++m_generation;
    // The model may be destroyed while the file is being read. The worker only passes this pointer
    // on; it is tested on the UI thread, where the model lives.
    QPointer<ScreenLogsModel> self(this);
    // The worker gets copies of the buffer, the path and the limit and leaves the model's members
    // alone, so no lock is needed.
    QThreadPool::globalInstance()->start([self, generation, buffer, filePath, rowLimit] {
        const QStringList fileLines = FileSource(filePath).readLines();
        QList<LogItem> items = logsAssemble(logsNewestFirst(buffer, false), fileLines, rowLimit);
        // Posted to the application object, not to the model, because the model may be gone by now
        // and must not be touched from this thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, items = std::move(items)]() mutable {
                if (!self || self->m_generation != generation)
                    return;
                // Cleared before the reset, so whoever reacts to the new rows already reads
                // loading as false.
                self->m_loading = false;
                // Replaces the buffer-only list as a whole. The items are parsed anew, so lines
                // expanded during the read do not keep that state.
                self->setItems(std::move(items));
                emit self->loadingChanged();
                emit self->loaded();
            },
            Qt::QueuedConnection);
    });
}

void ScreenLogsModel::loadLines(const QStringList &bufferLines, const QStringList &fileLines,
                                int fileRowLimit)
{
    // Makes a background result still under way outdated, so it cannot overwrite the lines given
    // here.
    ++m_generation;
    setItems(logsAssemble(logsNewestFirst(bufferLines, false), fileLines, fileRowLimit));
}

void ScreenLogsModel::setItems(QList<LogItem> items)
{
    int failures = 0;
    for (const LogItem &item : items)
        if (!item.parseError.isEmpty())
            ++failures;
    LogFilter filter { m_included, m_excluded, m_search };
    // m_shown holds positions in m_items, so both must change between begin and end; a view
    // reading in between would pair old positions with new lines.
    beginResetModel();
    m_items = std::move(items);
    m_shown = filter.shown(m_items);
    endResetModel();
    emit countChanged();
    // One message with the total instead of one per line, sent after the reset is complete.
    if (failures > 0 && Registry::instance().isRegistered<Logger>())
        di<Logger>().errorTag(QStringLiteral("ScreenLogs"),
                              QStringLiteral("request lines not read: ")
                                  + QString::number(failures));
}

// Leaves m_items alone, so expanded lines stay expanded while the chips or the search change. A
// full reset is used because any number of rows may come or go.
void ScreenLogsModel::recompute()
{
    LogFilter filter { m_included, m_excluded, m_search };
    beginResetModel();
    m_shown = filter.shown(m_items);
    endResetModel();
    emit countChanged();
}

QString ScreenLogsModel::shownText(const LogItem &item) const
{
    const QString &text = item.kind == LogItem::Kind::Request ? item.url : item.displayText;
    // left() returns the whole text when it is shorter: a line of 150 characters is shown
    // complete, one of 500 is cut to 200 until expanded.
    return text.left(item.expanded ? kExpandedLength : kCollapsedLength);
}

void ScreenLogsModel::toggle(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // The flag is set on the item in m_items, not on the row, so it follows the line when
    // filtering moves it.
    LogItem &item = m_items[m_shown.at(row)];
    item.expanded = !item.expanded;
    // No roles are named, so the view reads them all again: text, highlights and request payload
    // depend on the flag too.
    emit dataChanged(index(row), index(row));
}

void ScreenLogsModel::copy(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // The raw text goes out uncut, whatever length the row shows.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shownItem(row).rawText);
    if (Registry::instance().isRegistered<ToolsFlushbar>())
        di<ToolsFlushbar>().showMessage(QStringLiteral("Скопировано"));
}

QVariantMap ScreenLogsModel::requestPayload(int row) const
{
    if (row < 0 || row >= m_shown.size())
        return {};
    const LogItem &item = shownItem(row);
    QVariantList entries;
    const auto add = [&entries](const QString &key, const QVariant &value) {
        entries << QVariantMap { { QStringLiteral("key"), key },
                                 { QStringLiteral("value"), value } };
    };
    // A request without a code gets no entry at all.
    if (item.code)
        add(QStringLiteral("Code"), *item.code);
    // Parsed headers are preferred, the unparsed text is the fallback, and with neither the entry
    // is left out. The body below is added in every case.
    if (item.headersJson)
        add(QStringLiteral("Headers"), JsonText::dump(*item.headersJson));
    else if (item.headers)
        add(QStringLiteral("Headers"), *item.headers);
    add(QStringLiteral("Body"), item.dataJson ? JsonText::dump(*item.dataJson) : item.data);
    return { { QStringLiteral("title"), QString() }, { QStringLiteral("entries"), entries } };
}

QString ScreenLogsModel::allText() const
{
    QString text;
    for (const LogItem &item : m_items)
        text += item.rawText + QLatin1Char('\n');
    return text;
}

QString ScreenLogsModel::suggestedFileName() const
{
    // Microseconds to milliseconds: 1700000000123456 gives "logs-1700000000123.txt".
    return QStringLiteral("logs-") + QString::number(UtilsClock::nowMicros() / 1000)
        + QStringLiteral(".txt");
}

QUrl ScreenLogsModel::suggestedFileUrl() const
{
    return QUrl::fromLocalFile(QDir(AppPaths::documentsFolder()).filePath(suggestedFileName()));
}

namespace {
// Writes `text` to `path` (replacing it); a failure is logged and shown as an error toast.
bool logsWriteFile(const QString &path, const QString &text)
{
    // QSaveFile does not create folders, so a missing one is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes to a temporary file that takes the target's place in commit(), so a failed save
    // leaves an existing file as it was. A failed write() also makes commit() return false, which
    // is why its own result is not checked.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(text.toUtf8());
        if (out.commit())
            return true;
    }
    logE(QStringLiteral("Failed save logs"), path + QStringLiteral(" - ") + out.errorString());
    if (Registry::instance().isRegistered<ToolsFlushbar>())
        di<ToolsFlushbar>().showError(QStringLiteral("Не удалось сохранить: ") + path);
    return false;
}
} // namespace

bool ScreenLogsModel::saveTo(const QUrl &file)
{
    // A URL without the file scheme, such as a bare path, is taken as text.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        return false;
    if (!logsWriteFile(path, allText()))
        return false;
    if (Registry::instance().isRegistered<ToolsFlushbar>())
        di<ToolsFlushbar>().showMessage(QStringLiteral("Saved"));
    return true;
}

QStringList ScreenLogsModel::lineActions() const
{
    return { QStringLiteral("Копировать"), QStringLiteral("Сохранить в файл") };
}

// The numbers are positions in lineActions(), so both must change together; other numbers do
// nothing.
void ScreenLogsModel::lineAction(int row, int action)
{
    if (action == 0)
        copy(row);
    else if (action == 1)
        saveLine(row);
}

QString ScreenLogsModel::saveLine(int row)
{
    if (row < 0 || row >= m_shown.size())
        return {};
    const QString path
        = QDir(AppPaths::documentsFolder())
              .filePath(QStringLiteral("request-") + QString::number(UtilsClock::nowMicros() / 1000)
                        + QStringLiteral(".txt"));
    if (!logsWriteFile(path, shownItem(row).rawText))
        return {};
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(path);
    if (Registry::instance().isRegistered<ToolsFlushbar>())
        di<ToolsFlushbar>().showMessage(QStringLiteral("Saved: ") + path);
    return path;
}

int ScreenLogsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ScreenLogsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const LogItem &item = shownItem(index.row());
    const bool request = item.kind == LogItem::Kind::Request;
    switch (role) {
    case DateRole:
        return item.dateText;
    case TextRole:
        return shownText(item);
    case ColorRole:
        // Error is tested first and wins over warning.
        return item.isError()  ? QColor(Qt::red)
            : item.isWarning() ? QColor(Qt::yellow)
                               : QColor(Qt::white);
    case TextColorRole:
        if (request)
            return item.hasError() ? QColor(Qt::red) : QColor(0x21, 0x96, 0xF3);
        if (item.kind == LogItem::Kind::Title)
            return QColor(Qt::red);
        // Old session lines are white at 60 % opacity (153 of 255), which sets them apart from the
        // current ones.
        return item.isOldSession ? QColor(255, 255, 255, 153) : QColor(Qt::white);
    case IsRequestRole:
        return request;
    case ExpandedRole:
        return item.expanded;
    case HighlightsRole:
        // Marked only when the line holds the search text; what lies beyond the cut is not.
        if (m_search.isEmpty() || !item.lowerText.contains(m_search))
            return QVariantList();
        // Searches the same cut text that TextRole returns, so the positions fit what the view
        // draws.
        return TextHighlights::find(shownText(item), m_search);
    case RawRole:
        return item.rawText;
    case RequestPayloadRole:
        // Built for expanded requests only, which spares dumping the JSON of every visible row.
        return request && item.expanded ? requestPayload(index.row()) : QVariantMap();
    default:
        return {};
    }
}

// QML delegates bind to these names, so renaming one here breaks them without a compile error.
QHash<int, QByteArray> ScreenLogsModel::roleNames() const
{
    return { { DateRole, "dateText" },
             { TextRole, "shownText" },
             { ColorRole, "itemColor" },
             { TextColorRole, "textColor" },
             { IsRequestRole, "isRequest" },
             { ExpandedRole, "expanded" },
             { HighlightsRole, "highlights" },
             { RawRole, "rawText" },
             { RequestPayloadRole, "requestPayload" } };
}
