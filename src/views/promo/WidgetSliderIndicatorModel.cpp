/*
 * Supplies the look of a slider's page indicator: its form for a given number of pages, its
 * counter text, and the colours, dot measures and font of the active design. refresh() first picks
 * a set of design keys by configuration type and theme, then resolves them through the two helpers
 * into members. It runs at construction and again whenever PlumeDesign reports a change. Count and
 * current page do not enter that look, so their setters only store and signal.
 */
#include "WidgetSliderIndicatorModel.h"

#include "DesignSwitches.h"
#include "PlumeDesign.h"
#include "Registry.h"

namespace {
// Without a registered design the colour is transparent, so the indicator draws nothing rather
// than failing on the lookup.
QColor indicatorColor(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QColor(Qt::transparent);
    return di<PlumeDesign>().color(key);
}

QFont indicatorFont(const QString &key)
{
    if (!Registry::instance().isRegistered<PlumeDesign>())
        return QFont();
    return di<PlumeDesign>().font(key);
}
} // namespace

WidgetSliderIndicatorModel::WidgetSliderIndicatorModel(QObject *parent)
    : QObject(parent)
{
    // Connected only if the design is already registered, so PlumeDesign has to be registered
    // before this object is built for later changes to arrive.
    if (Registry::instance().isRegistered<PlumeDesign>())
        connect(&di<PlumeDesign>(), &PlumeDesign::changed, this,
                &WidgetSliderIndicatorModel::refresh);
    refresh();
}

// One page or none needs no indicator; 2 to 5 pages get dots, 6 or more the text.
WidgetSliderIndicatorModel::Form WidgetSliderIndicatorModel::formFor(int count)
{
    if (count <= 1)
        return Nothing;
    return count <= 5 ? Dots : Text;
}

// `current` counts from zero: page 2 of 7 reads "3 / 7".
QString WidgetSliderIndicatorModel::textFor(int current, int count)
{
    return QStringLiteral("%1 / %2").arg(current + 1).arg(count);
}

void WidgetSliderIndicatorModel::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    emit countChanged();
    emit changed();
}

void WidgetSliderIndicatorModel::setCurrent(int current)
{
    if (m_current == current)
        return;
    m_current = current;
    emit currentChanged();
    emit changed();
}

void WidgetSliderIndicatorModel::refresh()
{
    if (!Registry::instance().isRegistered<ServicePlumeDesign>()) {
        emit changed();
        return;
    }
    const bool dark = isDark();
    const QColor none(Qt::transparent);
    // Holds design keys, not colours; an empty otherFill or otherBorder means that part is not
    // drawn. The branches fill it by position, and swapping two of the strings would still
    // compile.
    struct Look
    {
        QString pill, current, otherFill, otherBorder, font, text;
        double otherSize, otherBorderWidth;
        int otherAlpha;
        bool bold;
    };
    const Look look = configSwitch(
        [&](const DesignConfigBasic &) {
            // Basic: the other dots are outlines, with no fill and a 1.5 border, so the alpha of
            // 255 has no effect.
            return Look { dark ? QStringLiteral("basic_1") : QStringLiteral("basic_3"),
                          QStringLiteral("secondary"),
                          QString(),
                          dark ? QStringLiteral("light") : QStringLiteral("secondary"),
                          dark ? QStringLiteral("small_2") : QStringLiteral("small"),
                          dark ? QStringLiteral("light") : QStringLiteral("plain_1"),
                          10,
                          1.5,
                          255,
                          false };
        },
        [&](const DesignConfigClassic &) {
            // Classic: the other dots are filled at alpha 102 of 255, or 40 percent, without a
            // border, and the theme changes none of the keys.
            return Look { QStringLiteral("basic_3"),
                          QStringLiteral("general"),
                          QStringLiteral("basic_2"),
                          QString(),
                          QStringLiteral("small"),
                          QStringLiteral("basic_1"),
                          10,
                          0,
                          102,
                          false };
        },
        [&](const DesignConfigModern &) {
            // Modern: smaller outlined dots of 6 with a border of 2, and bold text.
            return Look { dark ? QStringLiteral("basic_1") : QStringLiteral("plain_1"),
                          QStringLiteral("secondary"),
                          QString(),
                          dark ? QStringLiteral("basic_3") : QStringLiteral("basic_2"),
                          QStringLiteral("small_2"),
                          dark ? QStringLiteral("basic_3") : QStringLiteral("basic_1"),
                          6,
                          2,
                          255,
                          true };
        });
    m_pillColor = indicatorColor(look.pill);
    m_currentDotColor = indicatorColor(look.current);
    m_otherDotSize = look.otherSize;
    m_otherDotFill = none;
    if (!look.otherFill.isEmpty()) {
        m_otherDotFill = indicatorColor(look.otherFill);
        // Replaces the alpha of the design colour rather than multiplying it.
        m_otherDotFill.setAlpha(look.otherAlpha);
    }
    m_otherDotBorder = look.otherBorder.isEmpty() ? none : indicatorColor(look.otherBorder);
    m_otherDotBorderWidth = look.otherBorderWidth;
    m_textFont = indicatorFont(look.font);
    if (look.bold)
        m_textFont.setWeight(QFont::Bold);
    m_textColor = indicatorColor(look.text);
    // Emitted once at the end, so listeners never see a mix of old and new look.
    emit changed();
}
