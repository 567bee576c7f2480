/*
 * Measures the size and bracket depth of a JSON text without building any value, and hands it to
 * the parser only when both are within bounds.
 */
#include "JsonLimits.h"

#include <algorithm>

int JsonLimits::depthOf(QByteArrayView text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets in strings do not count and an escaped quote does not end a string, so
        // {"a":"[\"["} has depth 1.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
            // Surplus closers stop at zero; a negative depth would make later openers count for
            // less.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

JsonLimits::Verdict JsonLimits::check(QByteArrayView text, int maxDepth, qsizetype maxBytes)
{
    if (text.size() > maxBytes)
        return Verdict::TooLarge;
    if (depthOf(text) > maxDepth)
        return Verdict::TooDeep;
    return Verdict::Fits;
}

OrderedJson JsonLimits::parse(QByteArrayView text, int maxDepth, qsizetype maxBytes)
{
    if (check(text, maxDepth, maxBytes) != Verdict::Fits)
        return OrderedJson(OrderedJson::value_t::discarded);
    // The final false turns parse exceptions off, so bad JSON also comes back discarded.
    return OrderedJson::parse(text.begin(), text.end(), nullptr, false);
}
