#pragma once

#include "BuildConfig.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class EventBusSubscriber;

// Checks at start-up which of the shipped asset files exist (the ones named in
// "assets/build_assets.json" and the configured preloader picture) and starts the font
// loading. Assets are files under the assets folder beside the program (AppAssetsPath).
class ServiceAssets
{
public:
    using Done = std::function<void()>;
    // Starts loading the configured fonts; must not block (start-up does not wait for it).
    using FontsLoader = std::function<void(const BuildConfig &config)>;

    static inline const QString kBuildAssetsFile = QStringLiteral("assets/build_assets.json");
    static inline const QString kImagesFolder = QStringLiteral("assets/images/");
    static inline const QString kDishStub = QStringLiteral("assets/images/dish_stub.svg");

    ServiceAssets();
    ~ServiceAssets();

    // Runs once; `done` is called when it has finished (also on a second call, at once).
    void init(Done done = {});
    bool isInitialised() const { return m_initialised; }
    // The probe result for the path; else the one for its build-assets entry; else false.
    bool isAssetExists(const QString &path) const;
    void onDispose();

    const QMap<QString, QString> &buildAssets() const { return m_buildAssets; }
    const QHash<QString, bool> &loaded() const { return m_loaded; }
    const BuildConfig &buildConfig() const { return m_buildConfig; }
    bool hasDesignSubscription() const { return m_designSubscription != nullptr; }

    void setFontsLoader(FontsLoader loader) { m_fontsLoader = std::move(loader); }

    // The file of an asset ("assets/images/x.png"), or none when the name leaves the assets
    // folder (such names are never read).
    static std::optional<QString> assetFilePath(const QString &asset);
    // A file URL for QML.
    static QUrl assetUrl(const QString &asset);
    // The active design variant's built-in promotion picture.
    static QString designedAsset();
    // The local dish placeholder: "assets/images/dish_stub.svg" when the design sets none,
    // else "assets/images/" + the last "/" segment of the design's "dish_placeholder".
    static QString dishPlaceholderAsset();
    // The part after the last "/" (the whole text when there is none).
    static QString lastSegment(const QString &path);

private:
    void loadAssets();
    std::optional<QByteArray> loadAsset(const QString &path, bool logAttempt = true);

    QHash<QString, bool> m_loaded;
    QMap<QString, QString> m_buildAssets;
    bool m_initialised = false;
    BuildConfig m_buildConfig;
    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    FontsLoader m_fontsLoader;
};
