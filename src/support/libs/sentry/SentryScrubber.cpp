/*
 * Removes credentials from the parts of an HTTP exchange through static functions that share no
 * changing state. Two name tests drive the work: isSensitiveHeader() makes headers() drop a whole
 * entry, and isSensitiveField() makes query() and body() replace a value while its name stays.
 * body() picks its way by the shape of the text: what parses as JSON is walked as a tree,
 * form-encoded text is cut into pairs, and the rest is searched by pattern.
 */
#include "SentryScrubber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Works on copies and returns the changed one. A sensitive name replaces its whole value, even an
// object or array, so nothing beneath it is visited: {"token":{"a":1}} becomes
// {"token":"[Filtered]"}. Array elements have no name of their own and are searched only for
// objects inside them.
QJsonValue scrubJson(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (SentryScrubber::isSensitiveField(it.key()))
                it.value() = SentryScrubber::kFiltered;
            else
                it.value() = scrubJson(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = scrubJson(*it);
        return array;
    }
    return value;
}

// "a=1&b=2" with at least one "=" and no blanks or line breaks: form-encoded.
bool looksFormEncoded(const QString &text)
{
    if (!text.contains(QLatin1Char('=')))
        return false;
    // The two extra characters turn away JSON and markup, which may also hold "=" but whose text
    // must not be cut at "&".
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('{') || c == QLatin1Char('<'))
            return false;
    }
    return true;
}

// Cutting at "&" and joining again keeps the order, duplicates, empty parts and encoding of the
// untouched pairs: "a=1&token=x" becomes "a=1&token=[Filtered]".
QString scrubPairs(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('&'));
    for (QString &part : parts) {
        // The first "=" ends the name, so for "token=a=b" all of "a=b" is replaced.
        const int eq = part.indexOf(QLatin1Char('='));
        // Decoded just for the name test, so "api%5Fkey" is recognised as "api_key". "+" has to
        // become a space before the percent decoding; afterwards a real plus, sent as "%2B", could
        // not be told apart.
        const QString name
            = QUrl::fromPercentEncoding(part.left(eq < 0 ? part.size() : eq)
                                            .replace(QLatin1Char('+'), QLatin1Char(' '))
                                            .toUtf8());
        // A part without "=" has no value to hide and stays as it is.
        if (eq >= 0 && SentryScrubber::isSensitiveField(name))
            part = part.left(eq + 1) + SentryScrubber::kFiltered;
    }
    return parts.join(QLatin1Char('&'));
}

// The words of a field name: "settings_pin", "settings-pin" and "settingsPin" all hold "pin".
QStringList fieldWords(const QString &name)
{
    static const QRegularExpression camel(QStringLiteral("([a-z0-9])([A-Z])"));
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]+"));
    QString spaced = name;
    // Must run before toLower(), which erases the capitals that mark the word boundary:
    // "settingsPin" turns into "settings Pin", then into "settings" and "pin".
    spaced.replace(camel, QStringLiteral("\\1 \\2"));
    return spaced.toLower().split(separators, Qt::SkipEmptyParts);
}

// A text that is not JSON may still be JSON cut short: its "name": value pairs with a
// credential name get the value filtered (a value cut short too), as the log masks them.
QString scrubJsonLikePairs(const QString &text)
{
    // Group 2 is the name and group 3 the value, a string or a number. Escaped characters are
    // consumed in twos, so \" does not end a string, and the closing quote is optional to catch a
    // value cut off by the end of the text.
    static const QRegularExpression pair(QStringLiteral(
        R"re(("((?:[^"\\]|\\.)*)"\s*:\s*)("(?:[^"\\]|\\.)*"?|-?[0-9][0-9.eE+-]*))re"));
    QString result;
    qsizetype last = 0;
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!SentryScrubber::isSensitiveField(match.captured(2)))
            continue;
        // Copies everything since the last filtered value, including this pair's name and colon.
        // Pairs skipped above do not move "last", so they are carried over here or by the final
        // mid(). A number gains quotes: "pin": 12 becomes "pin": "[Filtered]".
        result += text.mid(last, match.capturedStart(3) - last);
        result += QLatin1Char('"') + SentryScrubber::kFiltered + QLatin1Char('"');
        last = match.capturedEnd(3);
    }
    // A value comes after its name, so its end is above 0; "last" is still 0 only when nothing was
    // filtered.
    if (last == 0)
        return text;
    return result + text.mid(last);
}

} // namespace

// Compares the whole name, ignoring case as HTTP does for header names: "Cookie" matches,
// "X-Cookie-Count" does not.
bool SentryScrubber::isSensitiveHeader(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("authorization"), QStringLiteral("proxy-authorization"),
        QStringLiteral("cookie"),        QStringLiteral("set-cookie"),
        QStringLiteral("x-sentry-auth"), QStringLiteral("api-key"),
        QStringLiteral("x-api-key"),     QStringLiteral("x-auth-token"),
    };
    return names.contains(name.trimmed().toLower());
}

bool SentryScrubber::isSensitiveField(const QString &name)
{
    // The lower-case copy serves the two lists; fieldWords() gets the original name because it
    // needs the capitals.
    const QString n = name.trimmed().toLower();
    // Short words that must be the entire name; searched for inside names, "key" would also hit
    // "keyboard".
    static const QStringList exact = {
        QStringLiteral("pass"),   QStringLiteral("pwd"),     QStringLiteral("key"),
        QStringLiteral("auth"),   QStringLiteral("pin"),     QStringLiteral("api_key"),
        QStringLiteral("apikey"), QStringLiteral("session"), QStringLiteral("sessionid"),
    };
    // Words distinctive enough to be searched for anywhere in the name, so "accessToken" and
    // "client_secret_2" both match.
    static const QStringList parts = {
        QStringLiteral("password"), QStringLiteral("passwd"),        QStringLiteral("secret"),
        QStringLiteral("token"),    QStringLiteral("authorization"), QStringLiteral("credential"),
    };
    if (exact.contains(n))
        return true;
    // "pin" inside a word ("spinner", "shipping") is no PIN; as a word of its own it is.
    if (fieldWords(name).contains(QLatin1String("pin")))
        return true;
    for (const QString &part : parts) {
        if (n.contains(part))
            return true;
    }
    return false;
}

// A sensitive header goes with its name; the others keep their order and duplicates.
QList<QPair<QString, QString>>
SentryScrubber::headers(const QList<QPair<QString, QString>> &headers)
{
    QList<QPair<QString, QString>> kept;
    for (const auto &header : headers) {
        if (!isSensitiveHeader(header.first))
            kept.append(header);
    }
    return kept;
}

// Scheme, host, port and path remain, percent-encoded. The query removed here is available in
// filtered form from query().
QString SentryScrubber::urlWithoutQuery(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QString SentryScrubber::query(const QUrl &url)
{
    if (!url.hasQuery())
        return QString();
    // The encoded form is needed for the cutting: a "%26" inside a value would otherwise turn into
    // "&" and look like the start of another pair.
    return scrubPairs(url.query(QUrl::FullyEncoded));
}

QString SentryScrubber::body(const QString &body)
{
    // Used to judge the shape, since a trailing line break would make looksFormEncoded() refuse a
    // form body. The pattern search gets the untrimmed text.
    const QString trimmed = body.trimmed();
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            // scrubJson() replaces members, not the top-level value, so an object stays an object
            // and an array an array; the choice of QJsonDocument below relies on that.
            const QJsonValue scrubbed
                = scrubJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
            const QJsonDocument out = scrubbed.isObject() ? QJsonDocument(scrubbed.toObject())
                                                          : QJsonDocument(scrubbed.toArray());
            // Unchanged bodies keep their own text.
            return out == doc ? body : QString::fromUtf8(out.toJson(QJsonDocument::Compact));
        }
        // Starts like JSON but does not parse, for instance because it was cut short.
        return scrubJsonLikePairs(body);
    }
    if (looksFormEncoded(trimmed))
        return scrubPairs(trimmed);
    return scrubJsonLikePairs(body);
}
