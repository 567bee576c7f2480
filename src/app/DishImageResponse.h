#pragma once

#include <QImage>
#include <QMutex>
#include <QQuickImageResponse>
#include <QSize>
#include <QString>
#include <memory>

// One dish picture request of the QML image loader. It is created and destroyed on the
// loader thread while its answer is made on the UI thread; the shared state lets the answer
// find out whether the response still exists.
class DishImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    struct Shared
    {
        QMutex mutex;
        DishImageResponse *response = nullptr;
    };

    DishImageResponse();
    ~DishImageResponse() override;

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override { return m_error; }

    std::shared_ptr<Shared> shared() const { return m_shared; }
    // Delivers the picture (or the error) to the response if it still exists; any thread.
    static void deliver(const std::shared_ptr<Shared> &shared, const QImage &image,
                        const QString &error);
    // The decoded picture, scaled to the requested size when one is given.
    static QImage decode(const QByteArray &bytes, const QSize &requestedSize, QString *error);

private:
    std::shared_ptr<Shared> m_shared;
    QImage m_image;
    QString m_error;
};
