#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class NetworkImageCacheFactory;
class QNetworkAccessManager;
class QNetworkDiskCache;
class QQmlNetworkAccessManagerFactory;

// The network picture cache: one disk cache folder for every picture the program downloads.
// The QML engine reaches it through qmlFactory(); the dish pictures through getFileFromCache
// and downloadFile on the UI thread.
class NetworkImageCache : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The body, or none with the error text.
    using DownloadResult = std::function<void(std::optional<QByteArray> bytes, QString error)>;

    static constexpr qint64 kMaximumCacheSize = 200LL * 1024 * 1024;
    static constexpr qint64 kMaximumPictureSize = 32LL * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    // The folder "network_images" in the per-user cache folder unless given.
    explicit NetworkImageCache(QString directory = {}, QObject *parent = nullptr);
    ~NetworkImageCache() override;

    static QString defaultDirectory();
    QString directory() const;

    // The cached body of the address, whatever its age; none when it was never stored.
    std::optional<QByteArray> getFileFromCache(const QUrl &url) const;
    // Downloads the address (http or https only) and stores the reply in the cache when it
    // may be stored. Non-2xx answers, transport errors, time-outs and bodies over
    // kMaximumPictureSize are errors. The result always comes later, never inside the call.
    void downloadFile(const QUrl &url, const Headers &headers, DownloadResult result);
    void clear();

    // For QQmlEngine::setNetworkAccessManagerFactory; owned here, so the engine must go first.
    QQmlNetworkAccessManagerFactory *qmlFactory();

    void setTransferTimeoutMs(int ms) { m_transferTimeoutMs = ms; }

private:
    std::unique_ptr<NetworkImageCacheFactory> m_factory;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkDiskCache *m_cache = nullptr;
    int m_transferTimeoutMs = kTransferTimeoutMs;
};
