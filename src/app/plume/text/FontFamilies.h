#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The font families the program ships. The design names "Pragmatica" and "Helsa Display",
// whose files we may not distribute; they are drawn with free families (PT Sans / PT Serif,
// Roboto) whose files ship in assets/fonts, so text never falls back to whatever font the
// machine happens to pick (Windows has none of them).
class FontFamilies
{
public:
    static inline const QString kPragmatica = QStringLiteral("Pragmatica");
    static inline const QString kHelsaDisplay = QStringLiteral("Helsa Display");
    static inline const QString kRoboto = QStringLiteral("Roboto");

    // The families drawn in place of a design family, best first; empty for other names.
    static QStringList substitutes(const QString &family);
    // The declared families (the font manifest): [{"family": name}, ...].
    static QJsonArray manifest();
    // Registers every font file (.ttf, .otf) of the folder with the text renderer; the
    // families they hold, in file-name order. Files that are not fonts are left out.
    static QStringList registerShipped(const QString &folder);
    // Registers the substitutions; also makes "Pragmatica" the application's default family,
    // as the design's fallback. Safe to call again.
    static void install();
};
