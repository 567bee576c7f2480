#pragma once

#include "SentryFrame.h"

#include <QList>
#include <QString>
#include <optional>

// The exception of an event: its type and text, how it was caught, and its stack with the
// innermost frame first (as a trace prints it).
struct SentryException
{
    QString type;
    QString value;
    QString mechanismType; // left out when empty
    QString mechanismDescription; // left out when empty
    std::optional<bool> handled;
    QList<SentryFrame> frames;
};
