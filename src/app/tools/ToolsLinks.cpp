/*
 * Turns link and image values from the design into addresses that can be loaded, either by joining
 * them to a base or by pointing to a bundled asset.
 */
#include "ToolsLinks.h"

#include "ServiceAssets.h"
#include "ServicePlumeBuildConfig.h"

QString ToolsLinks::useGlobalLinkIfNeed(const QString &link, const QString &base)
{
    QString result = link;
    if (!link.isEmpty() && !link.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        // Drops one of two meeting slashes: base "host/" and link "/a.png" join as "host/a.png".
        // Links that already start with "http", in any letter case, skip the join.
        const bool bothSlashes
            = base.endsWith(QLatin1Char('/')) && link.startsWith(QLatin1Char('/'));
        result = base + (bothSlashes ? link.mid(1) : link);
    }
    return result.replace(QStringLiteral("///"), QStringLiteral("//"));
}

ToolsLinks::ImageSource ToolsLinks::designImage(const QString &value)
{
    ImageSource source;
    if (value.isEmpty())
        return source;
    // The host is empty when the address has none or cannot be parsed, which leads to the bundled
    // asset below.
    const QString host = QUrl(ServicePlumeBuildConfig::debugUrl()).host();
    // Only a configuration loaded from an address with a host has somewhere to fetch from.
    if (ServicePlumeBuildConfig::debugConfigLoaded() && !host.isEmpty()) {
        const QString base = QStringLiteral("https://") + host;
        const QString address = useGlobalLinkIfNeed(value, base);
        source.url = QUrl(address);
        source.isNetwork = true;
        source.isSvg = address.toLower().endsWith(QLatin1String(".svg"));
        return source;
    }
    const QString asset = ServiceAssets::kImagesFolder + ServiceAssets::lastSegment(value);
    source.url = ServiceAssets::assetUrl(asset);
    source.isSvg = asset.toLower().endsWith(QLatin1String(".svg"));
    return source;
}
