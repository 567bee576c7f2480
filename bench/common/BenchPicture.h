#pragma once

// A picture for the slide-show benchmarks: a gradient of the given hue, written into `dir`,
// returned as a file URL the views can load.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace bench {

inline QString writePicture(const QTemporaryDir &dir, const QString &name, int hue, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 220));
    gradient.setColorAt(1, QColor(40, 40, 40));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

} // namespace bench
