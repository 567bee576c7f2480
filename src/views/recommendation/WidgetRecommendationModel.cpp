/*
 * Turns a dish map, a card width and the live design into everything the card's view draws. Each
 * input setter stores its value, emits inputChanged and, except for the group, runs rebuild, which
 * derives geometry, colours, texts and fonts in one pass and ends with changed. The name is
 * measured here with the font it is drawn in, and the size it needs is reported to the optional
 * auto-size group, whose minimum then limits nameFont. A picture event for the card's own URL also
 * runs rebuild, so the background can pick up a sampled colour.
 */
#include "WidgetRecommendationModel.h"

#include "DesignLook.h"
#include "DishImageProvider.h"
#include "EventDishImageLoaded.h"
#include "Recommendation.h"
#include "Registry.h"
#include "ServiceDishImages.h"
#include "TextStyleFont.h"
#include "ToolsEventBus.h"
#include "ToolsMapperDecimal.h"
#include "ToolsRichText.h"
#include "WidgetAutoSizeGroup.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {
// Base style for both the name and the bottom row: the design's "small" at the given size, with
// its line height replaced by the card's own. With `axes` the weight and width axes are replaced
// too; the name always asks for that, the row only in the Basic variant.
TextStyle recommendationSmallStyle(double size, bool axes)
{
    TextStyle style = DesignLook::style(QStringLiteral("small")).withFontSize(size);
    style.height = WidgetRecommendationModel::kLineHeight;
    if (axes) {
        style.fontVariations = { { QStringLiteral("wght"), 600 }, { QStringLiteral("wdth"), 80 } };
    }
    return style;
}

// How `text` lays out in the card's name box: the lines it takes (stopping once past
// `maxLines`) and the height of the first `maxLines` of them. Laid out as the name's Text draws
// it: design metrics (Text's default rendering), wrapping at words or anywhere, and each line's
// own height times the proportional line height (Text multiplies the line's natural height, not
// the pixel size).
struct RecommendationNameLines
{
    int lines = 0;
    double height = 0;
};
RecommendationNameLines recommendationNameLines(const QString &text, const QFont &font,
                                                double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    RecommendationNameLines result;
    while (result.lines <= maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no extent until its width is set, so this must come before its height is
        // read and before the next line is created.
        line.setLineWidth(width);
        ++result.lines;
        if (result.lines <= maxLines)
            result.height += line.height() * WidgetRecommendationModel::kLineHeight;
    }
    layout.endLayout();
    return result;
}
} // namespace

WidgetRecommendationModel::WidgetRecommendationModel(QObject *parent)
    : QObject(parent)
{
    if (Registry::instance().isRegistered<ToolsEventBus>()) {
        // The handler holds a guarded pointer, so an event that arrives after the card is gone
        // does nothing.
        QPointer<WidgetRecommendationModel> self(this);
        m_imageLoaded = di<ToolsEventBus>().subscribe<EventDishImageLoaded>(
            [self](const EventDishImageLoaded &event) {
                if (self && !event.imageUrl.isEmpty() && event.imageUrl == self->imageUrl())
                    self->rebuild();
            });
    }
    // Fills the texts, fonts and colours before any input is set; with width 0 the measures stay
    // 0.
    rebuild();
}

WidgetRecommendationModel::~WidgetRecommendationModel()
{
    if (m_imageLoaded)
        m_imageLoaded->unsubscribe();
    // Leaving the group lets the other cards grow again if this one had the smallest size. The
    // guarded pointer is null when the group went first.
    if (m_group)
        m_group->remove(this);
}

// Splits the card's height into picture, name box and bottom row. For width 176 and not single, a
// is 1, the height 225, the picture 135, the inset 16 and the row 14, which leaves 225 - 135 - 32
// - 10 - 14 = 34 for the name. A single card uses a fixed inset of 40 and a bottom gap of 14,
// which do not scale with the width.
WidgetRecommendationModel::Geometry WidgetRecommendationModel::geometry(double width, bool single)
{
    Geometry g;
    g.aspect = single ? kSingleAspect : kAspect;
    // Written as a negation so that NaN is caught as well as zero and negative widths; only the
    // aspect is filled in then.
    if (!(width > 0) || !std::isfinite(width))
        return g;
    g.a = width / kGrid;
    g.height = width / g.aspect;
    g.pictureHeight = 135 * g.a;
    g.inset = single ? 40 : 16 * g.a;
    g.bottomGap = single ? 14 : 0;
    g.rowHeight = 12 * g.a * kLineHeight;
    // Top gap and bottom inset are the inset; 10 between the name and the row.
    g.nameHeight
        = std::max(0.0, g.height - g.pictureHeight - 2 * g.inset - 10 - g.rowHeight - g.bottomGap);
    return g;
}

QString WidgetRecommendationModel::sizeTextFor(const Decimal &weight, const QString &weightType)
{
    QString text;
    // A zero or negative weight is left out, while a unit still brings its leading space.
    if (weight > Decimal())
        text = ToolsMapperDecimal::roundPrice_optionalDot(weight);
    if (!weightType.isEmpty())
        text += QLatin1Char(' ') + weightType;
    return text;
}

QString WidgetRecommendationModel::priceTextFor(const Decimal &price)
{
    return ToolsMapperDecimal::roundPrice_optionalDot(price);
}

QString WidgetRecommendationModel::currencyTextFor()
{
    const QString sign = QStringLiteral("₽");
    return QLatin1Char(' ') + (DesignLook::upperCase() ? sign.toUpper() : sign);
}

QFont WidgetRecommendationModel::nameFontAt(double size)
{
    return TextStyleFont::toFont(recommendationSmallStyle(size, true));
}

// Steps down from the start size one pixel at a time and returns the first size that fits. A start
// of 12.9 tries 12, then 11, and returns 10 without measuring it. A height of 0 or less means that
// only the number of lines is limited.
double WidgetRecommendationModel::fitNameSize(const QString &text, double start, double width,
                                              double height)
{
    const double top = std::floor(std::clamp(start, kMinNameSize, kMaxNameSize));
    // With no width or no text there is nothing to measure, so the capped start size is the
    // answer.
    if (!(width > 0) || text.isEmpty())
        return top;
    const QString measured = text.left(kMaxNameChars);
    for (double size = top; size > kMinNameSize; size -= 1) {
        const RecommendationNameLines laid
            = recommendationNameLines(measured, nameFontAt(size), width, kNameLines);
        // The Text cuts a line that ends below its box: no tolerance here.
        if (laid.lines <= kNameLines && (height <= 0 || laid.height <= height + kHeightEpsilon))
            return size;
    }
    return kMinNameSize;
}

double WidgetRecommendationModel::nameLinesHeight(double size, int lines)
{
    // Capital Cyrillic with a descender: the tallest line a dish name makes in this font.
    QString sample;
    for (int i = 0; i < lines; ++i) {
        // A line separator goes between samples only; QTextLayout breaks a line at this character.
        if (i > 0)
            sample += QChar(QChar::LineSeparator);
        sample += QStringLiteral("ЙДу");
    }
    // The width is far beyond any sample, so only the separators break lines and the result is the
    // height of exactly `lines` lines.
    return recommendationNameLines(sample, nameFontAt(size), 1e6, lines).height;
}

WidgetRecommendationModel::Geometry WidgetRecommendationModel::withNameRoom(Geometry geometry,
                                                                            double minNameHeight)
{
    const double missing = minNameHeight - geometry.nameHeight;
    // A card without a width has no picture to take from and is returned as it is.
    if (!(missing > 0) || !(geometry.pictureHeight > 0))
        return geometry;
    // A small card gives the name its two lines at the smallest size at the picture's expense:
    // the picture is fitted or cropped anyway, a name cut to one line loses the dish.
    const double taken = std::min(missing, geometry.pictureHeight / 2);
    geometry.pictureHeight -= taken;
    geometry.nameHeight += taken;
    return geometry;
}

QVariantMap WidgetRecommendationModel::toMap(const Recommendation &recommendation)
{
    // Price and weight travel as text and are parsed back into Decimal in rebuild, so they never
    // pass through a double.
    return { { QStringLiteral("name"), recommendation.name },
             { QStringLiteral("imageUrl"), recommendation.imageUrl },
             { QStringLiteral("price"), recommendation.price.toString() },
             { QStringLiteral("weight"), recommendation.weight.toString() },
             { QStringLiteral("weightType"), recommendation.weightType } };
}

void WidgetRecommendationModel::setRecommendation(const QVariantMap &recommendation)
{
    if (m_recommendation == recommendation)
        return;
    // Compared before the new map is stored, because imageUrl() reads the stored one.
    const bool newPicture = recommendation.value(QStringLiteral("imageUrl")) != imageUrl();
    m_recommendation = recommendation;
    // A failed picture is tried again only when its URL changes; a new name or price with the same
    // URL keeps the placeholder.
    if (newPicture)
        m_imageMissing = imageUrl().isEmpty();
    emit inputChanged();
    rebuild();
}

void WidgetRecommendationModel::setSingle(bool single)
{
    if (m_single == single)
        return;
    m_single = single;
    emit inputChanged();
    rebuild();
}

void WidgetRecommendationModel::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit inputChanged();
    rebuild();
}

void WidgetRecommendationModel::setAutoSizeGroup(WidgetAutoSizeGroup *group)
{
    if (m_group == group)
        return;
    if (m_group) {
        // The old group must forget this card before the pointer moves on, or its size would go on
        // limiting the group.
        m_group->remove(this);
        disconnect(m_group, nullptr, this, nullptr);
    }
    m_group = group;
    if (m_group) {
        connect(m_group, &WidgetAutoSizeGroup::sizeChanged, this,
                &WidgetRecommendationModel::changed);
        // The last needed size is still right, since it does not depend on the group, so no
        // rebuild is needed.
        m_group->report(this, m_neededNameSize);
    }
    emit inputChanged();
    // Emitted even if the report changed nothing in the new group, because nameFont may now be
    // limited by a different size.
    emit changed();
}

QString WidgetRecommendationModel::imageUrl() const
{
    return m_recommendation.value(QStringLiteral("imageUrl")).toString();
}

QString WidgetRecommendationModel::imageSource() const
{
    if (m_imageMissing)
        return QString();
    const QString url = imageUrl();
    // Network pictures go through the dish service (cache, colour sampling); local ones as
    // they are.
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return DishImageProvider::sourceFor(url);
    return url;
}

QFont WidgetRecommendationModel::nameFont() const
{
    double size = m_neededNameSize;
    // A group size of 0 means no limit. If this card needs 18 and its neighbour 14, both draw at
    // 14.
    if (m_group && m_group->size() > 0)
        size = std::min(size, m_group->size());
    return nameFontAt(size);
}

void WidgetRecommendationModel::onImageFailed()
{
    if (m_imageMissing)
        return;
    m_imageMissing = true;
    emit changed();
}

void WidgetRecommendationModel::rebuild()
{
    const DesignLook::Variant variant = DesignLook::variant();
    const bool dark = DesignLook::darkTheme();
    const DesignConfig &config = DesignLook::config();
    // The name box is raised to two lines at the smallest size before the name is fitted, because
    // the fit below depends on the final box.
    m_geometry
        = withNameRoom(geometry(m_width, m_single), nameLinesHeight(kMinNameSize, kNameLines));
    m_radius = config.roundedCard.value_or(15);
    m_imageCover = config.getProductImageShape() == ProductImageShape::rectangle;

    std::optional<QColor> sampled;
    const QString url = imageUrl();
    // Without the service or a sampled colour the card takes "plain_1".
    if (!url.isEmpty() && Registry::instance().isRegistered<ServiceDishImages>())
        sampled = di<ServiceDishImages>().getColor(url);
    m_backgroundColor = sampled.value_or(DesignLook::color(QStringLiteral("plain_1")));

    QString name = ToolsRichText::prepareDishName(
        m_recommendation.value(QStringLiteral("name")).toString().left(kMaxNameChars));
    m_displayName = DesignLook::upperCase() ? name.toUpper() : name;
    // The name takes the palette's text or background tone, whichever stands out more on the
    // card (its colour may come from the picture).
    const QColor dark3 = DesignLook::color(QStringLiteral("basic_3"));
    const QColor light1 = DesignLook::color(QStringLiteral("basic_1"));
    const double back = m_backgroundColor.lightnessF();
    // With tones of lightness 0.1 and 0.95 on a background of 0.6 the distances are 0.5 and 0.35,
    // so "basic_3" wins; it also wins a tie.
    m_nameColor = std::abs(dark3.lightnessF() - back) >= std::abs(light1.lightnessF() - back)
        ? dark3
        : light1;
    const double a = m_geometry.a;
    // The name starts at 12 grid units: at width 352, a is 2, so the fit starts at 24 within 352 -
    // 64 = 288.
    m_neededNameSize
        = fitNameSize(m_displayName, 12 * a, m_width - 2 * m_geometry.inset, m_geometry.nameHeight);
    // The report can emit changed through the group while the row's texts and colours below are
    // still the old ones; the emit at the end covers them and has to stay last.
    if (m_group)
        m_group->report(this, m_neededNameSize);

    // A missing or unreadable number counts as zero, which drops the weight from the size text but
    // still gives a price text.
    const auto decimal = [this](const char *key) {
        return Decimal::parse(m_recommendation.value(QLatin1String(key)).toString())
            .value_or(Decimal());
    };
    m_sizeText = sizeTextFor(decimal("weight"),
                             m_recommendation.value(QStringLiteral("weightType")).toString());
    m_priceText = priceTextFor(decimal("price"));
    m_currencyText = currencyTextFor();
    // The lower bound of 1 keeps the font size above zero while the width is unset and a is 0.
    m_rowFont = TextStyleFont::toFont(
        recommendationSmallStyle(std::max(1.0, 12 * a), variant == DesignLook::Basic));

    const bool backgroundDish = config.backgroundDish.has_value();
    const QString modernPrice = dark ? QStringLiteral("basic_3") : QStringLiteral("secondary");
    m_sizeColor = DesignLook::color(variant == DesignLook::Modern ? QStringLiteral("basic_2")
                                                                  : QStringLiteral("dark_1"));
    if (backgroundDish) {
        m_priceColor
            = DesignLook::color(variant == DesignLook::Basic         ? QStringLiteral("basic_3")
                                    : variant == DesignLook::Classic ? QStringLiteral("general")
                                                                     : modernPrice);
        m_currencyColor
            = DesignLook::color(variant == DesignLook::Basic         ? QStringLiteral("basic_3")
                                    : variant == DesignLook::Classic ? QStringLiteral("dark_1")
                                                                     : QStringLiteral("basic_2"));
    } else {
        // Without a dish background a price colour from the configuration goes before the palette,
        // and the currency sign shares the colour of the size text.
        m_priceColor = config.productListPriceTextColor.value_or(DesignLook::color(
            variant == DesignLook::Modern ? modernPrice : QStringLiteral("general")));
        m_currencyColor = m_sizeColor;
    }
    // The bottom row stands on the card, whose colour may come from the picture: each text
    // keeps its design colour where it reads there at the row's size, else the same hue taken
    // just far enough.
    m_sizeColor = DesignLook::readableOn(m_sizeColor, m_backgroundColor, m_rowFont);
    m_priceColor = DesignLook::readableOn(m_priceColor, m_backgroundColor, m_rowFont);
    m_currencyColor = DesignLook::readableOn(m_currencyColor, m_backgroundColor, m_rowFont);
    emit changed();
}
