/*
 * Declares the set of values QML controls bind to, nearly all read-only properties over getters
 * that take no arguments. One `changed` signal covers every property that can vary, so a single
 * design or scale change refreshes all of them together. Those marked `CONSTANT` are read once by
 * a binding and never announced again, so their getters must not depend on variant, theme or
 * scale. The engine gets the object from `create()`, and a property added here needs both its
 * getter and the right notify clause.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The look of every kit control for the active variant and theme: which design colour and
// text style each part takes, radii, scaled sizes. Controls bind to these properties and
// never choose by variant themselves. Colours go through configSwitch and styles through
// textSwitch, so everything follows a design rebuild (and a display scale change) at once.
class WidgetKitStyle : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(KitStyle)
    QML_SINGLETON

    // Buttons.
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledColor READ buttonDisabledColor NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledShade READ buttonDisabledShade NOTIFY changed)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledTextColor READ buttonDisabledTextColor NOTIFY changed)
    Q_PROPERTY(QFont buttonFont READ buttonFont NOTIFY changed)
    Q_PROPERTY(double buttonRadius READ buttonRadius NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY changed)
    // Field.
    Q_PROPERTY(QFont fieldMessageFont READ fieldMessageFont NOTIFY changed)
    Q_PROPERTY(QColor fieldErrorTextColor READ fieldErrorTextColor NOTIFY changed)
    Q_PROPERTY(QColor fieldNoteTextColor READ fieldNoteTextColor NOTIFY changed)
    Q_PROPERTY(QColor fieldLineErrorColor READ fieldLineErrorColor NOTIFY changed)
    Q_PROPERTY(QColor fieldLineFocusColor READ fieldLineFocusColor NOTIFY changed)
    Q_PROPERTY(QFont fieldFont READ fieldFont NOTIFY changed)
    Q_PROPERTY(QColor fieldTextColor READ fieldTextColor NOTIFY changed)
    Q_PROPERTY(QColor fieldHintColor READ fieldHintColor NOTIFY changed)
    // Divider, icon.
    Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY changed)
    Q_PROPERTY(QColor dividerDarkColor READ dividerDarkColor NOTIFY changed)
    Q_PROPERTY(double dividerThickness READ dividerThickness NOTIFY changed)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed)
    // Progress indicator and overlay.
    Q_PROPERTY(QColor progressDotColor READ progressDotColor NOTIFY changed)
    Q_PROPERTY(bool progressDotRound READ progressDotRound NOTIFY changed)
    Q_PROPERTY(double progressDotSize READ progressDotSize NOTIFY changed)
    Q_PROPERTY(double progressDotGap READ progressDotGap NOTIFY changed)
    Q_PROPERTY(QColor progressOverlayColor READ progressOverlayColor NOTIFY changed)
    // Shimmer, scaffold.
    Q_PROPERTY(QColor shimmerBaseColor READ shimmerBaseColor NOTIFY changed)
    Q_PROPERTY(QColor shimmerHighlightColor READ shimmerHighlightColor NOTIFY changed)
    Q_PROPERTY(QColor navigationBarColor READ navigationBarColor NOTIFY changed)
    // Dialog frame.
    Q_PROPERTY(QColor barrierColor READ barrierColor NOTIFY changed)
    Q_PROPERTY(QColor dialogColor READ dialogColor NOTIFY changed)
    Q_PROPERTY(double dialogBottomReserve READ dialogBottomReserve NOTIFY changed)
    // Alert.
    Q_PROPERTY(QFont alertTitleFont READ alertTitleFont NOTIFY changed)
    Q_PROPERTY(QColor alertTitleColor READ alertTitleColor NOTIFY changed)
    Q_PROPERTY(QFont alertMessageFont READ alertMessageFont NOTIFY changed)
    Q_PROPERTY(QColor alertMessageColor READ alertMessageColor NOTIFY changed)
    Q_PROPERTY(QFont alertErrorFont READ alertErrorFont NOTIFY changed)
    Q_PROPERTY(QColor alertErrorColor READ alertErrorColor NOTIFY changed)
    Q_PROPERTY(bool alertErrorLeftAligned READ alertErrorLeftAligned NOTIFY changed)
    Q_PROPERTY(bool alertTitleFirst READ alertTitleFirst NOTIFY changed)
    Q_PROPERTY(QFont alertDebugFont READ alertDebugFont NOTIFY changed)
    Q_PROPERTY(QColor alertDebugColor READ alertDebugColor CONSTANT)
    Q_PROPERTY(bool alertSecondaryOutlined READ alertSecondaryOutlined NOTIFY changed)
    Q_PROPERTY(QColor alertSecondaryColor READ alertSecondaryColor NOTIFY changed)
    Q_PROPERTY(double alertMessageWidth READ alertMessageWidth NOTIFY changed)
    Q_PROPERTY(double alertButtonHeight READ alertButtonHeight NOTIFY changed)
    Q_PROPERTY(double alertLabelGap READ alertLabelGap NOTIFY changed)
    // Toast.
    Q_PROPERTY(QFont toastFont READ toastFont CONSTANT)
    Q_PROPERTY(QColor toastTextColor READ toastTextColor CONSTANT)
    // Fully transparent: for shapes that only draw a border.
    Q_PROPERTY(QColor none READ none CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    // No default constructor: QML must take the registry's instance through create().
    explicit WidgetKitStyle(QObject *parent);

    // Found by the QML engine through its name and signature when the singleton is first used. The
    // arguments are ignored, and the object returned stays owned by C++.
    static WidgetKitStyle *create(QQmlEngine *, QJSEngine *);

    // Like the getters below it, computes its value on each call; C++ code that stores the result
    // has to renew it on `changed`.
    QColor buttonColor() const;
    QColor buttonDisabledColor() const;
    // Fully transparent outside the modern variant, so a control can paint it without asking which
    // variant is active.
    QColor buttonDisabledShade() const;
    QColor buttonTextColor() const;
    // Equals `buttonTextColor()` whenever the design configures a text colour.
    QColor buttonDisabledTextColor() const;
    QFont buttonFont() const;
    // The configured radius if there is one, otherwise 4 for basic and 0 for classic and modern.
    double buttonRadius() const;
    // Reads the same design size as `dividerThickness()`, so frames and dividers change thickness
    // together.
    double borderWidth() const;
    QColor secondaryColor() const;

    QFont fieldMessageFont() const;
    QColor fieldErrorTextColor() const;
    QColor fieldNoteTextColor() const;
    // Takes the same key as `fieldErrorTextColor()`, which keeps the line and its message in one
    // colour.
    QColor fieldLineErrorColor() const;
    QColor fieldLineFocusColor() const;
    QFont fieldFont() const;
    // Resolves the same keys as `secondaryColor()` and the alert's title and message colours; a
    // change meant for all of them has to be made in each.
    QColor fieldTextColor() const;
    QColor fieldHintColor() const;

    QColor dividerColor() const;
    QColor dividerDarkColor() const;
    double dividerThickness() const;
    QColor iconColor() const;

    QColor progressDotColor() const;
    // False in the modern variant only.
    bool progressDotRound() const;
    double progressDotSize() const;
    double progressDotGap() const;
    // Carries its own alpha, so it needs no further opacity from the overlay that paints it.
    QColor progressOverlayColor() const;

    QColor shimmerBaseColor() const;
    // The base colour at about twice the opacity; a new key belongs in both getters, or the
    // shimmer would shift in hue.
    QColor shimmerHighlightColor() const;
    QColor navigationBarColor() const;

    // Alpha is included, as in `progressOverlayColor()`.
    QColor barrierColor() const;
    QColor dialogColor() const;
    // A height run through the display scale, so it differs from the plain design number 84
    // whenever the scale is not 1.
    double dialogBottomReserve() const;

    QFont alertTitleFont() const;
    QColor alertTitleColor() const;
    QFont alertMessageFont() const;
    QColor alertMessageColor() const;
    QFont alertErrorFont() const;
    QColor alertErrorColor() const;
    // True in the basic variant only, as are `alertTitleFirst()` and `alertSecondaryOutlined()`.
    bool alertErrorLeftAligned() const;
    bool alertTitleFirst() const;
    QFont alertDebugFont() const;
    // The same in each variant and exposed as `CONSTANT`; making it follow the design would also
    // take a notify signal on the property.
    QColor alertDebugColor() const;
    bool alertSecondaryOutlined() const;
    QColor alertSecondaryColor() const;
    double alertMessageWidth() const;
    double alertButtonHeight() const;
    double alertLabelGap() const;

    QFont toastFont() const;
    QColor toastTextColor() const;
    // Alpha 0, so a fill with it leaves what lies beneath visible.
    QColor none() const { return QColor(Qt::transparent); }
    // Gives bindings something to depend on when they call an invokable function: reading
    // `revision` in the expression makes it run again after each change.
    int revision() const { return m_revision; }

    // A colour counts as light when (relative luminance + 0.05)^2 > 0.0525; system bar icons
    // on a light colour are dark.
    Q_INVOKABLE static bool isLightColor(const QColor &color);

signals:
    // Carries no hint of what changed, so each binding on a notifying property is evaluated again.
    void changed();

private:
    // The common end of design and scale notifications; anything that should refresh the controls
    // has to pass through here.
    void onChanged();

    // Goes up by one per change. Only the fact that it differs matters, not the number.
    int m_revision = 0;
};
