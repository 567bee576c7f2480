#pragma once

#include "QmlTestWindow.h"
#include "ViewTestSupport.h"

#include <QStringList>

// What the kit tests share: the services behind the kit, the design set from a JSON record
// (as a build configuration would), the log, and QML made from text in a real window.
namespace KitTestEnv {

inline QString sourceAssets()
{
    return QStringLiteral(GS_TEST_ASSETS_DIR);
}

inline void setUp(const QString &assetsDir = sourceAssets())
{
    ScreenTest::registerKitServices(assetsDir);
}

inline void tearDown()
{
    ScreenTest::resetViewServices();
}

using ScreenTest::logMessages;
using ScreenTest::setDesign;
using ScreenTest::setPreset;

// The messages logged at error level.
inline QStringList errorLines()
{
    return ScreenTest::loggedErrors(false);
}

using Window = QmlTestWindow;

} // namespace KitTestEnv
