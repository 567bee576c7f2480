#include "App.h"
#include "AppApplication.h"
#include "AppAssetsPath.h"
#include "AppCommandLine.h"
#include "AppSingleInstance.h"
#include "AppStopSignals.h"
#include "ConfigProduct.h"
#include "FontFamilies.h"
#include "GsQmlPlugins.h"
#include "WidgetsDI.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    // An option (a first argument starting with "-") is answered without starting the screen,
    // most of them before any GUI exists; a payload starts with "{".
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (AppCommandLine::isCommandLine(arguments))
        return AppCommandLine::run(argc, argv);

    AppApplication application(argc, argv);
    App::setIdentity();
    const QStringList launchArguments = application.arguments().mid(1);
    // One screen per data folder: a second start hands its argument to the running one.
    AppSingleInstance instance;
    if (!instance.acquire()) {
        const bool handed = AppSingleInstance::handOver(launchArguments);
        qInfo("guest-screen: %s",
              handed ? "already running here, launch argument handed over"
                     : "already running here, but it did not answer");
        return handed ? 0 : 1;
    }
    // A service manager's stop ends the event loop; the services then go away in order.
    AppStopSignals stop;
    stop.setFinishNow([] {
        App::shutdown();
        AppStopSignals::markFinished();
        std::_Exit(0);
    });
    // The design's font names map to the families we ship before any text is laid out.
    FontFamilies::registerShipped(AppAssetsPath::filePath(QStringLiteral("assets/fonts")));
    FontFamilies::install();
    App::setEchoLogToConsole(true);
    App::setViewRegistrations(&WidgetsDI::setup);
    App::start(std::make_unique<ConfigProduct>(), launchArguments,
               [&instance] { instance.setReady(); });
    const int code = application.exec();
    App::shutdown();
    AppStopSignals::markFinished();
    // Asked to stop is an ordinary end.
    return stop.isStopRequested() ? 0 : code;
}
