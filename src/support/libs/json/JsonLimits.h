#pragma once

#include "OrderedJson.h"

#include <QByteArrayView>

// Bounds for every JSON text that comes from outside (broker, REST, files, the command line).
// The text is measured by a flat scan before anything parses or walks it recursively, so a
// hostile body (deeply nested, huge) is refused instead of overflowing the stack.
class JsonLimits
{
public:
    // Order contexts nest about ten levels; far more is never a real record.
    static constexpr int kMaxDepth = 64;
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    enum class Verdict { Fits, TooLarge, TooDeep };

    // Nesting of [ and { outside strings; never recurses.
    static int depthOf(QByteArrayView text);
    static Verdict check(QByteArrayView text, int maxDepth = kMaxDepth,
                         qsizetype maxBytes = kMaxBytes);
    // The parsed value, or a discarded value when the text is not JSON or breaks a limit.
    static OrderedJson parse(QByteArrayView text, int maxDepth = kMaxDepth,
                             qsizetype maxBytes = kMaxBytes);
};
