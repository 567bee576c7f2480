#pragma once

#include "Registry.h"
#include "ToolsFlushbar.h"
#include "WidgetsDI.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The request framework's toast model for the toast at the top centre.
struct ToolsFlushbarForeign
{
    Q_GADGET
    QML_FOREIGN(ToolsFlushbar)
    QML_NAMED_ELEMENT(ToolsFlushbar)
    QML_SINGLETON

public:
    static ToolsFlushbar *create(QQmlEngine *, QJSEngine *)
    {
        WidgetsDI::setup();
        ToolsFlushbar *instance = &di<ToolsFlushbar>();
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
