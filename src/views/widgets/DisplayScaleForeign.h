#pragma once

#include "DisplayScale.h"
#include "Registry.h"
#include "WidgetsDI.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The display scale factors for QML (`DisplayScale.h(84)` with a factor read for binding),
// owned by the registry.
struct DisplayScaleForeign
{
    Q_GADGET
    QML_FOREIGN(DisplayScale)
    QML_NAMED_ELEMENT(DisplayScale)
    QML_SINGLETON

public:
    static DisplayScale *create(QQmlEngine *, QJSEngine *)
    {
        WidgetsDI::setup();
        DisplayScale *instance = &di<DisplayScale>();
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
};
