#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the designed progress indicator shows. The design's "preloader_file" names a picture
// under "assets/images/" by its last "/" part: a ".png"/".jpg" or ".svg" (any case) is shown
// when the asset exists and an empty box when it does not; any other ending, no value, or a
// picture that fails to decode gives the default four turning dots.
class WidgetProgressIndicatorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(QString asset READ asset NOTIFY changed)

public:
    enum Mode { Dots, Picture, Empty };
    Q_ENUM(Mode)

    explicit WidgetProgressIndicatorModel(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    QUrl source() const { return m_source; }
    QString asset() const { return m_asset; }

    // The picture did not load: logged once, the dots take its place.
    Q_INVOKABLE void pictureFailed(const QString &reason);

    // The decision for a "preloader_file" value with an asset probe (exposed for tests).
    struct Choice
    {
        Mode mode = Dots;
        QString asset; // "assets/images/<name>" for a picture, else empty
    };
    static Choice choose(const QString &preloaderFile, bool (*exists)(const QString &asset));

    // The probe: the start-up asset check when it has run, else the file itself.
    static bool assetExists(const QString &asset);

signals:
    void changed();

private:
    void update();

    Mode m_mode = Dots;
    QUrl m_source;
    QString m_asset;
    QString m_failedAsset;
};
