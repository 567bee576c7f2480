#pragma once

#include "OrderedJson.h"

#include <QByteArray>
#include <QString>

// Keeps the link's credentials and the guest's personal data out of log lines: the values of
// "password" and "settings_pin" (the broker password, the settings PIN) and the client's surname
// are replaced by "***", phone and card numbers keep their last four digits (JsonLogMask).
class LogMask
{
public:
    static inline const QString kMask = QStringLiteral("***");

    // True for every key whose value is masked (credentials and personal data).
    static bool isSecretKey(const std::string &key);
    // Masks in place; true when something was masked.
    static bool mask(OrderedJson &json);
    // The JSON text of a record with its secrets masked.
    static QString maskedJson(const OrderedJson &json);
    // A received body for a log line: the text itself when it holds nothing to mask, else the
    // masked JSON text (keys keep their order); a body that is not JSON gets its "key": value
    // pairs masked by pattern; a body too large or nested too deep is replaced by a note.
    static QString maskedBody(const QByteArray &body);
};
