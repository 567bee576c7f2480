/*
 * Gives QML the registry's ToolsFigma as its singleton, registering one first when none is there.
 */
#pragma once

#include "Registry.h"
#include "ToolsFigma.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The design overlay tool for QML, owned by the registry.
struct ToolsFigmaForeign
{
    Q_GADGET
    QML_FOREIGN(ToolsFigma)
    QML_NAMED_ELEMENT(ToolsFigma)
    QML_SINGLETON

public:
    static ToolsFigma *create(QQmlEngine *, QJSEngine *)
    {
        if (!Registry::instance().isRegistered<ToolsFigma>())
            Registry::instance().registerLazySingleton<ToolsFigma>(
                [] { return std::make_unique<ToolsFigma>(); });
        ToolsFigma *instance = &di<ToolsFigma>();
        // The registry owns the object; without this the engine could take it over and delete it
        // on shutdown.
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
