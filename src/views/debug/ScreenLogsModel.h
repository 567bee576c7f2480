#pragma once

#include "LogFilter.h"
#include "LogItem.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The log viewer's lines: the in-memory buffer and, read and parsed off the UI thread, the
// log file of earlier sessions, newest first; tag chips and a search pick what is shown.
class ScreenLogsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList filters READ filters WRITE setFilters NOTIFY filtersChanged FINAL)
    // One of "neutral", "included", "excluded" per filter label.
    Q_PROPERTY(QStringList chipStates READ chipStates NOTIFY chipsChanged FINAL)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged FINAL)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged FINAL)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY countChanged FINAL)
    // The buttons above an expanded line: copy, and save as a file.
    Q_PROPERTY(QStringList lineActions READ lineActions CONSTANT FINAL)

public:
    enum Role {
        DateRole = Qt::UserRole + 1,
        TextRole, // displayText, or the address of a request, cut to 200 (2000 expanded)
        ColorRole,
        TextColorRole,
        IsRequestRole,
        ExpandedRole,
        HighlightsRole,
        RawRole,
        RequestPayloadRole, // requestPayload() of an expanded request line, else empty
    };

    static constexpr int kCollapsedLength = 200;
    static constexpr int kExpandedLength = 2000;
    static constexpr int kConsoleLimit = 1000;

    explicit ScreenLogsModel(QObject *parent = nullptr);

    QStringList filters() const { return m_filters; }
    void setFilters(const QStringList &filters);
    QStringList chipStates() const;
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool isLoading() const { return m_loading; }
    int totalCount() const { return int(m_items.size()); }
    int shownCount() const { return int(m_shown.size()); }

    // Reads the buffer now and the log file in the background; `loaded` follows.
    Q_INVOKABLE void load();
    // Lines given directly (tests, benchmarks): buffer lines and file lines, oldest first.
    void loadLines(const QStringList &bufferLines, const QStringList &fileLines, int fileRowLimit);

    Q_INVOKABLE void tapChip(int index);
    Q_INVOKABLE void longPressChip(int index);
    Q_INVOKABLE void toggle(int row);
    // Puts the raw line on the clipboard and shows "Скопировано".
    Q_INVOKABLE void copy(int row);
    // {"title", "entries"} of a request line for the data tree: Code, Headers, Body.
    Q_INVOKABLE QVariantMap requestPayload(int row) const;
    // Every raw line (not only the shown ones), each followed by "\n".
    Q_INVOKABLE QString allText() const;
    Q_INVOKABLE QString suggestedFileName() const;
    // The save dialog's suggestion: suggestedFileName() in the program's documents folder.
    Q_INVOKABLE QUrl suggestedFileUrl() const;
    // Writes allText() to the chosen file and shows "Saved"; a failure is logged and shown,
    // the answer is then false.
    Q_INVOKABLE bool saveTo(const QUrl &file);
    QStringList lineActions() const;
    // The line's button `action` (an index of lineActions).
    Q_INVOKABLE void lineAction(int row, int action);
    // Saves the raw line as "request-<ms>.txt" in the program's documents folder, puts the
    // path on the clipboard and shows it; returns the path, empty (logged, shown) on a failure.
    Q_INVOKABLE QString saveLine(int row);

    const QList<LogItem> &items() const { return m_items; }
    const LogItem &shownItem(int row) const { return m_items.at(m_shown.at(row)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void filtersChanged();
    void chipsChanged();
    void searchChanged();
    void loadingChanged();
    void countChanged();
    void loaded();

private:
    enum class Chip { Neutral, Included, Excluded };
    // Replaces the lines and the shown rows within one model reset (until it begins, the rows
    // answer for the old lines).
    void setItems(QList<LogItem> items);
    // The shown rows again for the current chips and search.
    void recompute();
    Chip chipOf(const QString &label) const;
    QString shownText(const LogItem &item) const;

    QStringList m_filters;
    QStringList m_included;
    QStringList m_excluded;
    QString m_search;
    bool m_loading = false;
    quint64 m_generation = 0;
    QList<LogItem> m_items;
    QList<int> m_shown;
};
