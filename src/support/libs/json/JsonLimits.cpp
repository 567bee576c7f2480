#include "JsonLimits.h"

#include <algorithm>
#include <array>

namespace {

// Bytes that end a run inside a string: the quote and the backslash.
constexpr std::array<bool, 256> stringStops()
{
    std::array<bool, 256> stops {};
    stops[size_t('"')] = true;
    stops[size_t('\\')] = true;
    return stops;
}

constexpr std::array<bool, 256> kStringStops = stringStops();

} // namespace

int JsonLimits::depthOf(QByteArrayView text)
{
    int depth = 0;
    int deepest = 0;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        switch (c) {
        case '"':
            // Through the string: most of a body's bytes, skipped in a tight loop.
            for (;;) {
                while (p < end && !kStringStops[static_cast<unsigned char>(*p)])
                    ++p;
                if (p >= end)
                    break;
                if (*p == '"') {
                    ++p;
                    break;
                }
                // A backslash and the byte it escapes.
                if (end - p < 2) {
                    p = end;
                    break;
                }
                p += 2;
            }
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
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
    return OrderedJson::parse(text.begin(), text.end(), nullptr, false);
}
