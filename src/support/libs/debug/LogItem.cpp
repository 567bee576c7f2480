/*
 * Turns printed log lines into items for the viewer. fromLine splits off time and level, then
 * hands request lines to readRequest, which cuts address, code, headers and data off the text from
 * front to back. Error requests may list these sections in another order, so recognizeString
 * rearranges them first. Headers and data are finally tried as JSON; a failed attempt leaves the
 * JSON field unset and the text in place.
 */
#include "LogItem.h"

#include <QMap>
#include <QRegularExpression>

namespace {
const QRegularExpression &logLinePattern()
{
    // Built once and shared by all calls. The dot also matches line breaks, so a message of
    // several lines stays whole in group 3.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(?:\.\d+)?)(?: \[([A-Z])\])?\s*(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}
} // namespace

bool LogItem::hasError() const
{
    if (!code)
        return false;
    bool ok = false;
    const int value = code->trimmed().toInt(&ok);
    return ok && value >= 400 && value <= 599;
}

// Without a level label, a line longer than 28 characters takes its level from index 28. That is
// where the letter stands after a six-digit fraction: 19 characters of date and time, 7 of
// fraction, then a space and "[".
LogItem LogItem::fromLine(const QString &line, bool isOldSession)
{
    LogItem item;
    item.rawText = line;
    item.isOldSession = isOldSession;
    const QRegularExpressionMatch match = logLinePattern().match(line);
    if (match.hasMatch()) {
        // "2024-01-02 03:04:05.678" becomes "03:04:05": the date and the fraction are dropped.
        item.dateText = match.captured(1).mid(11, 8);
        item.displayText = match.captured(3);
    } else {
        item.displayText = line;
    }
    // Short lines are red whatever they hold; otherwise the letter of the level label (the
    // label itself, so a time stamp without microseconds reads right too).
    if (line.size() <= 28)
        item.logLevel = QLatin1Char('E');
    else if (match.hasMatch() && !match.captured(2).isEmpty())
        item.logLevel = match.captured(2).at(0);
    else
        item.logLevel = line.at(28);
    item.lowerText = item.displayText.toLower();
    if ((item.displayText.startsWith(QLatin1String("Request <="))
         || item.displayText.startsWith(QLatin1String("Request =>")))
        && line.contains(QLatin1String("data"))) {
        // The kind stays Request even if reading fails; parseError then tells why. displayText
        // must be set before this call.
        item.kind = Kind::Request;
        item.readRequest();
    }
    return item;
}

LogItem LogItem::title(const QString &text)
{
    LogItem item;
    item.kind = Kind::Title;
    item.displayText = text;
    // LogFilter matches on lowerText alone, so headings need it too.
    item.lowerText = text.toLower();
    item.logLevel = QLatin1Char('E');
    return item;
}

QList<LogItem> LogItem::mapLogs(const QStringList &lines, bool isOldSession)
{
    QList<LogItem> items;
    items.reserve(lines.size());
    for (const QString &line : lines)
        items << fromLine(line, isOldSession);
    return items;
}

void LogItem::readRequest()
{
    const QString &text = displayText;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    // Three characters are needed before the bracket; this also catches a missing "[" or "]".
    if (open < 3 || close < open) {
        parseError = QStringLiteral("no address in brackets");
        return;
    }
    url = text.mid(open - 3, close - open + 3).remove(QLatin1Char('['));
    QString rest = text.mid(close + 1).trimmed();
    if (rest.startsWith(QLatin1String("ERROR "))) {
        const qsizetype headersAt = rest.indexOf(QLatin1String("headers"));
        const qsizetype bracketAt = rest.indexOf(QLatin1Char('['));
        // Headers ahead of any bracket mean the sections need reordering; otherwise the error text
        // before the first bracket is skipped.
        if (headersAt >= 0 && (bracketAt < 0 || headersAt < bracketAt))
            rest = recognizeString(rest.mid(headersAt));
        else if (bracketAt >= 0)
            rest = rest.mid(bracketAt);
    }
    // mid(3) drops the kept prefix again, to find the address if it is repeated in brackets.
    const QString urlPart = QLatin1Char('[') + url.mid(3) + QLatin1Char(']');
    if (rest.startsWith(urlPart))
        rest = rest.mid(urlPart.size()).trimmed();
    // Each section is optional, but the order code, headers, data is fixed because each test looks
    // only at the front of what is left.
    if (rest.startsWith(QLatin1String("code["))) {
        const qsizetype end = rest.indexOf(QLatin1Char(']'));
        if (end < 0) {
            parseError = QStringLiteral("code without \"]\"");
            return;
        }
        code = rest.mid(5, end - 5);
        rest = rest.mid(end + 1).trimmed();
    }
    if (rest.startsWith(QLatin1String("headers["))) {
        const qsizetype end = rest.indexOf(QLatin1Char(']'));
        if (end < 0) {
            parseError = QStringLiteral("headers without \"]\"");
            return;
        }
        headers = rest.mid(8, end - 8);
        rest = rest.mid(end + 1).trimmed();
    }
    if (rest.startsWith(QLatin1String("data["))) {
        // The last "]" ends the data, so arrays inside survive: "data[[1,2]]" gives "[1,2]".
        const qsizetype end = rest.lastIndexOf(QLatin1Char(']'));
        if (end > 4)
            data = rest.mid(5, end - 5).trimmed();
    }
    dataJson = tryParseJson(data);
    headersJson = tryParseJson(headers);
}

std::optional<OrderedJson> LogItem::tryParseJson(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // With exceptions switched off, a failed parse returns a discarded value instead of throwing.
    OrderedJson parsed = OrderedJson::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_discarded())
        return parsed;
    // Quotes every key and value: {a: 1, b: x} becomes {"a": "1", "b": "x"}, so numbers turn into
    // texts. A nested map such as {a: {b: 1}} still fails.
    QString fixed = *text;
    fixed.replace(QLatin1String("{"), QLatin1String("{\""))
        .replace(QLatin1String("}"), QLatin1String("\"}"))
        .replace(QLatin1String(": "), QLatin1String("\": \""))
        .replace(QLatin1String(", "), QLatin1String("\", \""));
    parsed = OrderedJson::parse(fixed.toStdString(), nullptr, false);
    if (!parsed.is_discarded())
        return parsed;
    return std::nullopt;
}

QString LogItem::recognizeString(const QString &text)
{
    QMap<QString, QString> parts;
    QString rest = text.trimmed();
    // Each round removes one "label[value]" from the front, so the loop ends when the text or its
    // bracket pairs run out.
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('['));
        if (open < 0)
            break;
        const qsizetype close = rest.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        QString label = rest.left(open).trimmed();
        const QString value = rest.mid(open, close - open + 1);
        if (label.isEmpty() && value.contains(QLatin1String("http")))
            label = QStringLiteral("url");
        // A repeated label keeps its last value.
        parts.insert(label, value);
        rest = rest.mid(close + 1).trimmed();
    }
    QStringList out;
    if (parts.contains(QStringLiteral("url")))
        out << parts.value(QStringLiteral("url"));
    for (const char *name : { "code", "headers", "data" }) {
        const QString key = QString::fromLatin1(name);
        if (parts.contains(key))
            out << key + parts.value(key);
    }
    return out.join(QLatin1Char(' '));
}
