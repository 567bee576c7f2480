#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Drives the gallery's design: which variant and theme the kit shows. The design is the
// built-in default record with the debug overrides for variant and theme on top.
class GalleryController : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Gallery)
    QML_SINGLETON
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString theme READ theme NOTIFY changed)

public:
    static inline const QStringList kPresets { QStringLiteral("basic"), QStringLiteral("classic"),
                                               QStringLiteral("modern") };
    static inline const QStringList kThemes { QStringLiteral("light"), QStringLiteral("dark") };

    explicit GalleryController(QObject *parent = nullptr);

    // Registers what the kit needs: the support services, the design service on its default
    // record, the widgets; assets are read from `assetsDir`.
    static void setupServices(const QString &assetsDir);

    Q_INVOKABLE void apply(const QString &preset, const QString &theme);

    QString preset() const;
    QString theme() const;

signals:
    void changed();
};
