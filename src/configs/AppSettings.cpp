#include "AppSettings.h"

#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {
const QHash<QString, QString> &defaults()
{
    static const QHash<QString, QString> values = {
        { QStringLiteral("services/authUrl"), AppSettings::kLocalBase + QStringLiteral("/auth") },
        { QStringLiteral("services/payloadsUrl"),
          AppSettings::kLocalBase + QStringLiteral("/payloads") },
        { QStringLiteral("services/terminalsUrl"),
          AppSettings::kLocalBase + QStringLiteral("/terminals") },
        { QStringLiteral("auth/password"), QStringLiteral("guest-screen-local") },
        { QStringLiteral("terminals/fallbackPin"), QStringLiteral("0000") },
        { QStringLiteral("config/host"), AppSettings::kLocalBase + QStringLiteral("/config") },
        { QStringLiteral("config/id"), QString() },
        { QStringLiteral("config/apiKey"), QString() },
        { QStringLiteral("config/devServerUrl"), QString() },
        { QStringLiteral("loki/url"),
          AppSettings::kLocalBase + QStringLiteral("/loki/api/v1/push/mobile") },
        { QStringLiteral("loki/user"), QStringLiteral("guest-screen") },
        { QStringLiteral("loki/password"), QString() },
        { QStringLiteral("sentry/dsn"), QStringLiteral("http://public@127.0.0.1:8765/1") },
        { QStringLiteral("figma/host"), QStringLiteral("https://api.figma.com") },
        { QStringLiteral("figma/token"), QString() },
        { QStringLiteral("display/screen"), QString() },
        { QStringLiteral("display/staleAfterSeconds"), QStringLiteral("30") },
        { QStringLiteral("health/summarySeconds"), QStringLiteral("1800") },
    };
    return values;
}
} // namespace

AppSettings::AppSettings()
{
    load(findFile());
}

AppSettings::AppSettings(const QString &path)
{
    load(path);
}

QString AppSettings::findFile()
{
    const QString fromEnv = qEnvironmentVariable(kEnvVariable.toUtf8().constData());
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    const QString config = AppPaths::configFolder();
    const QString user = QDir(config).filePath(kFileName);
    if (!config.isEmpty() && QFileInfo::exists(user))
        return user;
    return {};
}

void AppSettings::load(const QString &path)
{
    m_path = path;
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        m_problem = QStringLiteral("settings file not found: ") + path;
        return;
    }
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError) {
        m_problem = QStringLiteral("settings file unreadable or malformed, defaults used: ") + path;
        return;
    }
    m_settings = std::move(settings);
}

QString AppSettings::defaultValue(const QString &key)
{
    return defaults().value(key);
}

QString AppSettings::value(const QString &key) const
{
    if (m_settings && m_settings->contains(key)) {
        const QVariant v = m_settings->value(key);
        // A value with a comma comes back as a list from INI files; join it again.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    }
    return defaultValue(key);
}

bool AppSettings::isSecret(const QString &key)
{
    return key == QLatin1String("auth/password") || key == QLatin1String("terminals/fallbackPin")
        || key == QLatin1String("config/apiKey") || key == QLatin1String("loki/password")
        || key == QLatin1String("figma/token") || key == QLatin1String("sentry/dsn");
}
