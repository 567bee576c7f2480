/*
 * Keeps the delay and the address fragment in one static Values object that the methods share
 * without locking. recompute() stores both or clears both, and delayFor() checks an address
 * against them.
 */
#include "SlowRequestSettings.h"

#include "Registry.h"
#include "ToolsStorage.h"

namespace {
struct Values
{
    int ms = 0;
    QString url;
};

Values &values()
{
    static Values v;
    return v;
}
} // namespace

int SlowRequestSettings::slowRequestsMs()
{
    return values().ms;
}

QString SlowRequestSettings::slowRequestsUrl()
{
    return values().url;
}

void SlowRequestSettings::recompute(bool enabled, const QString &url, const QString &msText)
{
    bool ok = false;
    int ms = msText.trimmed().toInt(&ok);
    if (!ok)
        ms = 0;
    // A text of " 250 " gives 250, while "1.5" fails to parse and "-5" is not above 0, so both of
    // these switch slowing off.
    if (enabled && !url.isEmpty() && ms > 0) {
        values().ms = ms;
        values().url = url;
    } else {
        reset();
    }
}

void SlowRequestSettings::recomputeFromStorage()
{
    ToolsStorage &storage = di<ToolsStorage>();
    recompute(storage.getBool(kKeyEnabled), storage.getString(kKeyUrl), storage.getString(kKeyMs));
}

void SlowRequestSettings::reset()
{
    values().ms = 0;
    values().url.clear();
}

bool SlowRequestSettings::isActive()
{
    return !values().url.isEmpty() && values().ms > 0;
}

int SlowRequestSettings::delayFor(const QUrl &url)
{
    if (!isActive())
        return 0;
    // The match is on the percent-encoded address: a fragment with a plain space finds nothing, as
    // the address has %20 there.
    const QString address = url.toString(QUrl::FullyEncoded).toLower();
    if (!address.contains(values().url.toLower()))
        return 0;
    return values().ms;
}
