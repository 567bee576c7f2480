#pragma once

#include "FakeHttpServer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

// A 4x3 PNG: blue everywhere except the bottom row's ends, so a wrong row or column shows.
inline QByteArray samplePng(QColor bottomLeft, QColor bottomRight)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(Qt::blue));
    image.setPixelColor(0, 2, bottomLeft);
    image.setPixelColor(3, 2, bottomRight);
    image.setPixelColor(0, 0, QColor(Qt::yellow)); // top-left, never sampled
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves pictures under /img/ on loopback; anything else is 404.
class DishImageTestServer : public FakeHttpServer
{
public:
    DishImageTestServer()
    {
        png = samplePng(QColor(0, 255, 0, 128), QColor(255, 0, 0));
        on("GET", QStringLiteral("/img/*"), [this](const FakeRequest &) {
            FakeReply reply;
            reply.body = png;
            reply.contentType = "image/png";
            reply.delayMs = delayMs;
            return reply;
        });
        on("GET", QStringLiteral("/text/*"), FakeReply::text("not a picture"));
        start();
    }

    QString imageUrl(const QString &name) const
    {
        return url(QStringLiteral("/img/") + name).toString();
    }

    QByteArray png;
    int delayMs = 0;
};
