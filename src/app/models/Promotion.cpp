/*
 * Reads and writes a promotion and prepares its name for display. getNameText works on a copy, so
 * the stored name keeps its mark-up and toJson writes it unchanged.
 */
#include "Promotion.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

Promotion Promotion::fromJson(const JsonReader &json)
{
    Promotion promotion;
    promotion.name = json.string("name"_L1);
    promotion.tags = json.stringList("tags"_L1);
    promotion.imageUrl = json.string("imageUrl"_L1);
    return promotion;
}

OrderedJson Promotion::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["tags"] = JsonText::strings(tags);
    json["imageUrl"] = JsonText::str(imageUrl);
    return json;
}

QString Promotion::getNameText(int maxLines) const
{
    QString text = name;
    // Comes before the trimming, because removing an empty pair at the start can leave a space
    // there, and the pattern below matches only at the very start.
    text.remove(u"!code!!code!"_s);
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    text.remove(0, first);
    text.replace(u"\\n"_s, u"\n"_s);
    text.replace(u"/n"_s, u"\n"_s);
    // The greedy part can't cross a line break, so the match ends at the last "!code! " of the
    // first line. "!code!AB!code! Free tea" gets its break just before "Free".
    static const QRegularExpression leadingCode(u"^(!code!.*!code! )"_s);
    const QRegularExpressionMatch match = leadingCode.match(text);
    if (match.hasMatch())
        text.insert(match.capturedEnd(0), QLatin1Char('\n'));
    // Done last, so the break added after a code counts too: with maxLines 1 that example keeps
    // only the code. Zero or less keeps every line.
    if (maxLines > 0) {
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > maxLines)
            lines.resize(maxLines);
        text = lines.join(QLatin1Char('\n'));
    }
    return text;
}
