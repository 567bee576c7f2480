/*
 * Hands QML the registry's `ToolsProgressIndicator` as a singleton, so both sides work on one
 * object.
 */
#pragma once

#include "Registry.h"
#include "ToolsProgressIndicator.h"
#include "WidgetsDI.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The request framework's progress overlay model for the overlay above every dialog.
struct ToolsProgressIndicatorForeign
{
    Q_GADGET
    QML_FOREIGN(ToolsProgressIndicator)
    QML_NAMED_ELEMENT(ToolsProgressIndicator)
    QML_SINGLETON

public:
    static ToolsProgressIndicator *create(QQmlEngine *, QJSEngine *)
    {
        WidgetsDI::setup();
        ToolsProgressIndicator *instance = &di<ToolsProgressIndicator>();
        // Without this the QML engine would own the returned object and delete it at its own end.
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
