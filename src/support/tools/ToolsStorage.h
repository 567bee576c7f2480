#pragma once

#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <optional>

// The persistent key-value store of strings and booleans. Kept as one JSON file in the
// per-user app data folder; writes are saved shortly after they are made (coalesced) and
// on destruction, through an atomic replace so a crash never leaves half a file.
class ToolsStorage
{
public:
    static inline const QString kFileName = QStringLiteral("storage.json");
    // A save that failed is tried again this much later (and by every later change).
    static constexpr int kRetryMs = 2000;

    ToolsStorage();
    ~ToolsStorage();

    // Opens the store (a second call does nothing). A corrupt or unreadable file is logged,
    // kept aside as "<file>.corrupt", and replaced by an empty store.
    void init();
    bool isReady() const { return m_ready; }

    QString getString(const QString &key) const;
    std::optional<QString> getStringNullable(const QString &key) const;
    void putString(const QString &key, const QString &value);
    bool getBool(const QString &key, bool withLogs = true) const;
    void putBool(const QString &key, bool value);
    void remove(const QString &key);

    // Writes pending changes now. When that fails they stay pending and are retried.
    void flush();
    bool isDirty() const { return m_dirty; }

    static QString defaultFilePath();
    // Overrides where the store lives (tests); empty restores the default.
    static void setFilePathOverride(const QString &path);

private:
    void requireReady() const;
    void scheduleSave();
    void log(const QString &text) const;

    QString m_path;
    QJsonObject m_values;
    bool m_ready = false;
    bool m_dirty = false;
    QTimer m_saveTimer;
};
