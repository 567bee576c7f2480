#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class QQuickView;

// Renders the gallery window for every variant and theme: "<variant>_<theme>.png" (the kit
// with an alert drawn in place) and "<variant>_<theme>_dialog.png" (the alert opened as a
// dialog over it).
class GalleryRenderer
{
public:
    static inline const QSize kSize { 1280, 900 };
    static inline const char *kGalleryUrl = "qrc:/qt/qml/GuestScreen/Gallery/Gallery.qml";

    // Makes the window (services must be set up); null with `error` set when it fails.
    static QQuickView *createView(QString *error);
    // Writes the pictures into `dir`; returns the written paths (empty and `error` on failure).
    static QStringList renderAll(const QString &dir, QString *error);
    // Lets animations and pending work run for `ms`.
    static void settle(int ms);
};
