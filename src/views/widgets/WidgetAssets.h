#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Asset files for QML: their URLs and whether they exist, and the variant's built-in
// promotion picture.
class WidgetAssets : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(KitAssets)
    QML_SINGLETON

public:
    explicit WidgetAssets(QObject *parent = nullptr);

    // A file URL for "assets/…"; empty for a name that leaves the assets folder.
    Q_INVOKABLE static QUrl url(const QString &asset);
    Q_INVOKABLE static bool exists(const QString &asset);
    // The variant's "assets/<variant>/image_promo.png" (pass PlumeDesign.revision to follow
    // design changes in a binding).
    Q_INVOKABLE static QString designedAsset(int revision = 0);
    // Logs a picture that failed to load.
    Q_INVOKABLE static void pictureFailed(const QString &source);
};
