#pragma once

#include "RestFuture.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The device name that the connect and subscribe requests carry. A name stored under
// "ServiceDevice.keyDeviceName" wins; otherwise the platform lookup runs once per run (it
// yields "" here: the machine's name is not sent), and callers asking meanwhile share it.
class ServiceDevice
{
public:
    static inline const QString kKeyDeviceName = QStringLiteral("ServiceDevice.keyDeviceName");

    // Answers a nullable name, asynchronously.
    using Lookup = std::function<RestFuture<std::optional<QString>>()>;

    ServiceDevice();

    // Reads the stored name (nothing in the program writes it).
    void init();

    // The device name, never null: the stored one, else the lookup's, else "".
    RestFuture<QString> getDeviceName();

    const std::optional<QString> &deviceName() const { return m_deviceName; }

    // Replaces the platform lookup (tests).
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

private:
    void finishLookup(const std::optional<QString> &name);

    std::optional<QString> m_deviceName;
    Lookup m_lookup;
    bool m_lookupPending = false;
    QList<RestPromise<QString>> m_waiting;
    // Lets a late lookup answer find out that this service is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
