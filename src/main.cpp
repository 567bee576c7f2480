#include "App.h"
#include "AppApplication.h"
#include "AppAssetsPath.h"
#include "ConfigProduct.h"
#include "FontFamilies.h"
#include "GsQmlPlugins.h"
#include "WidgetsDI.h"

int main(int argc, char *argv[])
{
    AppApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("GuestScreen"));
    application.setApplicationName(QStringLiteral("guest-screen"));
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
