#pragma once

#include "BuildConfig.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QNetworkReply;

// Obtains the build configuration once at start-up: from the shipped asset file, failing
// that from the configuration service, and as the last resort the built-in fallback. Every
// configuration set rebuilds the live design at once. The debug screen can load another.
class ServicePlumeBuildConfig : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void()>;
    // The configuration, or an error text when the call failed.
    using FetchResult = std::function<void(std::optional<BuildConfig> config, QString error)>;
    // Empty error text = success.
    using StepResult = std::function<void(QString error)>;
    // Hands the configuration reply to the font loader: host of the configuration service,
    // the decoded body, and the result.
    using FontsDownloader
        = std::function<void(const QString &host, const QJsonObject &body, StepResult done)>;

    static inline const QString kAssetFile = QStringLiteral("assets/build_config.json");
    static inline const QString kKeyDebugUrl = QStringLiteral("ServicePlumeAdapter.keyDebugUrl");
    static inline const QString kKeyDebugSecret
        = QStringLiteral("ServicePlumeAdapter.keyDebugSecret");
    static constexpr int kDefaultTimeoutMs = 20000;

    ServicePlumeBuildConfig();

    // Completes (calls done) once a configuration is set; never fails.
    void init(Done done = {});
    bool initFromFile();
    void initDev(Done done = {});
    // GET with the "Authorization" value `secret`; "http://" is always requested as
    // "https://". Non-2xx, transport errors, time-outs and unreadable bodies are failures.
    void fetchFromBackEnd(const QString &secret, const QString &url, FetchResult result);
    // Fetches the configuration again and hands the reply to the font loader.
    void setupFonts(const QString &secret, const QString &url, StepResult done);
    // Stores the configuration and rebuilds the design synchronously; a failing design
    // rebuild throws to the caller (the configuration stays stored).
    void setBuildConfig(const BuildConfig &config);
    const BuildConfig &getBuildConfig() const;
    bool hasBuildConfig() const { return m_hasConfig; }
    // Whether the last asset-file load set the configuration.
    bool lastFileLoadResult() const { return m_lastFileLoad; }

    // The font download step: FontsLoader::startDownload in the program (the registrations
    // install it), a stand-in in tests. Without one, setupFonts fails.
    void setFontsDownloader(FontsDownloader downloader);
    bool hasFontsDownloader() const { return bool(m_fontsDownloader); }
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Tests against a plain-HTTP stub on loopback turn the https upgrade off.
    void setUpgradeToHttps(bool upgrade) { m_upgradeToHttps = upgrade; }

    static QString toHttps(const QString &url);

    // Process-wide debug values, changed only by the debug screen. The built-in ones come
    // from the deployment settings config/host, config/id and config/apiKey.
    static QString debugUrl();
    static void setDebugUrl(const QString &url);
    // The "Authorization" value: a credential, never logged.
    static QString debugSecret();
    static void setDebugSecret(const QString &secret);
    static bool debugConfigLoaded();
    static void setDebugConfigLoaded(bool loaded);
    static void restoreBuiltInDebugValues();
    static QString builtInDebugUrl();
    static QString builtInDebugSecret();
    // The source last loaded on the debug screen, to pre-fill its fields: the URL in the
    // key-value store, the secret in protected storage (never in the plain store). The
    // callbacks run once the protected storage has answered; an empty error text = success.
    static void rememberDebugSource(const QString &url, const QString &secret,
                                    StepResult done = {});
    static void forgetDebugSource(StepResult done = {});
    using RememberedSource = std::function<void(const QString &url, const QString &secret)>;
    static void readRememberedDebugSource(RememberedSource done);

    // The built-in fallback configuration (its localization's server from config/devServerUrl).
    static BuildConfig debugConfig();

private:
    // The failed step ("Class.method") and its error; both empty on success.
    using BackEndResult = std::function<void(const QString &step, const QString &error)>;
    void _initFromBackEnd(BackEndResult done);
    QNetworkReply *get(const QString &secret, const QString &url);
    // The decoded body of a successful reply, or the error text.
    static std::optional<QByteArray> readReply(QNetworkReply *reply, QString *error);

    BuildConfig m_buildConfig;
    bool m_hasConfig = false;
    bool m_lastFileLoad = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_upgradeToHttps = true;
    FontsDownloader m_fontsDownloader;
};
