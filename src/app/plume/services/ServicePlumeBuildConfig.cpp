/*
 * Loads the build configuration and pushes it into the design. init() tries the asset file
 * synchronously and otherwise goes through initDev(), which fetches over the network, sets the
 * result, then fetches again for the fonts; a failure in that chain ends in debugConfig(). Both
 * routes meet in setBuildConfig(), which keeps a configuration only if ServicePlumeDesign accepts
 * it. The debug URL, secret and loaded flag are process-wide, so they must be set before init() to
 * influence it.
 */
#include "ServicePlumeBuildConfig.h"

#include "AppAssetsPath.h"
#include "AppSettings.h"
#include "Log.h"
#include "Logger.h"
#include "PlumeJson.h"
#include "Registry.h"
#include "SecretStore.h"
#include "ServicePlumeDesign.h"
#include "ToolsStorage.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <utility>

namespace {
// An empty optional means the built-in value applies; a set but empty string still counts as an
// override.
struct DebugValues
{
    std::optional<QString> url;
    std::optional<QString> secret;
    // While true, init() skips the asset file and goes straight to the back end.
    bool loaded = false;
};

DebugValues &debugValues()
{
    static DebugValues values;
    return values;
}

// Falls back to the default value when AppSettings is not registered, so the static URL and secret
// builders also work before registration.
QString setting(const QString &key)
{
    if (Registry::instance().isRegistered<AppSettings>())
        return di<AppSettings>().value(key);
    return AppSettings::defaultValue(key);
}

// Info level with an error text: the failures of this service that it recovers from.
void infoWithError(const char *fn, const QString &message, const QString &error)
{
    if (Log::hasLogger())
        di<Logger>().log(LogLevel::Info, Log::wrapMessage(fn, message), error);
}
} // namespace

ServicePlumeBuildConfig::ServicePlumeBuildConfig() = default;

// With the asset file, done runs before init() returns; on the back-end route it runs later, from
// a network or font callback.
void ServicePlumeBuildConfig::init(Done done)
{
    logI(QStringLiteral("вызван"));
    if (!debugConfigLoaded()) {
        logI(QStringLiteral("релизный режим"));
        if (initFromFile()) {
            if (done)
                done();
            return;
        }
    }
    initDev(std::move(done));
}

// A std::exception from opening, parsing or the design rebuild becomes false here, which sends
// init() on to the back end.
bool ServicePlumeBuildConfig::initFromFile()
{
    logI(QStringLiteral("вызван"));
    // Cleared first so that a failure at a later step leaves it false, even after an earlier
    // successful load.
    m_lastFileLoad = false;
    try {
        QFile file(AppAssetsPath::filePath(kAssetFile));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("asset %1: %2").arg(kAssetFile, file.errorString()).toStdString());
        const QByteArray bytes = file.readAll();
        logI(QStringLiteral("текст файла[") + PlumeJson::forLog(QString::fromUtf8(bytes))
             + QStringLiteral("]"));
        const BuildConfig config
            = BuildConfig::fromJson(JsonReader(JsonReader::parseObject(bytes)));
        setBuildConfig(config);
        logI(QStringLiteral("завершен"));
        m_lastFileLoad = true;
        return true;
    } catch (const std::exception &error) {
        infoWithError(Q_FUNC_INFO, QStringLiteral("Ошибка"), QString::fromUtf8(error.what()));
        return false;
    }
}

void ServicePlumeBuildConfig::initDev(Done done)
{
    logI(QStringLiteral("вызван"));
    _initFromBackEnd([this, done = std::move(done)](const QString &step, const QString &error) {
        // A font failure arrives here too, after the fetched configuration was already set, and
        // debugConfig() then replaces it.
        if (!step.isEmpty()) {
            infoWithError(Q_FUNC_INFO,
                          QStringLiteral("Ошибка загрузки, подстановка тестового конфига (in ")
                              + step + QStringLiteral(")"),
                          error);
            try {
                setBuildConfig(debugConfig());
            } catch (const std::exception &failure) {
                // setBuildConfig() has rolled back by now, so the earlier configuration, if there
                // was one, stays in force and done still runs.
                logE(QStringLiteral("Ошибка встроенного конфига"), failure);
            }
        }
        if (done)
            done();
    });
}

// Runs fetch, set and fonts strictly in that order and stops at the first failure, naming the
// step. Secret and URL are read once so that both requests use the same source.
void ServicePlumeBuildConfig::_initFromBackEnd(BackEndResult done)
{
    logI(QStringLiteral("вызван"));
    const QString secret = debugSecret();
    const QString url = debugUrl();
    fetchFromBackEnd(
        secret, url,
        [this, secret, url, done](std::optional<BuildConfig> config, const QString &error) {
            if (!config) {
                done(QStringLiteral("ServicePlumeBuildConfig.fetchFromBackEnd"), error);
                return;
            }
            try {
                setBuildConfig(*config);
            } catch (const std::exception &failure) {
                done(QStringLiteral("ServicePlumeBuildConfig.setBuildConfig"),
                     QString::fromUtf8(failure.what()));
                return;
            }
            logI(QStringLiteral("Загрузка шрифтов"));
            setupFonts(secret, url, [done](const QString &fontsError) {
                if (!fontsError.isEmpty()) {
                    done(QStringLiteral("ServicePlumeBuildConfig.setupFonts"), fontsError);
                    return;
                }
                logI(QStringLiteral("завершен"));
                done(QString(), QString());
            });
        });
}

QString ServicePlumeBuildConfig::toHttps(const QString &url)
{
    QString result = url;
    return result.replace(QStringLiteral("http://"), QStringLiteral("https://"));
}

// The manager is a child of this service and the reply a child of the manager, so destroying the
// service also ends a running request.
QNetworkReply *ServicePlumeBuildConfig::get(const QString &secret, const QString &url)
{
    // A client of its own: none of the interceptors or the token of the REST clients.
    auto *manager = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(m_upgradeToHttps ? toHttps(url) : url));
    request.setRawHeader("Authorization", secret.toUtf8());
    // When no data moves for this long, Qt aborts the request and it finishes with an error.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = manager->get(request);
    // deleteLater() waits for the event loop, so the manager and its reply still exist while the
    // other finished handlers run.
    connect(reply, &QNetworkReply::finished, manager, &QObject::deleteLater);
    return reply;
}

// Call it once, after finished, because readAll() consumes the body. An empty 2xx body still
// counts as success; only nullopt means failure.
std::optional<QByteArray> ServicePlumeBuildConfig::readReply(QNetworkReply *reply, QString *error)
{
    const QByteArray body = reply->readAll();
    // Without an HTTP response the attribute is unset and toInt() gives 0. A failed connection
    // thus reports just the error text, while a 404 reports "HTTP 404: " followed by it.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        *error = status ? QStringLiteral("HTTP %1: %2").arg(status).arg(reply->errorString())
                        : reply->errorString();
        return std::nullopt;
    }
    if (status < 200 || status > 299) {
        *error = QStringLiteral("HTTP %1").arg(status);
        return std::nullopt;
    }
    return body;
}

// result must hold a callable, as it is invoked without a test.
void ServicePlumeBuildConfig::fetchFromBackEnd(const QString &secret, const QString &url,
                                               FetchResult result)
{
    logI(QStringLiteral("вызван"));
    QNetworkReply *reply = get(secret, url);
    connect(reply, &QNetworkReply::finished, this, [reply, result = std::move(result)] {
        reply->deleteLater();
        QString error;
        const std::optional<QByteArray> body = readReply(reply, &error);
        if (body)
            logI(QStringLiteral("ответ[") + PlumeJson::forLog(QString::fromUtf8(*body))
                 + QStringLiteral("]"));
        if (!body) {
            result(std::nullopt, error);
            return;
        }
        try {
            result(BuildConfig::fromJson(JsonReader(JsonReader::parseObject(*body))), QString());
        } catch (const JsonReadError &failure) {
            result(std::nullopt, failure.text());
        }
    });
}

// Sends the same request as fetchFromBackEnd(), but passes on the JSON object instead of a
// BuildConfig. Failures up to a missing downloader reach done from here; after that the downloader
// has to call it.
void ServicePlumeBuildConfig::setupFonts(const QString &secret, const QString &url, StepResult done)
{
    QNetworkReply *reply = get(secret, url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        QString error;
        const std::optional<QByteArray> body = readReply(reply, &error);
        if (!body) {
            done(error);
            return;
        }
        QJsonObject object;
        try {
            object = JsonReader::parseObject(*body);
        } catch (const JsonReadError &failure) {
            done(failure.text());
            return;
        }
        const QString host = QUrl(debugUrl()).host();
        if (!m_fontsDownloader) {
            done(QStringLiteral("no font downloader installed"));
            return;
        }
        m_fontsDownloader(host, object, done);
    });
}

// The new configuration is swapped in before the rebuild, so code reacting to the rebuild already
// reads it from getBuildConfig(). If the very first call fails, hasBuildConfig() goes back to
// false.
void ServicePlumeBuildConfig::setBuildConfig(const BuildConfig &config)
{
    // All or nothing: a configuration the design cannot be built from leaves the one in force.
    BuildConfig previous = std::exchange(m_buildConfig, config);
    const bool hadConfig = std::exchange(m_hasConfig, true);
    try {
        di<ServicePlumeDesign>().onBuildConfigUpdate(m_buildConfig);
    } catch (...) {
        m_buildConfig = std::move(previous);
        m_hasConfig = hadConfig;
        throw;
    }
}

const BuildConfig &ServicePlumeBuildConfig::getBuildConfig() const
{
    return m_buildConfig;
}

void ServicePlumeBuildConfig::setFontsDownloader(FontsDownloader downloader)
{
    m_fontsDownloader = std::move(downloader);
}

QString ServicePlumeBuildConfig::builtInDebugUrl()
{
    // Trimmed first, since trailing blanks would hide the slashes the loop removes.
    QString host = setting(QStringLiteral("config/host")).trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // The setting may be a bare host or a base address with its scheme.
    const QString base
        = host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host;
    // A host of "h//" and an id of "7" give "h/api/v01/config-app/7/" after the added scheme.
    return base + QStringLiteral("/api/v01/config-app/") + setting(QStringLiteral("config/id"))
        + QStringLiteral("/");
}

QString ServicePlumeBuildConfig::builtInDebugSecret()
{
    return QStringLiteral("Api-Key ") + setting(QStringLiteral("config/apiKey"));
}

QString ServicePlumeBuildConfig::debugUrl()
{
    return debugValues().url.value_or(builtInDebugUrl());
}

// The override lasts until the next set or restoreBuiltInDebugValues(), which leaves the loaded
// flag alone. Passing an empty string does not bring the built-in value back.
void ServicePlumeBuildConfig::setDebugUrl(const QString &url)
{
    debugValues().url = url;
}

QString ServicePlumeBuildConfig::debugSecret()
{
    return debugValues().secret.value_or(builtInDebugSecret());
}

void ServicePlumeBuildConfig::setDebugSecret(const QString &secret)
{
    debugValues().secret = secret;
}

bool ServicePlumeBuildConfig::debugConfigLoaded()
{
    return debugValues().loaded;
}

void ServicePlumeBuildConfig::setDebugConfigLoaded(bool loaded)
{
    debugValues().loaded = loaded;
}

void ServicePlumeBuildConfig::restoreBuiltInDebugValues()
{
    debugValues().url.reset();
    debugValues().secret.reset();
}

// Holds one localization with one brand. The server URL gets a closing slash: "h" becomes "h/",
// "h/" stays, and an empty setting becomes "/".
BuildConfig ServicePlumeBuildConfig::debugConfig()
{
    BuildConfig config;
    config.generalConfig.deepLinkSchema = QStringLiteral("plume://");
    config.generalConfig.designConfig.codeType = QStringLiteral("qr");
    Localization localization;
    localization.serverUrl = setting(QStringLiteral("config/devServerUrl"));
    if (!localization.serverUrl.endsWith(QLatin1Char('/')))
        localization.serverUrl += QLatin1Char('/');
    Brand brand;
    brand.name = QStringLiteral("alpha");
    localization.brands.append(brand);
    config.localizations.append(localization);
    return config;
}

// The URL is stored before the secret write starts, and done reports the secret's outcome alone.
void ServicePlumeBuildConfig::rememberDebugSource(const QString &url, const QString &secret,
                                                  StepResult done)
{
    di<ToolsStorage>().putString(kKeyDebugUrl, url);
    di<SecretStore>().write(kKeyDebugSecret, secret, [done](const SecretResult &result) {
        if (done)
            done(result.isError() ? result.error : QString());
    });
}

void ServicePlumeBuildConfig::forgetDebugSource(StepResult done)
{
    di<ToolsStorage>().remove(kKeyDebugUrl);
    di<SecretStore>().remove(kKeyDebugSecret, [done](const SecretResult &result) {
        if (done)
            done(result.isError() ? result.error : QString());
    });
}

// The URL is read at once and carried by value until the secret arrives. done is called without a
// test, so it must hold a callable.
void ServicePlumeBuildConfig::readRememberedDebugSource(RememberedSource done)
{
    const QString url = di<ToolsStorage>().getString(kKeyDebugUrl);
    di<SecretStore>().read(kKeyDebugSecret, [url, done](const SecretResult &result) {
        // Nothing stored, or a store that cannot answer: the field stays empty.
        done(url, result.isOk() ? result.value : QString());
    });
}
