#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Gives the QML engine network access managers that keep every downloaded picture in the
// one disk cache folder, so screens and the dish pictures share a single cache. Called from
// the engine's loader threads: it only reads values fixed at construction.
class NetworkImageCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    NetworkImageCacheFactory(QString directory, qint64 maximumCacheSize);

    QNetworkAccessManager *create(QObject *parent) override;

    const QString &directory() const { return m_directory; }

private:
    const QString m_directory;
    const qint64 m_maximumCacheSize;
};
