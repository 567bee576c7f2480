#include "WidgetPromoModel.h"

#include "PromoLook.h"
#include "ServiceAssets.h"
#include "TextStyleFont.h"
#include "WidgetAssets.h"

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
    if (configured && !configured->isEmpty())
        source = ToolsLinks::designImage(*configured);
    // A name that leaves the assets folder gives nothing: the variant's own picture then.
    if (source.url.isEmpty()) {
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

void WidgetPromoModel::setSingle(bool single)
{
    if (m_single == single)
        return;
    m_single = single;
    emit changed();
}

void WidgetPromoModel::rebuild()
{
    const PromoLook::Variant variant = PromoLook::variant();
    const bool dark = PromoLook::darkTheme();
    m_variant = int(variant);
    m_tagFont = currentTagFont();
    m_tags.clear();
    for (const Tag &tag : tagsFor(m_promotion.value(QStringLiteral("tags")).toStringList())) {
        m_tags << QVariantMap { { QStringLiteral("text"), tag.text },
                                { QStringLiteral("fill"), tag.fill },
                                { QStringLiteral("border"), tag.border },
                                { QStringLiteral("textColor"), tag.textColor } };
    }
    m_backgroundColor = variant == PromoLook::Classic ? PromoLook::color(QStringLiteral("plain_1"))
                                                      : QColor(Qt::transparent);
    m_frameColor = PromoLook::color(QStringLiteral("secondary"));
    m_toneBase = PromoLook::color(dark ? QStringLiteral("plain_1") : QStringLiteral("basic_1"));
    m_toneGradient = PromoLook::color(dark ? QStringLiteral("basic_3") : QStringLiteral("basic_1"));
    m_markColor = PromoLook::color(QStringLiteral("basic_2"));
    m_stubSource = stubSourceFor(PromoLook::config().promotionBannerPlaceholder).url;
    emit changed();
}

QRectF WidgetPromoModel::fitWidthBottom(QSizeF box, QSizeF picture)
{
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRectF(QPointF(0, 0), box);
    const double height = box.width() * picture.height() / picture.width();
    return QRectF(0, box.height() - height, box.width(), height);
}
