/*
 * Looks up pictures in a disk cache and downloads them over HTTP. The constructor has the factory
 * build one manager with its disk cache, which lookups and downloads here share, while
 * qmlFactory() hands out the same factory so that other managers use the same folder. A caller
 * tries getFileFromCache first and calls downloadFile on a miss; the manager then stores a
 * cacheable answer by itself.
 */
#include "NetworkImageCache.h"

#include "AppPaths.h"
#include "NetworkImageCacheFactory.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

NetworkImageCache::NetworkImageCache(QString directory, QObject *parent)
    : QObject(parent)
    , m_factory(std::make_unique<NetworkImageCacheFactory>(
          directory.isEmpty() ? defaultDirectory() : directory, kMaximumCacheSize))
{
    QDir().mkpath(m_factory->directory());
    m_manager = m_factory->create(this);
    // The manager owns the cache, so this pointer is only borrowed and is not deleted here.
    m_cache = qobject_cast<QNetworkDiskCache *>(m_manager->cache());
}

NetworkImageCache::~NetworkImageCache() = default;

QString NetworkImageCache::defaultDirectory()
{
    return QDir(AppPaths::cacheFolder()).filePath(QStringLiteral("network_images"));
}

QString NetworkImageCache::directory() const
{
    return m_factory->directory();
}

std::optional<QByteArray> NetworkImageCache::getFileFromCache(const QUrl &url) const
{
    if (!m_cache || !url.isValid())
        return std::nullopt;
    // QNetworkDiskCache::data gives the caller ownership of the device, or null when the address
    // is not stored.
    std::unique_ptr<QIODevice> device(m_cache->data(url));
    if (!device)
        return std::nullopt;
    return device->readAll();
}

void NetworkImageCache::downloadFile(const QUrl &url, const Headers &headers, DownloadResult result)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Only network addresses: a picture address from outside must not read local files.
        QTimer::singleShot(0, this, [url, result] {
            result(std::nullopt, QStringLiteral("Invalid image address: ") + url.toString());
        });
        return;
    }
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // The caller has looked in the cache already; the answer is stored for next time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    // Shared by both handlers, because the finished handler must tell an abort for size from other
    // failures.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, tooLarge](qint64 received, qint64) {
                // A body of exactly 33554432 bytes still passes. The flag is set before abort(),
                // which emits finished right away.
                if (received > kMaximumPictureSize && !*tooLarge) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [reply, url, result, tooLarge] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Tested before error(), since an aborted reply also reports an error and would hide the
        // real reason.
        if (*tooLarge) {
            result(std::nullopt,
                   QStringLiteral("Image is larger than %1 bytes, uri = %2")
                       .arg(kMaximumPictureSize)
                       .arg(url.toString()));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // Without an HTTP answer, such as a refused connection, there is no status and the
            // text says "none".
            const QString code = status.isValid() ? status.toString() : QStringLiteral("none");
            result(std::nullopt,
                   QStringLiteral("HttpException: %1, statusCode: %2, uri = %3")
                       .arg(reply->errorString(), code, url.toString()));
            return;
        }
        const int statusCode = status.toInt();
        if (status.isValid() && (statusCode < 200 || statusCode > 299)) {
            result(std::nullopt,
                   QStringLiteral("HttpException: Invalid statusCode: %1, uri = %2")
                       .arg(statusCode)
                       .arg(url.toString()));
            return;
        }
        result(reply->readAll(), QString());
    });
}

void NetworkImageCache::clear()
{
    if (m_cache)
        m_cache->clear();
}

QQmlNetworkAccessManagerFactory *NetworkImageCache::qmlFactory()
{
    return m_factory.get();
}
