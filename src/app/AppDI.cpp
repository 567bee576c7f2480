#include "AppDI.h"

#include "App.h"
#include "AppSettings.h"
#include "ConsoleEchoOutput.h"
#include "Registry.h"
#include "SecretStore.h"
#include "SentryClient.h"
#include "SupportDI.h"

void setupDI()
{
    Registry &r = Registry::instance();
    r.registerLazySingleton<AppSettings>([] { return std::make_unique<AppSettings>(); });
    std::vector<std::shared_ptr<LogOutput>> outputs;
    // The log shipping output joins here with the log shipping service.
    if (App::echoLogToConsole())
        outputs.push_back(std::make_shared<ConsoleEchoOutput>());
    setupSupportDI(std::move(outputs));
    r.registerLazySingleton<SecretStore>([] { return std::make_unique<SecretStore>(); });
    r.registerLazySingleton<SentryClient>([] { return std::make_unique<SentryClient>(); });
}
