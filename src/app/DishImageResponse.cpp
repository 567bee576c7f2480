/*
 * Carries one picture from the thread that produced it to the QML loader. The response and its
 * pending fetch share a mutex and a back pointer; the destructor clears the pointer and deliver()
 * checks it, both under the mutex.
 */
#include "DishImageResponse.h"

#include <QMutexLocker>

DishImageResponse::DishImageResponse()
    : m_shared(std::make_shared<Shared>())
{
    m_shared->response = this;
}

DishImageResponse::~DishImageResponse()
{
    // Waits for a delivery in progress; a later one finds null and drops its result.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->response = nullptr;
}

QQuickTextureFactory *DishImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

void DishImageResponse::deliver(const std::shared_ptr<Shared> &shared, const QImage &image,
                                const QString &error)
{
    QMutexLocker lock(&shared->mutex);
    DishImageResponse *response = shared->response;
    if (!response)
        return;
    response->m_image = image;
    response->m_error = error;
    // Queued to the loader thread, which reads the result only after this signal; the lock
    // keeps the response alive until the signal is posted.
    emit response->finished();
}

QImage DishImageResponse::decode(const QByteArray &bytes, const QSize &requestedSize,
                                 QString *error)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("Invalid image data");
        return {};
    }
    // A side of zero or less counts as not given. An 800x600 picture becomes 400x300 for a request
    // of 400x400 or of width 400 alone; smaller pictures are enlarged.
    const int width = requestedSize.width();
    const int height = requestedSize.height();
    if (width > 0 && height > 0)
        image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else if (width > 0)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    else if (height > 0)
        image = image.scaledToHeight(height, Qt::SmoothTransformation);
    return image;
}
