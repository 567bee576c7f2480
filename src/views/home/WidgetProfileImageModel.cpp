/*
 * Works out the avatar's address, its fallback picture and two colours from the current order's
 * client and the design. rebuild() reads all of it afresh and ends with one changed(). It runs in
 * the constructor and when called; nothing here listens for a new order or design, so the owner
 * has to call it then.
 */
#include "WidgetProfileImageModel.h"

#include "AppContext.h"
#include "DesignConfig.h"
#include "PanelLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceAssets.h"
#include "ServicePlumeDesign.h"
#include "ToolsLinks.h"

WidgetProfileImageModel::WidgetProfileImageModel(QObject *parent)
    : QObject(parent)
{
    rebuild();
}

WidgetProfileImageModel::Placeholder
WidgetProfileImageModel::placeholderFor(const DesignConfig &design)
{
    const auto isSet = [](const std::optional<QString> &value) {
        // An absent value and an empty string both count as not set.
        return value && !value->isEmpty();
    };
    Placeholder placeholder;
    // The female and male entries only decide whether the default silhouette is tinted. With just
    // the male one set, the next branch gives the same silhouette untinted; only the neutral entry
    // supplies a picture of its own.
    if (!isSet(design.avatarPlaceholderFemale) && !isSet(design.avatarPlaceholderMale)
        && !isSet(design.avatarPlaceholderNeutral)) {
        placeholder.url = ServiceAssets::assetUrl(kDefaultPlaceholder);
        placeholder.isSvg = true;
        placeholder.tinted = true;
        return placeholder;
    }
    if (!isSet(design.avatarPlaceholderNeutral)) {
        placeholder.url = ServiceAssets::assetUrl(kDefaultPlaceholder);
        placeholder.isSvg = true;
        return placeholder;
    }
    const ToolsLinks::ImageSource source
        = ToolsLinks::designImage(*design.avatarPlaceholderNeutral);
    placeholder.url = source.url;
    placeholder.isSvg = source.isSvg;
    return placeholder;
}

void WidgetProfileImageModel::rebuild()
{
    std::shared_ptr<const AppContext> context;
    if (Registry::instance().isRegistered<ServiceAppContext>())
        context = di<ServiceAppContext>().context();
    QString address;
    // A missing context, order or client leaves the address empty, and imageUrl becomes an empty
    // QUrl.
    if (context && context->order && context->order->client)
        address = context->order->client->imageUrl;
    m_imageUrl = address.isEmpty() ? QUrl() : QUrl(address);
    m_placeholder = Registry::instance().isRegistered<ServicePlumeDesign>()
        ? placeholderFor(di<ServicePlumeDesign>().designConfig())
        : placeholderFor(DesignConfig());
    // An untinted placeholder gets an invalid colour.
    m_placeholderTint
        = m_placeholder.tinted ? PanelLook::color(PanelLook::placeholderTintKey()) : QColor();
    m_placeholderBackground = PanelLook::color(PanelLook::placeholderBackgroundKey());
    emit changed();
}
