#pragma once

#include "OrderedJson.h"

#include <QByteArray>
#include <QString>

// Keeps the link's credentials out of log lines: the values of "password" and
// "settings_pin" (the broker password, the settings PIN) are replaced by "***" wherever they
// appear in a JSON text.
class LogMask
{
public:
    static inline const QString kMask = QStringLiteral("***");

    static bool isSecretKey(const std::string &key);
    // Masks in place; true when something was masked.
    static bool mask(OrderedJson &json);
    // The JSON text of a record with its secrets masked.
    static QString maskedJson(const OrderedJson &json);
    // A received body for a log line: the text itself when it holds no secret, else the
    // masked JSON text (keys keep their order); a body that is not JSON gets every
    // "password"/"settings_pin" string value masked by pattern.
    static QString maskedBody(const QByteArray &body);
};
