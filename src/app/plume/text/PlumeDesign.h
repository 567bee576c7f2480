#pragma once

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class ServicePlumeDesign;
class TextStyle;

// The live design for QML: colours and text styles of the active variant by their design
// keys, and the design switches. Everything re-reads on `changed()`, which follows every
// rebuild of the design and every refresh() (the widget setup calls it on each change of the
// display scale, so text sizes follow the font factor).
// QML bindings should read the map properties (`colors.general`) or pass `revision` so that
// they re-evaluate; a bare invokable call does not.
class PlumeDesign : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(bool isBasic READ isBasic NOTIFY changed)
    Q_PROPERTY(bool isClassic READ isClassic NOTIFY changed)
    Q_PROPERTY(bool isModern READ isModern NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)
    Q_PROPERTY(QString colorTheme READ colorTheme NOTIFY changed)
    Q_PROPERTY(double dividerSize READ dividerSize NOTIFY changed)
    Q_PROPERTY(bool upperCase READ upperCase NOTIFY changed)
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY changed)
    Q_PROPERTY(QVariantMap fonts READ fonts NOTIFY changed)
    // Line heights in pixels by style key, for `lineHeightMode: Text.FixedHeight`.
    Q_PROPERTY(QVariantMap lineHeights READ lineHeights NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit PlumeDesign(ServicePlumeDesign &service, QObject *parent = nullptr);

    QString preset() const;
    bool isBasic() const;
    bool isClassic() const;
    bool isModern() const;
    bool isDark() const;
    bool isLight() const;
    QString colorTheme() const; // "light" / "dark", after the per-variant default
    double dividerSize() const;
    bool upperCase() const; // the record's isDefaultUpperCase
    QVariantMap colors() const { return m_colors; }
    QVariantMap fonts() const { return m_fonts; }
    QVariantMap lineHeights() const { return m_lineHeights; }
    int revision() const { return m_revision; }

    // A colour of the active variant ("general", "basic_1"...); transparent for an unknown key.
    Q_INVOKABLE QColor color(const QString &key) const;
    // A top-level colour of the record ("preloader_tone"...); invalid when not set.
    Q_INVOKABLE QColor configColor(const QString &key) const;
    // Any top-level value of the record as written to JSON; undefined when not set.
    Q_INVOKABLE QVariant configValue(const QString &key) const;
    // Text styles of the active variant, the size scaled by the display font factor.
    Q_INVOKABLE QFont font(const QString &key) const;
    Q_INVOKABLE double fontSize(const QString &key) const;
    Q_INVOKABLE double lineHeight(const QString &key) const; // multiple of the size; 1 unset
    // The height of one line in pixels: the scaled size times the style's line height; the
    // font's own line height when the style sets none.
    Q_INVOKABLE double linePixels(const QString &key) const;
    Q_INVOKABLE double letterSpacing(const QString &key) const; // logical pixels; 0 unset
    // {family, families, size, letterSpacing, lineHeight, weight, stretch, font}.
    Q_INVOKABLE QVariantMap textStyle(const QString &key) const;
    // configSwitch for QML: the argument of the active variant (basic for any other preset).
    Q_INVOKABLE QVariant pick(const QVariant &basic, const QVariant &classic,
                              const QVariant &modern) const;
    // The text upper-cased when the design asks for it.
    Q_INVOKABLE QString upperIfDefault(const QString &text) const;

public slots:
    void refresh();

signals:
    void changed();

private:
    TextStyle activeStyle(const QString &key) const;

    ServicePlumeDesign &m_service;
    QVariantMap m_colors;
    QVariantMap m_fonts;
    QVariantMap m_lineHeights;
    QJsonObject m_record; // the live record as JSON, for configValue
    int m_revision = 0;
};
