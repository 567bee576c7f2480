/*
 * Stands free font families in for the design's family names through Qt's substitution table.
 * registerShipped loads the font files and install maps the names; neither calls the other, so
 * both have to run before a design name can resolve to a shipped file.
 */
#include "FontFamilies.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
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

QStringList FontFamilies::registerShipped(const QString &folder)
{
    QStringList families;
    const QStringList files = QDir(folder).entryList(
        { QStringLiteral("*.ttf"), QStringLiteral("*.otf") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(QDir(folder).filePath(file));
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            // Several files may hold the same family, such as its regular and bold cuts, so a name
            // is listed once.
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

void FontFamilies::install()
{
    for (const QString &family : { kPragmatica, kHelsaDisplay }) {
        // insertSubstitutions adds to an existing list, so clearing it first keeps exactly the
        // order that substitutes gives.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, substitutes(family));
    }
    // Without a GUI application the default font is left alone and just the substitutions are
    // made.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font = QGuiApplication::font();
        font.setFamilies({ kPragmatica });
        QGuiApplication::setFont(font);
    }
}
