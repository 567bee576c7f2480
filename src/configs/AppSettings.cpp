/*
 * Holds the table of known settings with their defaults and overlays it with what one INI file
 * supplies. A constructor picks the path, load() hands the bytes and the table to
 * AppSettingsReader, and the accepted entries and problems are kept in the object. Lookups try
 * those entries first and fall back to the table, so a missing or unreadable file leaves a working
 * set of defaults. Nothing is logged while loading; logReport() does that later from the kept
 * state.
 */
#include "AppSettings.h"

#include "AppPaths.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
using Kind = AppSettingsReader::Kind;

// The braces fill Key by position, so a field added to or moved in that struct has to be matched
// here. The two zeros are min and max, which only numbers use.
AppSettingsReader::Key text(const char *name, QString value, const char *meaning,
                            bool secret = false)
{
    return { QString::fromLatin1(name), std::move(value), Kind::Text, secret, 0, 0,
             QString::fromUtf8(meaning) };
}

AppSettingsReader::Key url(const char *name, QString value, const char *meaning)
{
    return { QString::fromLatin1(name), std::move(value), Kind::Url, false, 0, 0,
             QString::fromUtf8(meaning) };
}

QList<AppSettingsReader::Key> makeKeys()
{
    const QString base = AppSettings::kLocalBase;
    return {
        url("services/authUrl", base + QStringLiteral("/auth"), "authentication service base URL"),
        url("services/payloadsUrl", base + QStringLiteral("/payloads"),
            "payloads service base URL"),
        url("services/terminalsUrl", base + QStringLiteral("/terminals"),
            "terminals service base URL"),
        text("auth/password", QStringLiteral("guest-screen-local"), "password of the token request",
             true),
        text("terminals/fallbackPin", QStringLiteral("0000"),
             "settings PIN when the terminal sent none; empty: no PIN", true),
        // A bare host is taken as https://host (the build configuration's rule).
        text("config/host", base + QStringLiteral("/config"), "configuration service base URL"),
        text("config/id", QString(), "configuration id; empty: the shipped configuration only"),
        text("config/apiKey", QString(), "configuration service key", true),
        url("config/devServerUrl", QString(), "configuration service of debug builds"),
        url("loki/url", base + QStringLiteral("/loki/api/v1/push/mobile"), "Loki push endpoint"),
        text("loki/user", QStringLiteral("guest-screen"), "Loki user"),
        text("loki/password", QString(), "Loki password", true),
        { QStringLiteral("sentry/dsn"), QStringLiteral("http://public@127.0.0.1:8765/1"), Kind::Dsn,
          true, 0, 0, QStringLiteral("Sentry DSN (client key URL); empty: no reports") },
        text("sentry/environment", QStringLiteral("production"),
             "the environment error reports name"),
        url("figma/host", QStringLiteral("https://api.figma.com"), "Figma REST API host"),
        text("figma/token", QString(), "Figma token of the design-overlay tool", true),
        text("display/screen", QString(),
             "the monitor: screen name, serial number or index; empty: the first non-primary"),
        { QStringLiteral("health/summarySeconds"), QStringLiteral("1800"), Kind::Number, false, 1,
          86400, QStringLiteral("the link health window: one summary and one latency line each") },
    };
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

const QList<AppSettings::Key> &AppSettings::keys()
{
    // Built on the first call and never changed afterwards, so the pointers key() hands out stay
    // valid until the program ends.
    static const QList<Key> list = makeKeys();
    return list;
}

// Takes the full "section/name", matched exactly and with case; an unknown name gives nullptr,
// which callers have to test.
const AppSettings::Key *AppSettings::key(const QString &name)
{
    for (const Key &k : keys())
        if (k.name == name)
            return &k;
    return nullptr;
}

// Repeats the order of findFile() for messages; a place added to one belongs in the other too.
QStringList AppSettings::searchedPlaces()
{
    QStringList places { QStringLiteral("$") + kEnvVariable };
    // applicationDirPath() needs an application object, and settings may be read before one
    // exists.
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
    const QString config = AppPaths::configFolder();
    if (!config.isEmpty())
        places << QDir(config).filePath(kFileName);
    return places;
}

QString AppSettings::findFile()
{
    const QString fromEnv = qEnvironmentVariable(kEnvVariable.toUtf8().constData());
    // Returned without looking whether the file exists, so that a mistyped path is reported by
    // load() instead of silently giving way to another file.
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    const QString config = AppPaths::configFolder();
    const QString user = QDir(config).filePath(kFileName);
    // An empty folder name would make QDir mean the working directory, so a file that happens to
    // lie there must not be taken for the user's.
    if (!config.isEmpty() && QFileInfo::exists(user))
        return user;
    return {};
}

void AppSettings::load(const QString &path)
{
    // Set before anything can fail, because problemText() and logReport() name the file even when
    // it was not read.
    m_path = path;
    // No file at all is not a problem entry; logReport() recognises it by the empty path.
    if (path.isEmpty())
        return;
    QFile file(path);
    // Also turns away a folder of that name. This and the next two early returns leave m_fileRead
    // false and m_values empty, so lookups give defaults.
    if (!QFileInfo(path).isFile()) {
        m_problems.append({ 0, QStringLiteral("settings file not found; the defaults are used") });
        return;
    }
    // A file of exactly 1048576 bytes still passes; one byte more is refused before any of it is
    // read.
    if (file.size() > kMaxFileBytes) {
        m_problems.append({ 0,
                            QStringLiteral("larger than %1 bytes, not a settings file; the "
                                           "defaults are used")
                                .arg(kMaxFileBytes) });
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_problems.append({ 0,
                            QStringLiteral("cannot be read (%1); the defaults are used")
                                .arg(file.errorString()) });
        return;
    }
    // The read is capped as well, in case the file grows after its size was checked.
    const AppSettingsReader::Result result
        = AppSettingsReader::read(file.read(kMaxFileBytes), keys());
    m_fileRead = true;
    m_values = result.values;
    m_problems = result.problems;
}

// An unknown name gives an empty text, the same as a key whose default is empty; key() tells the
// two apart.
QString AppSettings::defaultValue(const QString &name)
{
    const Key *k = key(name);
    return k ? k->defaultValue : QString();
}

QString AppSettings::value(const QString &name) const
{
    const auto it = m_values.constFind(name);
    // Presence decides, not content: a line "dsn=" under [sentry] stores an empty value, which is
    // returned in place of the non-empty default and turns the reports off.
    return it != m_values.cend() ? it->value : defaultValue(name);
}

AppSettings::Source AppSettings::source(const QString &name) const
{
    // Says where the value came from, not whether it differs: a file line repeating the default
    // still counts as File.
    return m_values.contains(name) ? Source::File : Source::Default;
}

int AppSettings::lineOf(const QString &name) const
{
    const auto it = m_values.constFind(name);
    return it != m_values.cend() ? it->line : 0;
}

QString AppSettings::problemText(const Problem &problem) const
{
    if (problem.line <= 0)
        return m_path + QStringLiteral(": ") + problem.text;
    return QStringLiteral("%1:%2: %3").arg(m_path).arg(problem.line).arg(problem.text);
}

void AppSettings::logReport() const
{
    // The empty path has to be tested first, since m_fileRead is false in that case too.
    if (m_path.isEmpty())
        logW(QStringLiteral("Файл настроек не найден [%1], используются локальные значения по "
                            "умолчанию")
                 .arg(searchedPlaces().join(QStringLiteral(", "))));
    else if (!m_fileRead)
        logW(QStringLiteral("Файл настроек не прочитан [%1], используются локальные значения по "
                            "умолчанию")
                 .arg(m_path));
    else
        logI(QStringLiteral("Настройки прочитаны из [%1], ключей из файла: %2")
                 .arg(m_path)
                 .arg(m_values.size()));
    // Runs after each of the three outcomes, so the reason a file was not read follows its
    // warning.
    for (const Problem &problem : m_problems)
        logW(QStringLiteral("Ошибка в настройках [%1]").arg(problemText(problem)));
}

bool AppSettings::isSecret(const QString &name)
{
    const Key *k = key(name);
    // An unknown name counts as not secret, so shownValue() returns its value as it is.
    return k && k->secret;
}

QString AppSettings::shownValue(const QString &name, const QString &value)
{
    // Tested before secrecy, so that a secret nobody has set shows as empty rather than as set.
    // The mask has a fixed length and does not reveal how long the value is.
    if (value.isEmpty())
        return QStringLiteral("(empty)");
    if (isSecret(name))
        return QStringLiteral("******** (set)");
    return value;
}
