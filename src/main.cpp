#include "App.h"
#include "AppApplication.h"
#include "AppAssetsPath.h"
#include "AppCommandLine.h"
#include "ConfigProduct.h"
#include "FontFamilies.h"
#include "GsQmlPlugins.h"
#include "WidgetsDI.h"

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
    // The design's font names map to the families we ship before any text is laid out.
    FontFamilies::registerShipped(AppAssetsPath::filePath(QStringLiteral("assets/fonts")));
    FontFamilies::install();
    App::setEchoLogToConsole(true);
    App::setViewRegistrations(&WidgetsDI::setup);
    App::start(std::make_unique<ConfigProduct>(), application.arguments().mid(1));
    const int code = application.exec();
    App::shutdown();
    return code;
}
