#pragma once

#include "HomeTestEnv.h"
#include "LoggerSetup.h"
#include "QmlTestWindow.h"
#include "Registry.h"
#include "ServicePlumeDebug.h"
#include "ToolsFigma.h"
#include "ToolsNavigator.h"

#include <QQuickItem>

// The debug views' tests: the home screen's services, the debug settings with their start-up
// lock cleared, and a window whose page stack is the root navigator.
namespace DebugTestEnv {

inline void setUp()
{
    HomeTestEnv::setUp();
    Registry &registry = Registry::instance();
    registry.registerLazySingleton<ServicePlumeDebug>(
        [] { return std::make_unique<ServicePlumeDebug>(); });
    registry.registerLazySingleton<ToolsFigma>([] { return std::make_unique<ToolsFigma>(); });
}

inline void tearDown()
{
    LoggerSetup::resetAdditionalOutputs();
    HomeTestEnv::tearDown();
}

inline void unlockDebug()
{
    di<ServicePlumeDebug>().clearStartupLock();
    di<ServicePlumeDebug>().setDebugEnabled(true);
}

// A page stack registered as the root navigator, its first page made from `firstPage`.
inline QByteArray stackQml(const QByteArray &imports, const QByteArray &firstPage)
{
    return "import QtQuick\nimport QtQuick.Controls\n" + imports + R"(
Item {
    id: root
    Item {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        readonly property int depth: pages.depth
        readonly property string currentName: ""
        function pushScreen(url, properties, transition, name) {
            return pages.push(url, properties, StackView.Immediate) !== null
        }
        function popScreen() {
            if (pages.depth > 1)
                pages.pop(StackView.Immediate)
        }
        StackView {
            id: pages
            objectName: "pageStack"
            anchors.fill: parent
            initialItem: )"
        + firstPage + R"(
        }
    }
}
)";
}

inline void registerNavigator(QmlTestWindow &window)
{
    di<ToolsNavigator>().setNavigator(window.find<QQuickItem>(QStringLiteral("navigator")));
}

} // namespace DebugTestEnv
