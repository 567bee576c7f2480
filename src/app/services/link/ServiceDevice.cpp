/*
 * Answers the device name from storage or from one shared asynchronous lookup. Callers that arrive
 * while the lookup runs are queued in m_waiting, and finishLookup() answers them together. init()
 * should run first, or a stored name is not seen and the lookup is made instead.
 */
#include "ServiceDevice.h"

#include "Log.h"
#include "Registry.h"
#include "ToolsStorage.h"

// The default lookup yields an empty string, not an absent value, so finishLookup() keeps it as
// the name and later calls need no lookup.
ServiceDevice::ServiceDevice()
    : m_lookup([] { return RestFuture<std::optional<QString>>::completed(QString()); })
{
}

void ServiceDevice::init()
{
    m_deviceName = di<ToolsStorage>().getStringNullable(kKeyDeviceName);
    logI(QStringLiteral("Вызван ") + m_deviceName.value_or(QStringLiteral("null")));
}

RestFuture<QString> ServiceDevice::getDeviceName()
{
    if (m_deviceName)
        return RestFuture<QString>::completed(*m_deviceName);
    RestPromise<QString> promise;
    // Queued before the lookup starts, so finishLookup() reaches this caller too, however early
    // the answer comes.
    m_waiting.append(promise);
    if (m_lookupPending)
        return promise.future();
    m_lookupPending = true;
    RestFuture<std::optional<QString>> lookup;
    try {
        lookup = m_lookup();
    } catch (const std::exception &error) {
        logE(QStringLiteral("Не удалось узнать имя устройства"), error);
    }
    if (!lookup.isValid()) {
        // An absent name is not kept: the waiting callers get "" and the next call looks again.
        finishLookup(std::nullopt);
        return promise.future();
    }
    const std::weak_ptr<char> alive = m_alive;
    lookup.then(
        [this, alive](const std::optional<QString> &name) {
            if (alive.lock())
                finishLookup(name);
        },
        [this, alive](std::exception_ptr) {
            if (!alive.lock())
                return;
            // Without a name the requests carry "": nothing to retry for.
            logE(QStringLiteral("Не удалось узнать имя устройства"));
            finishLookup(std::nullopt);
        });
    return promise.future();
}

void ServiceDevice::finishLookup(const std::optional<QString> &name)
{
    m_lookupPending = false;
    if (name)
        m_deviceName = name;
    // The list is emptied before anyone is answered, so a callback that asks for the name again
    // cannot change the list being walked.
    const QList<RestPromise<QString>> waiting = std::exchange(m_waiting, {});
    for (const RestPromise<QString> &promise : waiting)
        promise.complete(name.value_or(QString()));
}
