#pragma once

#include "PlumeDesign.h"
#include "Registry.h"
#include "WidgetsDI.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The live design (colours, text styles and switches of the active variant) for QML, owned by
// the registry.
struct PlumeDesignForeign
{
    Q_GADGET
    QML_FOREIGN(PlumeDesign)
    QML_NAMED_ELEMENT(PlumeDesign)
    QML_SINGLETON

public:
    static PlumeDesign *create(QQmlEngine *, QJSEngine *)
    {
        WidgetsDI::setup();
        PlumeDesign *instance = &di<PlumeDesign>();
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
