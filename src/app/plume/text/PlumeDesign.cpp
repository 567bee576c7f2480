/*
 * Presents the service's live design to QML as cached maps and as calls by key. Each designRebuilt
 * signal runs refresh, which refills the colour, font and line-height maps and the JSON record,
 * raises the revision and then emits changed. Calls such as color and font ask the service
 * directly through configSwitch, while configValue and configColor read the JSON copy from the
 * last refresh. The service is held by reference and has to outlive this object.
 */
#include "PlumeDesign.h"

#include "ColorConverterNullable.h"
#include "PlumeJson.h"
#include "ServicePlumeDesign.h"
#include "TextStyleFont.h"

#include <QFontMetricsF>
#include <QJsonObject>

PlumeDesign::PlumeDesign(ServicePlumeDesign &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    connect(&m_service, &ServicePlumeDesign::designRebuilt, this, &PlumeDesign::refresh);
    // The service may have been built before this object existed, so the maps are filled now
    // instead of waiting for the next signal; the revision is 1 after construction.
    refresh();
}

void PlumeDesign::refresh()
{
    const auto collect = [this](const DesignVariantBlock &block) {
        // Variants can have different keys, so the maps are emptied first; otherwise keys of the
        // previous variant would linger after a switch.
        m_colors.clear();
        m_fonts.clear();
        m_lineHeights.clear();
        for (const QString &key : block.colorKeys())
            m_colors.insert(key, color(key));
        for (const QString &key : block.styleKeys()) {
            m_fonts.insert(key, font(key));
            m_lineHeights.insert(key, linePixels(key));
        }
    };
    m_service.configSwitch([&](const DesignConfigBasic &block) { collect(block); },
                           [&](const DesignConfigClassic &block) { collect(block); },
                           [&](const DesignConfigModern &block) { collect(block); });
    m_record = PlumeJson::toQtObject(m_service.designConfig().toJson());
    // The maps and the record are complete by now, so a binding that re-evaluates on changed reads
    // the new values and a new revision.
    ++m_revision;
    emit changed();
}

QString PlumeDesign::preset() const
{
    // This is the record's raw value: an unrecognised preset is returned as it stands, although
    // configSwitch treats it as basic.
    return m_service.designConfig().preset.value_or(QString());
}

bool PlumeDesign::isBasic() const
{
    return m_service.isBasic();
}

bool PlumeDesign::isClassic() const
{
    return m_service.designConfig().isClassic();
}

bool PlumeDesign::isModern() const
{
    return m_service.isModern();
}

bool PlumeDesign::isDark() const
{
    return m_service.isDark();
}

bool PlumeDesign::isLight() const
{
    return m_service.isLight();
}

QString PlumeDesign::colorTheme() const
{
    return ColorThemes::name(m_service.getColorTheme());
}

double PlumeDesign::dividerSize() const
{
    return m_service.dividerSize();
}

bool PlumeDesign::upperCase() const
{
    return m_service.designConfig().isDefaultUpperCase();
}

QColor PlumeDesign::color(const QString &key) const
{
    const auto pickColor = [&key](const auto &block) {
        return block.color(key).value_or(QColor(Qt::transparent));
    };
    return m_service.configSwitch(pickColor, pickColor, pickColor);
}

QColor PlumeDesign::configColor(const QString &key) const
{
    const QVariant value = configValue(key);
    // Numbers, flags, nested objects and missing keys all end here as an invalid colour; just
    // strings go on to the converter.
    if (value.typeId() != QMetaType::QString)
        return QColor();
    try {
        // The converter can throw on text it does not accept; catching it here keeps the exception
        // from reaching QML.
        return ColorConverterNullable::fromJson(QJsonValue(value.toString())).value_or(QColor());
    } catch (const std::exception &) {
        return QColor();
    }
}

QVariant PlumeDesign::configValue(const QString &key) const
{
    const QJsonValue value = m_record.value(key);
    if (value.isUndefined())
        return QVariant();
    return value.toVariant();
}

TextStyle PlumeDesign::activeStyle(const QString &key) const
{
    const auto pickStyle = [&key](const auto &block) {
        // An unknown key gets the fallback family at the default size, so the callers below have a
        // style to work with whatever the key.
        return block.style(key).value_or(TextStyle::make(
            TextStyle::kFallbackFamily, TextStyle::kDefaultFontSize, std::nullopt, 1.0));
    };
    return m_service.configSwitch(pickStyle, pickStyle, pickStyle);
}

QFont PlumeDesign::font(const QString &key) const
{
    return TextStyleFont::toFont(activeStyle(key), m_service.fontScale());
}

double PlumeDesign::fontSize(const QString &key) const
{
    return activeStyle(key).fontSize.value_or(TextStyle::kDefaultFontSize) * m_service.fontScale();
}

double PlumeDesign::lineHeight(const QString &key) const
{
    return activeStyle(key).height.value_or(1.0);
}

double PlumeDesign::linePixels(const QString &key) const
{
    const TextStyle style = activeStyle(key);
    // With no height set, the real font metrics decide, whereas lineHeight reports 1.0 for the
    // same style; the two agree only when the style sets a height.
    if (!style.height)
        return QFontMetricsF(TextStyleFont::toFont(style, m_service.fontScale())).height();
    // A size of 14 with a font factor of 1.5 and a height of 1.2 gives 14 * 1.5 * 1.2 = 25.2
    // pixels; the result is not rounded.
    return *style.height * fontSize(key);
}

double PlumeDesign::letterSpacing(const QString &key) const
{
    return activeStyle(key).letterSpacing.value_or(0.0);
}

QVariantMap PlumeDesign::textStyle(const QString &key) const
{
    const TextStyle style = activeStyle(key);
    QVariantMap map;
    map.insert(QStringLiteral("family"), style.fontFamily);
    map.insert(QStringLiteral("families"),
               QStringList { style.fontFamily } + style.fontFamilyFallback);
    // This size is unrounded while the font below has whole pixels: 15 at a factor of 1.25 gives
    // 18.75 here and 19 in the font.
    map.insert(QStringLiteral("size"), fontSize(key));
    map.insert(QStringLiteral("letterSpacing"), style.letterSpacing.value_or(0.0));
    map.insert(QStringLiteral("lineHeight"), style.height.value_or(1.0));
    const QFont qfont = TextStyleFont::toFont(style, m_service.fontScale());
    map.insert(QStringLiteral("weight"), qfont.weight());
    map.insert(QStringLiteral("stretch"), qfont.stretch());
    map.insert(QStringLiteral("font"), qfont);
    return map;
}

QVariant PlumeDesign::pick(const QVariant &basic, const QVariant &classic,
                           const QVariant &modern) const
{
    return m_service.configSwitch([&](const DesignConfigBasic &) { return basic; },
                                  [&](const DesignConfigClassic &) { return classic; },
                                  [&](const DesignConfigModern &) { return modern; });
}

QString PlumeDesign::upperIfDefault(const QString &text) const
{
    return upperCase() ? text.toUpper() : text;
}
