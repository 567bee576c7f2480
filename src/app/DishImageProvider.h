#pragma once

#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QString>

class ServiceDishImages;

// The dish pictures for QML: `Image { source: "image://dish/" + encodeURIComponent(url) }`
// loads the picture through ServiceDishImages (shared disk cache, colour sampling, the
// loaded-picture event). A picture that cannot be fetched or decoded ends the Image in
// `Image.Error`; the view then shows its placeholder.
class DishImageProvider : public QQuickAsyncImageProvider
{
public:
    static inline const QString kProviderId = QStringLiteral("dish");

    // The service must live on the UI thread and outlive the engine.
    explicit DishImageProvider(ServiceDishImages &service);

    // Called on the engine's image loader thread; the fetch itself runs on the UI thread.
    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

    // "image://dish/<percent-encoded address>".
    static QString sourceFor(const QString &imageUrl);
    // The picture address from a provider id.
    static QString imageUrlFromId(const QString &id);

private:
    ServiceDishImages *m_service;
};
