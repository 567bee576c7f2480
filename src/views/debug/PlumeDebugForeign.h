#pragma once

#include "Registry.h"
#include "ServicePlumeDebug.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The debug settings for QML, owned by the registry.
struct PlumeDebugForeign
{
    Q_GADGET
    QML_FOREIGN(ServicePlumeDebug)
    QML_NAMED_ELEMENT(PlumeDebug)
    QML_SINGLETON

public:
    static ServicePlumeDebug *create(QQmlEngine *, QJSEngine *)
    {
        // Screens made without the application's registrations (tests, tools) get the
        // service with its start-up lock set: no icon.
        if (!Registry::instance().isRegistered<ServicePlumeDebug>())
            Registry::instance().registerLazySingleton<ServicePlumeDebug>(
                [] { return std::make_unique<ServicePlumeDebug>(); });
        ServicePlumeDebug *instance = &di<ServicePlumeDebug>();
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
