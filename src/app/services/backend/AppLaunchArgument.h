#pragma once

#include "PayloadData.h"

#include <QStringList>
#include <optional>

// The plug-in payload given as the first command-line argument (the program name not
// included). A valid one replaces the stored payload at every start.
class AppLaunchArgument
{
public:
    // Decodes the first argument as a PayloadData; never fails, logs why it gave nothing.
    // Further arguments are never looked at.
    static std::optional<PayloadData> tryParsePayloadData(const QStringList &arguments);

    // The hand-over after initialisation: keeps the decoded payload for the debug viewer
    // and, when there is one, stores it as the payload with "seconds_left" 1.
    static void handOver(const QStringList &arguments);

    // What the launch argument decoded to ("startPayloadData"), or nothing.
    static const std::optional<PayloadData> &startPayloadData();
};
