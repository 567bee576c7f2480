#pragma once

#include "AppSettingsReader.h"

#include <QHash>
#include <QList>
#include <QString>

// Deployment settings: service addresses, credentials, the fallback PIN. Read from an INI
// file: $GUEST_SCREEN_SETTINGS, else guest-screen.ini beside the executable, else
// guest-screen.ini in the per-user config folder. An absent key takes its default, which
// points at the local simulator, so a fresh machine runs without a file. A broken line, an
// unknown key or a value that does not parse costs only itself: it is kept as a problem with
// its line number and the key keeps its default.
class AppSettings
{
public:
    using Key = AppSettingsReader::Key;
    using Problem = AppSettingsReader::Problem;
    enum class Source { Default, File };

    static inline const QString kEnvVariable = QStringLiteral("GUEST_SCREEN_SETTINGS");
    static inline const QString kFileName = QStringLiteral("guest-screen.ini");
    static inline const QString kLocalBase = QStringLiteral("http://127.0.0.1:8765");
    // A settings file is a few hundred bytes; anything this large is not one.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Loads from the first file found (or none). Problems are kept for the log.
    AppSettings();
    // Loads from exactly this file (tests, --check-config).
    explicit AppSettings(const QString &path);

    QString value(const QString &key) const;
    Source source(const QString &key) const;
    // The line the value came from; 0 for a default.
    int lineOf(const QString &key) const;
    // The file looked at; empty when none was found.
    const QString &path() const { return m_path; }
    // Whether that file was read (it may still have had problems).
    bool fileRead() const { return m_fileRead; }
    // Everything that went wrong, in line order; line 0 is the file as a whole.
    const QList<Problem> &problems() const { return m_problems; }
    // "file:line: text" (or "file: text" for the file as a whole).
    QString problemText(const Problem &problem) const;

    // Writes which file was read (or, at warning level, that the defaults are used) and
    // every problem to the log. Values are never written.
    void logReport() const;

    // Every key the program reads, in the order of the documentation.
    static const QList<Key> &keys();
    static const Key *key(const QString &name);
    static QString defaultValue(const QString &key);
    static QString findFile();
    // The places findFile() looks, in order (for messages).
    static QStringList searchedPlaces();
    // Keys whose values never reach a log line.
    static bool isSecret(const QString &key);
    // A value as it may be shown: a secret masked, empty ones named so.
    static QString shownValue(const QString &key, const QString &value);

private:
    void load(const QString &path);

    QString m_path;
    bool m_fileRead = false;
    QList<Problem> m_problems;
    QHash<QString, AppSettingsReader::Entry> m_values;
};
