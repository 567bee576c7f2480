/*
 * Works out how one promotion page looks in the active variant: tag colours, tone colours, the
 * placeholder, and the colours the name and tags stand on where the picture leaves the slide bare.
 * rebuild() reads the design state and the stored promotion and refills the cached look. Measured
 * layout comes back in through the geometry setters, which rerun rebuild() quietly and signal only
 * when the tags or the name's backdrops come out different. Text colours depend on that geometry:
 * pictureTop() feeds backdropsOver(), which samples slideBackgroundAt().
 */
#include "WidgetPromoModel.h"

#include "OrderLook.h"
#include "PromoLook.h"
#include "ServiceAssets.h"
#include "TextStyleFont.h"
#include "WidgetAssets.h"

#include <algorithm>

WidgetPromoModel::WidgetPromoModel(QObject *parent)
    : QObject(parent)
{
    rebuild();
}

QFont WidgetPromoModel::currentTagFont()
{
    const TextStyle style
        = PromoLook::style(PromoLook::variant() == PromoLook::Modern ? QStringLiteral("small_2")
                                                                     : QStringLiteral("small"));
    return TextStyleFont::toFont(style, PromoLook::fontScale());
}

QList<WidgetPromoModel::Tag> WidgetPromoModel::tagsFor(const QStringList &tags)
{
    const PromoLook::Variant variant = PromoLook::variant();
    const QFont font = currentTagFont();
    const std::optional<QColor> label = PromoLook::config().bannerLabelTextColor;
    QList<Tag> result;
    // Twelve tags give the first ten, and a text of 75 characters keeps its first 60.
    for (qsizetype i = 0; i < tags.size() && i < kMaxTags; ++i) {
        const bool first = i == 0;
        Tag tag;
        tag.text = tags.at(i).left(kMaxTagChars);
        switch (variant) {
        case PromoLook::Basic:
            tag.fill
                = PromoLook::color(first ? QStringLiteral("general") : QStringLiteral("basic_3"));
            tag.textColor = PromoLook::color(QStringLiteral("basic_1"));
            break;
        case PromoLook::Classic:
            tag.fill
                = PromoLook::color(first ? QStringLiteral("general") : QStringLiteral("basic_3"));
            tag.textColor = label.value_or(PromoLook::color(QStringLiteral("basic_2")));
            break;
        case PromoLook::Modern:
            // Alpha 0 marks the tag as unfilled: the fill check after the switch passes it by, and
            // rebuild() uses it to pick the tags whose text must read on the slide itself.
            tag.fill = QColor(Qt::transparent);
            tag.border
                = PromoLook::color(first ? QStringLiteral("general") : QStringLiteral("secondary"));
            // No fill: the text stands on the shade (the first tag's "general" is a dark red
            // in the dark theme).
            tag.textColor = PromoLook::readableOn(
                first ? PromoLook::color(QStringLiteral("general"))
                      : label.value_or(PromoLook::color(QStringLiteral("secondary"))),
                PromoLook::textBackdrop(), font);
            if (PromoLook::upperCase())
                tag.text = tag.text.toUpper();
            break;
        }
        // A filled tag's text is read on its fill: the designed colour, moved just far enough
        // to read there (classic dark puts "basic_2" on the light "general" otherwise).
        if (tag.fill.alpha() > 0)
            tag.textColor = PromoLook::readableOn(tag.textColor, tag.fill, font);
        result << tag;
    }
    return result;
}

ToolsLinks::ImageSource WidgetPromoModel::stubSourceFor(const std::optional<QString> &configured)
{
    ToolsLinks::ImageSource source;
    // An empty configured name counts as none, so both end at the variant's own picture.
    if (configured && !configured->isEmpty())
        source = ToolsLinks::designImage(*configured);
    // A name that leaves the assets folder gives nothing: the variant's own picture then.
    if (source.url.isEmpty()) {
        // Starts from a fresh value so that nothing else designImage() may have set stays beside
        // the fallback url.
        source = ToolsLinks::ImageSource();
        source.url = WidgetAssets::url(ServiceAssets::designedAsset());
    }
    return source;
}

void WidgetPromoModel::setPromotion(const QVariantMap &promotion)
{
    if (m_promotion == promotion)
        return;
    m_promotion = promotion;
    rebuild();
}

// No rebuild() here: the flag enters only nameBottomGap() (20 when single, else 60), which is
// computed on each read.
void WidgetPromoModel::setSingle(bool single)
{
    if (m_single == single)
        return;
    m_single = single;
    emit changed();
}

namespace {
// Blends `paint` onto `under` channel by channel and returns an opaque colour. The paint's own
// alpha scales the given one: 0.3 with a half-transparent paint mixes in 15 percent.
QColor over(const QColor &under, const QColor &paint, double alpha)
{
    alpha = std::clamp(alpha * paint.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(under.redF() * (1 - alpha) + paint.redF() * alpha),
                            float(under.greenF() * (1 - alpha) + paint.greenF() * alpha),
                            float(under.blueF() * (1 - alpha) + paint.blueF() * alpha));
}
} // namespace

// Stores one measured value and reruns rebuild(), comparing the results before and after. The
// early return on an equal value and the comparison together keep layout and model from answering
// each other endlessly.
void WidgetPromoModel::setGeometry(auto &member, const auto &value)
{
    if (member == value)
        return;
    // Only what follows from the geometry is told: a new tag list would remake the tag items,
    // whose column is part of that geometry.
    const QVariantList tags = m_tags;
    // Must be taken before the assignment, because nameBackdrops() computes from the current
    // members.
    const QVariantList name = nameBackdrops();
    member = value;
    // Holds back the changed() at the end of rebuild(); the comparison below decides whether to
    // emit it.
    m_quiet = true;
    rebuild();
    m_quiet = false;
    if (tags != m_tags || name != nameBackdrops())
        emit changed();
}

void WidgetPromoModel::setPageSize(QSizeF size)
{
    setGeometry(m_pageSize, size);
}
void WidgetPromoModel::setPictureArea(QRectF area)
{
    setGeometry(m_pictureArea, area);
}
void WidgetPromoModel::setPictureSize(QSizeF size)
{
    setGeometry(m_pictureSize, size);
}
void WidgetPromoModel::setNameBox(QRectF box)
{
    setGeometry(m_nameBox, box);
}
void WidgetPromoModel::setTagsBox(QRectF box)
{
    setGeometry(m_tagsBox, box);
}

double WidgetPromoModel::pictureTop() const
{
    // Nothing known of the picture (loading, or no page yet): it is taken to cover the page.
    if (m_pictureArea.isEmpty() || m_pictureSize.isEmpty())
        return 0;
    // The fitted rectangle is relative to the area, hence the offset. A picture taller than the
    // area gives a negative top there, so the result can lie above the area.
    return m_pictureArea.top() + fitWidthBottom(m_pictureArea.size(), m_pictureSize).top();
}

QColor WidgetPromoModel::slideBackgroundAt(double y) const
{
    const PromoLook::Variant variant = PromoLook::variant();
    QColor colour = OrderLook::color(OrderLook::panelBackgroundKey());
    if (variant == PromoLook::Classic) {
        // The classic page replaces the panel colour: first the flat tone at 0.3, then a gradient
        // growing from 0 at the page top to 0.6 at its bottom. On a page 400 high, y = 100 gives
        // 0.15.
        colour = m_backgroundColor;
        colour = over(colour, m_toneBase, 0.3);
        const double height = m_pageSize.height();
        colour = over(colour, m_toneGradient,
                      height > 0 ? 0.6 * std::clamp(y / height, 0.0, 1.0) : 0.0);
    } else if (variant == PromoLook::Modern && !m_pictureArea.isEmpty()) {
        // The shade starts at the top of the picture area and fades linearly. An area 220 high has
        // a shade of 126, so 63 below its top the shade has half its strength.
        const double shade = m_pictureArea.height() * 63 / 110;
        const double into = y - m_pictureArea.top();
        if (into >= 0 && into < shade)
            colour = over(colour, PromoLook::shadeColor(), 1 - into / shade);
    }
    return colour;
}

QList<QColor> WidgetPromoModel::backdropsOver(const QRectF &box) const
{
    // With the picture top at 100, a box from 80 to 120 is exactly half above it and yields the
    // colours at 80 and 100; a box from 85 to 125 yields none.
    const double top = pictureTop();
    // A box mostly over the picture reads on the artwork, as designed.
    if (box.isEmpty() || top - box.top() < box.height() / 2)
        return {};
    const double bottom = std::min(box.bottom(), top);
    return { slideBackgroundAt(box.top()), slideBackgroundAt(bottom) };
}

QVariantList WidgetPromoModel::nameBackdrops() const
{
    QVariantList result;
    for (const QColor &colour : backdropsOver(m_nameBox))
        result << colour;
    return result;
}

// Reads the design state afresh on each call. The class connects to no design signal itself, so a
// caller has to invoke this after the design changes.
void WidgetPromoModel::rebuild()
{
    const PromoLook::Variant variant = PromoLook::variant();
    const bool dark = PromoLook::darkTheme();
    // maxLines() and tagHeight() compare this number with the class's own Variant enum, so its
    // values must match those of PromoLook::Variant. It is set first because tagHeight() is used
    // further down.
    m_variant = int(variant);
    m_tagFont = currentTagFont();
    m_tags.clear();
    m_backgroundColor = variant == PromoLook::Classic ? PromoLook::color(QStringLiteral("plain_1"))
                                                      : QColor(Qt::transparent);
    m_frameColor = PromoLook::color(QStringLiteral("secondary"));
    // The page and tone colours must be set before the tag loop, which reads them through
    // backdropsOver() and slideBackgroundAt().
    m_toneBase = PromoLook::color(dark ? QStringLiteral("plain_1") : QStringLiteral("basic_1"));
    m_toneGradient = PromoLook::color(dark ? QStringLiteral("basic_3") : QStringLiteral("basic_1"));
    // An unfilled tag (modern) above the picture stands on the slide's own background there.
    // The column holds the tags one under the other, of one height, tagGap apart.
    const QList<Tag> tags = tagsFor(m_promotion.value(QStringLiteral("tags")).toStringList());
    const qsizetype count = tags.size();
    // The scale is recovered from the measured column. Three modern tags take 3 * 30 + 2 * 5 = 100
    // units; a column 150 high means a scale of 1.5, and the second tag starts 52.5 below the
    // column's top. No tags would give negative units, hence the count check.
    const double units = double(count) * tagHeight() + double(count - 1) * tagGap();
    const double scale = count > 0 && units > 0 ? m_tagsBox.height() / units : 0;
    for (qsizetype i = 0; i < count; ++i) {
        Tag tag = tags.at(i);
        const QRectF box(m_tagsBox.left(),
                         m_tagsBox.top() + double(i) * (tagHeight() + tagGap()) * scale,
                         m_tagsBox.width(), tagHeight() * scale);
        const QList<QColor> tagBackdrops = backdropsOver(box);
        if (tag.fill.alpha() == 0 && !tagBackdrops.isEmpty())
            tag.textColor = PromoLook::readableOver(tag.textColor, tagBackdrops, m_tagFont);
        m_tags << QVariantMap { { QStringLiteral("text"), tag.text },
                                { QStringLiteral("fill"), tag.fill },
                                { QStringLiteral("border"), tag.border },
                                { QStringLiteral("textColor"), tag.textColor } };
    }
    m_markColor = PromoLook::color(QStringLiteral("basic_2"));
    m_stubSource = stubSourceFor(PromoLook::config().promotionBannerPlaceholder).url;
    if (!m_quiet)
        emit changed();
}

QRectF WidgetPromoModel::fitWidthBottom(QSizeF box, QSizeF picture)
{
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    // Without a known picture size the whole box is taken as covered.
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRectF(QPointF(0, 0), box);
    // A 600 x 200 picture in a 300 x 200 box becomes 300 x 100 with its top at 100; a 300 x 400
    // one gets its top at -200.
    const double height = box.width() * picture.height() / picture.width();
    return QRectF(0, box.height() - height, box.width(), height);
}
