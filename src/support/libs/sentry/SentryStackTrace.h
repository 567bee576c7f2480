#pragma once

#include "SentryFrame.h"

#include <QList>
#include <QString>

// Turns a stack trace text into frames, innermost first. Understands "file:line function",
// "file:line", "#3 function at file:line" and "binary(function+0x1f) [0x...]" lines; any
// other non-empty line becomes a frame with only its text as the function.
class SentryStackTrace
{
public:
    static QList<SentryFrame> parse(const QString &trace);
};
