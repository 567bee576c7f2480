#pragma once

#include "DebugPayload.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The debug data tree as rows: item headers, simple values and lists, children of an
// expanded list right after it. Every list starts collapsed; a tap toggles it.
class DebugDataModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY payloadChanged FINAL)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged FINAL)
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged FINAL)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "header", "simple", "list"
        TextRole,
        DepthRole,
        ExpandedRole,
        // header: "plain", "name" (occurrences marked), "child" (red on red); list: "plain",
        // "name", "child".
        MatchRole,
        HighlightsRole,
        GapAboveRole,
    };

    explicit DebugDataModel(QObject *parent = nullptr);

    void setPayload(const DebugPayload &payload);
    const DebugPayload &payload() const { return m_payload; }
    // {"title", "entries": [{"key", "value"}]} as views hand it over.
    Q_INVOKABLE void setPayloadMap(const QVariantMap &map);

    QString title() const { return m_payload.title(); }
    QString search() const { return m_search; }
    // Lower-cased as typed.
    void setSearch(const QString &search);

    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE QString exportText() const;
    // Writes the export to "debug.txt" in the program's documents folder (AppPaths, replacing
    // it), puts the file's path on the clipboard and shows it; returns the path. A failure is
    // logged and shown; the answer is then empty.
    Q_INVOKABLE QString share() const;
    static QString shareFilePath();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountProperty() const { return int(m_rows.size()); }

signals:
    void payloadChanged();
    void searchChanged();
    void countChanged();

private:
    struct Row
    {
        QString kind;
        QString text;
        int depth = 0;
        const DebugValue *value = nullptr;
        int itemIndex = -1;
        bool gapAbove = false;
    };
    // Applies `change` (to the payload or the open lists) and lays the rows out again, all
    // within one model reset: until it begins, the rows answer for the old state.
    void rebuild(const std::function<void()> &change = {});
    void addValue(const DebugValuePtr &value, int depth);

    DebugPayload m_payload;
    QString m_search;
    QSet<const DebugValue *> m_expanded;
    QList<Row> m_rows;
};
