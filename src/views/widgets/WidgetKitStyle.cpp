/*
 * Resolves look properties at the moment they are read: a getter hands one key per variant to the
 * helpers at the top, which pick the active one, and then applies an override, alpha, weight or
 * scale where needed. No resolved value is cached; the only state is a revision counter. Design
 * and scale changes both end in `onChanged()`, which raises the counter and emits `changed`, so
 * QML bindings call the getters again. Sizes read from `ServicePlumeDesign` need it in the
 * registry, as they look it up without a check.
 */
#include "WidgetKitStyle.h"

#include "DesignLook.h"
#include "DesignSwitches.h"
#include "Registry.h"
#include "ServiceDisplayScale.h"
#include "TextStyleFont.h"
#include "WidgetsDI.h"

namespace {
// Works on a copy; `alpha` runs from 0 (transparent) to 255 (opaque).
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// One design colour key per variant.
QColor variantColor(const char *basic, const char *classic, const char *modern)
{
    return DesignLook::color(DesignLook::byVariant(basic, classic, modern));
}

// The modern variant picks one key on light and another on dark.
QColor variantColorThemed(const char *basic, const char *classic, const char *modernLight,
                          const char *modernDark)
{
    return variantColor(basic, classic, DesignLook::darkTheme() ? modernDark : modernLight);
}

QFont variantFont(const char *basic, const char *classic, const char *modern)
{
    // textSwitch has already applied the display font factor.
    return TextStyleFont::toFont(textSwitch(
        [basic](const DesignConfigBasic &b) { return b.styleOf(QLatin1String(basic)); },
        [classic](const DesignConfigClassic &c) { return c.styleOf(QLatin1String(classic)); },
        [modern](const DesignConfigModern &m) { return m.styleOf(QLatin1String(modern)); }));
}

// A weight of 0 means "keep what the text style has": with 500, 0, 800 the classic variant's font
// comes back unchanged.
QFont withWeight(QFont font, int basic, int classic, int modern)
{
    const int weight = DesignLook::byVariant(basic, classic, modern);
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

// All three values must have one type, or `T` cannot be deduced; hence 4.0 beside 0.0 rather than
// 0 in the callers.
template<class T> T byVariant(T basic, T classic, T modern)
{
    return DesignLook::byVariant(basic, classic, modern);
}

const DesignConfig &config()
{
    return DesignLook::config();
}
} // namespace

WidgetKitStyle::WidgetKitStyle(QObject *parent)
    : QObject(parent)
{
    DesignLook::onChange(this, [this] { onChanged(); });
    // The scale service is optional, but it has to be registered before this object is built for
    // its signal to be connected here.
    if (Registry::instance().isRegistered<ServiceDisplayScale>())
        connect(&di<ServiceDisplayScale>(), &ServiceDisplayScale::scaleChanged, this,
                &WidgetKitStyle::onChanged);
}

WidgetKitStyle *WidgetKitStyle::create(QQmlEngine *, QJSEngine *)
{
    WidgetsDI::setup();
    WidgetKitStyle *instance = &di<WidgetKitStyle>();
    // The registry keeps its reference to this object, so the QML engine must not take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void WidgetKitStyle::onChanged()
{
    // Raised before the signal, so bindings that read `revision` in response see the new number.
    ++m_revision;
    emit changed();
}

// ---- buttons ----

QColor WidgetKitStyle::buttonColor() const
{
    return variantColor("general", "general", "secondary");
}

QColor WidgetKitStyle::buttonDisabledColor() const
{
    return variantColor("basic_1", "secondary", "dark_1");
}

QColor WidgetKitStyle::buttonDisabledShade() const
{
    // Black at 26 of 255, about a tenth, in the modern variant; the other two get a colour that
    // paints nothing.
    return byVariant(QColor(Qt::transparent), QColor(Qt::transparent), QColor(0, 0, 0, 26));
}

QColor WidgetKitStyle::buttonTextColor() const
{
    // A configured text colour wins over variant and theme alike.
    if (config().buttonPrimaryTextColor)
        return *config().buttonPrimaryTextColor;
    return variantColorThemed("basic_1", "basic_3", "basic_3", "basic_1");
}

QColor WidgetKitStyle::buttonDisabledTextColor() const
{
    // The same setting as for the enabled button, so with it set the text colour is equal in both
    // states. Without it only the basic variant differs: `basic_2` here against `basic_1`.
    if (config().buttonPrimaryTextColor)
        return *config().buttonPrimaryTextColor;
    return variantColorThemed("basic_2", "basic_3", "basic_3", "basic_1");
}

QFont WidgetKitStyle::buttonFont() const
{
    return variantFont("medium", "small_2", "medium");
}

double WidgetKitStyle::buttonRadius() const
{
    // Tests whether the setting is present, not its value, so a configured radius of 0 still
    // replaces the basic variant's 4.
    if (config().buttonBorderRadius)
        return *config().buttonBorderRadius;
    return byVariant(4.0, 0.0, 0.0);
}

double WidgetKitStyle::borderWidth() const
{
    return di<ServicePlumeDesign>().dividerSize();
}

QColor WidgetKitStyle::secondaryColor() const
{
    // The outlined button's default: the text colour on the variant's frame.
    return variantColorThemed("basic_3", "basic_2", "basic_1", "basic_3");
}

// ---- field ----

QFont WidgetKitStyle::fieldMessageFont() const
{
    return variantFont("small", "small", "small_2");
}

QColor WidgetKitStyle::fieldErrorTextColor() const
{
    return variantColor("error", "error", "error");
}

QColor WidgetKitStyle::fieldNoteTextColor() const
{
    return variantColor("general_v2", "secondary", "basic_1");
}

QColor WidgetKitStyle::fieldLineErrorColor() const
{
    return variantColor("error", "error", "error");
}

QColor WidgetKitStyle::fieldLineFocusColor() const
{
    return variantColor("basic_3", "dark_1", "dark_1");
}

QFont WidgetKitStyle::fieldFont() const
{
    return variantFont("name", "name", "name");
}

QColor WidgetKitStyle::fieldTextColor() const
{
    return variantColorThemed("basic_3", "basic_2", "basic_1", "basic_3");
}

QColor WidgetKitStyle::fieldHintColor() const
{
    return variantColor("basic_2", "dark_1", "basic_2");
}

// ---- divider, icon ----

QColor WidgetKitStyle::dividerColor() const
{
    return variantColor("basic_2", "secondary", "basic_2");
}

QColor WidgetKitStyle::dividerDarkColor() const
{
    return variantColor("basic_2", "secondary", "basic_3");
}

double WidgetKitStyle::dividerThickness() const
{
    return di<ServicePlumeDesign>().dividerSize();
}

QColor WidgetKitStyle::iconColor() const
{
    return variantColor("basic_3", "basic_2", "basic_3");
}

// ---- progress ----

QColor WidgetKitStyle::progressDotColor() const
{
    return variantColor("general", "general", "secondary");
}

bool WidgetKitStyle::progressDotRound() const
{
    return byVariant(true, true, false);
}

double WidgetKitStyle::progressDotSize() const
{
    // Scaled on each read, so the result goes stale when the display scale changes; the
    // `scaleChanged` connection in the constructor is what makes bindings ask again.
    return ServiceDisplayScale::f(12);
}

double WidgetKitStyle::progressDotGap() const
{
    return ServiceDisplayScale::f(6);
}

QColor WidgetKitStyle::progressOverlayColor() const
{
    // A configured tone is used as it is, with its own alpha; the alphas below belong to the
    // defaults only.
    if (config().preloaderTone)
        return *config().preloaderTone;
    // 0.4 and 0.8 of 255, rounded.
    return byVariant(QColor(0, 0, 0, 102),
                     withAlpha(DesignLook::color(QStringLiteral("superdark")), 204),
                     QColor(0, 0, 0, 102));
}

// ---- shimmer, scaffold ----

QColor WidgetKitStyle::shimmerBaseColor() const
{
    // 77 of 255 is about 0.3; the highlight takes the same key at 153, which is 0.6, so the two
    // differ in opacity alone.
    return withAlpha(variantColor("basic_2", "basic_2", "basic_2"), 77);
}

QColor WidgetKitStyle::shimmerHighlightColor() const
{
    return withAlpha(variantColor("basic_2", "basic_2", "basic_2"), 153);
}

QColor WidgetKitStyle::navigationBarColor() const
{
    // Here it is the classic variant that depends on the theme. `variantColorThemed` varies only
    // the modern key, so the choice is made in place.
    return variantColor("light", DesignLook::darkTheme() ? "basic_3" : "superdark", "basic_3");
}

bool WidgetKitStyle::isLightColor(const QColor &color)
{
    // The limit is where black and white contrast equally with the colour: 1.05 / (L + 0.05) = (L
    // + 0.05) / 0.05 gives (L + 0.05)^2 = 0.0525, so L is about 0.179. White gives 1.1025 and
    // black 0.0025.
    const double contrast = DesignLook::relativeLuminance(color) + 0.05;
    return contrast * contrast > 0.0525;
}

// ---- dialog ----

QColor WidgetKitStyle::barrierColor() const
{
    // Key and alpha both follow the variant: 0.8 opaque for classic, 0.4 for the others, the same
    // steps as the default progress overlay.
    return withAlpha(variantColor("plain_2", "superdark", "plain_1"), byVariant(102, 204, 102));
}

QColor WidgetKitStyle::dialogColor() const
{
    return variantColorThemed("plain_1", "basic_3", "basic_3", "basic_1");
}

double WidgetKitStyle::dialogBottomReserve() const
{
    return ServiceDisplayScale::h(84);
}

// ---- alert ----

QFont WidgetKitStyle::alertTitleFont() const
{
    // Medium weight for basic and extra bold for modern; classic keeps the weight of its style.
    return withWeight(variantFont("name", "name", "name"), 500, 0, 800);
}

QColor WidgetKitStyle::alertTitleColor() const
{
    return variantColorThemed("basic_3", "basic_2", "basic_1", "basic_3");
}

QFont WidgetKitStyle::alertMessageFont() const
{
    return variantFont("medium", "medium", "medium");
}

QColor WidgetKitStyle::alertMessageColor() const
{
    return variantColorThemed("basic_3", "basic_2", "basic_1", "basic_3");
}

QFont WidgetKitStyle::alertErrorFont() const
{
    // Here it is modern that keeps its own weight, while the other two are set to 600.
    return withWeight(variantFont("small_2", "small_2", "small_2"), 600, 600, 0);
}

QColor WidgetKitStyle::alertErrorColor() const
{
    return variantColor("basic_3", "dark_1", "dark_1");
}

bool WidgetKitStyle::alertErrorLeftAligned() const
{
    return byVariant(true, false, false);
}

bool WidgetKitStyle::alertTitleFirst() const
{
    return byVariant(true, false, false);
}

QFont WidgetKitStyle::alertDebugFont() const
{
    return variantFont("small_2", "small_2", "small_2");
}

QColor WidgetKitStyle::alertDebugColor() const
{
    // The debug area is for staff: plain red in every variant.
    return QColor(0xF4, 0x43, 0x36);
}

bool WidgetKitStyle::alertSecondaryOutlined() const
{
    return byVariant(true, false, false);
}

QColor WidgetKitStyle::alertSecondaryColor() const
{
    return variantColor("basic_3", "basic_3", "basic_3");
}

double WidgetKitStyle::alertMessageWidth() const
{
    return ServiceDisplayScale::f(300);
}

double WidgetKitStyle::alertButtonHeight() const
{
    return ServiceDisplayScale::h(50);
}

double WidgetKitStyle::alertLabelGap() const
{
    return ServiceDisplayScale::h(10);
}

// ---- toast ----

QFont WidgetKitStyle::toastFont() const
{
    // A fixed family and size, outside variant and scale, which is what lets the header declare
    // the property `CONSTANT`.
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(16);
    return font;
}

QColor WidgetKitStyle::toastTextColor() const
{
    return QColor(Qt::white);
}
