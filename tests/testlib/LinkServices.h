#pragma once

#include "Registry.h"
#include "RootPayload.h"
#include "SecretStore.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDevice.h"
#include "ServicePayloads.h"
#include "ServiceRabbit.h"
#include "ServiceTerminals.h"
#include "TestFixtures.h"

#include <QJsonObject>
#include <QString>
#include <memory>

// The terminal link's services as the tests and the benchmarks register them (no test
// framework needed): protected storage in a folder of the caller's, the health monitor, the
// context store, the payload holder, the device name, the terminal session and the listener,
// each with the disposal the program gives it, and the plug-in payload. The caller has set up
// the support library; a program that uses the payload links gs_testlib (the fixtures).
namespace LinkServices {

inline void registerAll(const QString &secretFolder)
{
    Registry &r = Registry::instance();
    r.registerLazySingleton<SecretStore>(
        [secretFolder] { return std::make_unique<SecretStore>(nullptr, secretFolder); });
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_unique<ServiceConnectionHealth>(); });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_unique<ServiceAppContext>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_unique<ServicePayloads>(); });
    r.registerLazySingleton<ServiceDevice>([] { return std::make_unique<ServiceDevice>(); });
    r.registerLazySingleton<ServiceTerminals>([] { return std::make_unique<ServiceTerminals>(); },
                                              [](ServiceTerminals &s) { s.dispose(); });
    r.registerLazySingleton<ServiceRabbit>([] { return std::make_unique<ServiceRabbit>(); },
                                           [](ServiceRabbit &s) { s.dispose(); });
}

// The plug-in payload (the shared fixture) naming this POS terminal and plug-in component.
inline RootPayload pluginPayload(const QString &posTerminalId, const QString &component)
{
    QJsonObject payload = TestFixtures::payloadData(posTerminalId);
    QJsonObject connection = payload.value(QStringLiteral("connection")).toObject();
    connection.insert(QStringLiteral("component_name"), component);
    payload.insert(QStringLiteral("connection"), connection);
    return RootPayload::fromJson(QJsonObject { { QStringLiteral("seconds_left"), 0 },
                                               { QStringLiteral("payload"), payload } });
}

} // namespace LinkServices
