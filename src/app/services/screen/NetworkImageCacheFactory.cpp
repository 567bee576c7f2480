/*
 * Builds network managers that each have their own disk cache object over one common folder and
 * size limit.
 */
#include "NetworkImageCacheFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>

NetworkImageCacheFactory::NetworkImageCacheFactory(QString directory, qint64 maximumCacheSize)
    : m_directory(std::move(directory))
    , m_maximumCacheSize(maximumCacheSize)
{
}

QNetworkAccessManager *NetworkImageCacheFactory::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Parented to the manager, so deleting the manager frees the cache too.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(m_maximumCacheSize);
    manager->setCache(cache);
    return manager;
}
