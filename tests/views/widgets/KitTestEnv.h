#pragma once

#include "AppAssetsPath.h"
#include "LimitedConsoleOutput.h"
#include "QmlTestWindow.h"
#include "Registry.h"
#include "ScreenTestSupport.h"
#include "WidgetsDI.h"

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
    ScreenTest::registerDesignServices(assetsDir);
    WidgetsDI::setup();
}

inline void tearDown()
{
    Registry::instance().reset();
    AppAssetsPath::setOverride(QString());
}

using ScreenTest::logMessages;
using ScreenTest::setDesign;
using ScreenTest::setPreset;

inline QStringList errorLines()
{
    QStringList list;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        if (event.lines.first().contains(QLatin1String("[E]")))
            list << event.origin->message;
    return list;
}

using Window = QmlTestWindow;

} // namespace KitTestEnv
