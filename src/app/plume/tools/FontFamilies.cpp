#include "FontFamilies.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonObject>

QStringList FontFamilies::substitutes(const QString &family)
{
    if (family == kPragmatica)
        return { QStringLiteral("PT Sans"), kRoboto };
    if (family == kHelsaDisplay)
        return { QStringLiteral("PT Serif"), QStringLiteral("PT Sans"), kRoboto };
    return {};
}

QJsonArray FontFamilies::manifest()
{
    QJsonArray list;
    for (const QString &family : { kPragmatica, kHelsaDisplay, kRoboto })
        list.append(QJsonObject { { QStringLiteral("family"), family } });
    return list;
}

void FontFamilies::install()
{
    // insertSubstitutions appends to what is already registered, so the old list goes first;
    // repeated calls then keep exactly this order.
    for (const QString &family : { kPragmatica, kHelsaDisplay }) {
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, substitutes(family));
    }
    // A process with only a QCoreApplication has no application font to set.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font = QGuiApplication::font();
        font.setFamilies({ kPragmatica });
        QGuiApplication::setFont(font);
    }
}
