/*
 * Joins a relative link to its base by plain concatenation, adding no slash of its own.
 */
#include "PlumeLinks.h"

QString PlumeLinks::useGlobalLinkIfNeed(const QString &link, const QString &base)
{
    QString result = !link.isEmpty() && !link.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
        ? base + link
        : link;
    return result.replace(QStringLiteral("///"), QStringLiteral("//"));
}
