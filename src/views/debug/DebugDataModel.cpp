/*
 * Flattens a payload of named items and nested values into list rows with search marks.
 * setPayload() and toggle() change the state inside rebuild(), which drops the rows and walks the
 * payload again, so a row number holds only until the next such call. The rows and the set of open
 * lists keep raw pointers into m_payload and must not outlive its values. A search leaves the rows
 * in place and changes their match and highlight roles, while exportText() hands it to the
 * payload.
 */
#include "DebugDataModel.h"

#include "AppPaths.h"

#include "DebugValueList.h"
#include "DebugValueSimple.h"
#include "Log.h"
#include "Registry.h"
#include "TextHighlights.h"
#include "ToolsFlushbar.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

DebugDataModel::DebugDataModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void DebugDataModel::setPayload(const DebugPayload &payload)
{
    // The rows point into the payload's values: they go with it, inside the reset.
    rebuild([this, &payload] {
        m_payload = payload;
        // The set holds addresses of the old payload's values, which would dangle or match an
        // unrelated new value.
        m_expanded.clear();
    });
    emit payloadChanged();
}

void DebugDataModel::setPayloadMap(const QVariantMap &map)
{
    setPayload(DebugPayload::fromVariant(map));
}

void DebugDataModel::setSearch(const QString &search)
{
    const QString lower = search.toLower();
    if (lower == m_search)
        return;
    m_search = lower;
    emit searchChanged();
    // The rows stay the same, so only the two roles that depend on the search are announced; open
    // lists and the scroll position survive typing.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { MatchRole, HighlightsRole });
}

// Adds the value's row, then, for an open list, its children one level deeper by recursion. An
// open list at depth 0 holding a closed one gives rows at depths 0 and 1, and nothing from inside
// the closed one.
void DebugDataModel::addValue(const DebugValuePtr &value, int depth)
{
    Row row;
    row.depth = depth;
    row.value = value.get();
    if (value->isList()) {
        row.kind = QStringLiteral("list");
        row.text = value->name();
        m_rows << row;
        if (m_expanded.contains(value.get()))
            for (const DebugValuePtr &child : static_cast<const DebugValueList &>(*value).values())
                addValue(child, depth + 1);
        return;
    }
    row.kind = QStringLiteral("simple");
    row.text = value->name() + QStringLiteral(": ")
        + static_cast<const DebugValueSimple &>(*value).value();
    m_rows << row;
}

void DebugDataModel::rebuild(const std::function<void()> &change)
{
    beginResetModel();
    if (change)
        change();
    m_rows.clear();
    const QList<DebugItem> &items = m_payload.getItems();
    for (int i = 0; i < items.size(); ++i) {
        const DebugItem &item = items.at(i);
        // Remembers where this item's rows begin, so the gap goes to its header or, without a
        // name, to its first value. An item that adds no rows leaves the size at start, and the
        // test below then keeps the index in range.
        const qsizetype start = m_rows.size();
        if (!item.name().isEmpty()) {
            Row header;
            header.kind = QStringLiteral("header");
            header.text = item.name();
            header.itemIndex = i;
            m_rows << header;
        }
        for (const DebugValuePtr &value : item.values())
            addValue(value, 0);
        // 20 pixels above every item but the first.
        if (i > 0 && m_rows.size() > start)
            m_rows[start].gapAbove = true;
    }
    endResetModel();
    emit countChanged();
}

void DebugDataModel::toggle(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).kind != QLatin1String("list"))
        return;
    // Taken before the rebuild, which clears the rows. Closing a list removes that list alone from
    // the set, so open lists inside it are open again when it is reopened.
    const DebugValue *value = m_rows.at(row).value;
    rebuild([this, value] {
        if (m_expanded.contains(value))
            m_expanded.remove(value);
        else
            m_expanded.insert(value);
    });
}

QString DebugDataModel::exportText() const
{
    return m_payload.toFilteredText(m_search);
}

QString DebugDataModel::shareFilePath()
{
    return QDir(AppPaths::documentsFolder()).filePath(QStringLiteral("debug.txt"));
}

QString DebugDataModel::share() const
{
    const QString path = shareFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes to a temporary file that replaces the old one on commit(), so a failure leaves the
    // earlier export whole. A failed write() needs no check of its own: commit() then returns
    // false.
    QSaveFile file(path);
    const auto failed = [&path, &file] {
        logE(QStringLiteral("Failed save debug data"),
             path + QStringLiteral(" - ") + file.errorString());
        // The message bar is optional; without it the failure still reaches the log.
        if (Registry::instance().isRegistered<ToolsFlushbar>())
            di<ToolsFlushbar>().showError(QStringLiteral("Не удалось сохранить: ") + path);
        return QString();
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    file.write(exportText().toUtf8());
    if (!file.commit())
        return failed();
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(path);
    if (Registry::instance().isRegistered<ToolsFlushbar>())
        di<ToolsFlushbar>().showMessage(QStringLiteral("Saved: ") + path);
    return path;
}

int DebugDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DebugDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case TextRole:
        return row.text;
    case DepthRole:
        return row.depth;
    case GapAboveRole:
        return row.gapAbove;
    case ExpandedRole:
        // Header rows carry no value, so the pointer is tested first.
        return row.value && m_expanded.contains(row.value);
    // The row's own text wins over its contents: a list whose name and child both match answers
    // "name". "child" tells that the match lies deeper, even while the list is closed and the
    // matching row does not exist.
    case MatchRole: {
        if (m_search.isEmpty())
            return QStringLiteral("plain");
        if (row.kind == QLatin1String("simple"))
            return row.text.contains(m_search, Qt::CaseInsensitive) ? QStringLiteral("name")
                                                                    : QStringLiteral("plain");
        if (row.text.contains(m_search, Qt::CaseInsensitive))
            return QStringLiteral("name");
        // A header has no value pointer, so its contents are reached through the item's index in
        // the payload.
        if (row.kind == QLatin1String("header")) {
            for (const DebugValuePtr &value : m_payload.getItems().at(row.itemIndex).values())
                if (value->containsText(m_search))
                    return QStringLiteral("child");
            return QStringLiteral("plain");
        }
        return row.value->containsText(m_search) ? QStringLiteral("child")
                                                 : QStringLiteral("plain");
    }
    case HighlightsRole:
        return TextHighlights::find(row.text, m_search);
    default:
        return {};
    }
}

QHash<int, QByteArray> DebugDataModel::roleNames() const
{
    return { { KindRole, "kind" },         { TextRole, "text" },   { DepthRole, "depth" },
             { ExpandedRole, "expanded" }, { MatchRole, "match" }, { HighlightsRole, "highlights" },
             { GapAboveRole, "gapAbove" } };
}
