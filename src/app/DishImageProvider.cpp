/*
 * Answers QML picture requests asynchronously. requestImageResponse() hands back an unfinished
 * response at once and queues the fetch to the service's thread; the service's callback decodes
 * the bytes and delivers a picture or an error through the shared state.
 */
#include "DishImageProvider.h"

#include "DishImageResponse.h"
#include "ServiceDishImages.h"

#include <QMetaObject>
#include <QUrl>

DishImageProvider::DishImageProvider(ServiceDishImages &service)
    : m_service(&service)
{
}

QQuickImageResponse *DishImageProvider::requestImageResponse(const QString &id,
                                                             const QSize &requestedSize)
{
    auto *response = new DishImageResponse();
    // The lambdas hold this shared state, not the response pointer, because the engine may destroy
    // the response before the fetch ends.
    const std::shared_ptr<DishImageResponse::Shared> shared = response->shared();
    const QString url = imageUrlFromId(id);
    ServiceDishImages *service = m_service;
    // The service belongs to the UI thread: start the fetch there.
    QMetaObject::invokeMethod(
        service,
        [service, shared, url, requestedSize] {
            service->getImageFile(
                url,
                [shared, requestedSize](std::optional<ServiceDishImages::ImageFile> file,
                                        QString error) {
                    if (!file) {
                        DishImageResponse::deliver(shared, {}, error);
                        return;
                    }
                    QString decodeError;
                    const QImage image
                        = DishImageResponse::decode(file->bytes, requestedSize, &decodeError);
                    // After a successful decode decodeError is still empty, which leaves the
                    // response without an error.
                    DishImageResponse::deliver(shared, image, decodeError);
                });
        },
        Qt::QueuedConnection);
    return response;
}

QString DishImageProvider::sourceFor(const QString &imageUrl)
{
    return QStringLiteral("image://") + kProviderId + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(imageUrl));
}

QString DishImageProvider::imageUrlFromId(const QString &id)
{
    return QUrl::fromPercentEncoding(id.toUtf8());
}
