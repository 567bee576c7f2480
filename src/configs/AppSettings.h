#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

// Deployment settings: service addresses, credentials, the fallback PIN. Read from an INI
// file: $GUEST_SCREEN_SETTINGS, else guest-screen.ini beside the executable, else
// guest-screen.ini in the per-user config folder. An absent key takes its default, which
// points at the local simulator, so a fresh machine runs without a file.
class AppSettings
{
public:
    static inline const QString kEnvVariable = QStringLiteral("GUEST_SCREEN_SETTINGS");
    static inline const QString kFileName = QStringLiteral("guest-screen.ini");
    static inline const QString kLocalBase = QStringLiteral("http://127.0.0.1:8765");

    // Loads from the first file found (or none). Problems are kept for the log.
    AppSettings();
    // Loads from exactly this file (tests).
    explicit AppSettings(const QString &path);

    QString value(const QString &key) const;
    // The file in use; empty when none was found.
    const QString &path() const { return m_path; }
    // What went wrong reading the file, empty when nothing did.
    const QString &problem() const { return m_problem; }

    static QString defaultValue(const QString &key);
    static QString findFile();
    // Keys whose values never reach a log line.
    static bool isSecret(const QString &key);

private:
    void load(const QString &path);

    QString m_path;
    QString m_problem;
    std::unique_ptr<QSettings> m_settings;
};
