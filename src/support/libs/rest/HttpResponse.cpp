/*
 * Reads a response's headers and turns its headers and body into text for logs. bodyLogText first
 * checks the request stored with the response, then relies on bodyText, which masks on each of its
 * paths.
 */
#include "HttpResponse.h"

#include "JsonLimits.h"
#include "JsonLogMask.h"

std::optional<QString> HttpResponse::header(const QString &name) const
{
    for (const HeaderEntry &entry : headers) {
        // The first entry that matches decides; its values "a" and "b" come back as "a, b".
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

QString HttpResponse::headersLogText() const
{
    QStringList parts;
    for (const HeaderEntry &entry : headers) {
        if (!HttpHeaders::isCredential(entry.first))
            parts << entry.first + QStringLiteral(": ") + entry.second.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("; "));
}

QString HttpResponse::bodyText() const
{
    // Checked before parsing, so a huge or deeply nested body is never built into a tree.
    if (JsonLimits::check(body, JsonLimits::kMaxDepth, JsonLogMask::kMaxLogBytes)
        != JsonLimits::Verdict::Fits)
        return JsonLogMask::maskedText(body);
    // With exceptions off, malformed JSON yields a value that is neither object nor array, and so
    // ends at the plain masked text.
    OrderedJson json = OrderedJson::parse(body.constBegin(), body.constEnd(), nullptr, false);
    bool compact = json.is_object();
    if (json.is_array()) {
        // An empty array stays compact; [{}, 1] does not, because of its second element.
        compact = true;
        for (const OrderedJson &element : json) {
            if (!element.is_object()) {
                compact = false;
                break;
            }
        }
    }
    if (compact) {
        JsonLogMask::mask(json);
        return JsonText::dump(json);
    }
    return JsonLogMask::maskedText(body);
}

QString HttpResponse::bodyLogText() const
{
    if (request.hasSecretBodies())
        return {};
    return bodyText();
}
