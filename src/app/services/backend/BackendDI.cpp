/*
 * Wires up token handling, payload storage and the REST clients by giving the Registry one factory
 * per type. The REST layer reaches the token through ServiceAuthProvider, a stateless adapter that
 * looks up ServiceAuth on each call, so both registrations share one token state.
 */
#include "BackendDI.h"

#include "AppSettings.h"
#include "AuthRestClient.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "ServiceAuth.h"
#include "ServicePayloads.h"
#include "TerminalsRestClient.h"

namespace {
// The REST layer asks for AuthProvider; the one instance is ServiceAuth.
class ServiceAuthProvider : public AuthProvider
{
public:
    bool hasAuthData() const override { return di<ServiceAuth>().hasAuthData(); }
    std::optional<QString> accessToken() const override { return di<ServiceAuth>().accessToken(); }
    bool isContainsToken() const override { return di<ServiceAuth>().isContainsToken(); }
    RestFuture<AuthData> getNewToken(bool withProgress) override
    {
        return di<ServiceAuth>().getNewToken(withProgress);
    }
    void clearApp() override { di<ServiceAuth>().clearApp(); }
};

QUrl setting(const char *key)
{
    // A key without a value gives an empty QUrl here, not an error.
    return QUrl(di<AppSettings>().value(QString::fromLatin1(key)));
}
} // namespace

void setupBackendDI()
{
    Registry &r = Registry::instance();
    r.registerLazySingleton<ServiceAuth>([] { return std::make_unique<ServiceAuth>(); });
    r.registerLazySingleton<AuthProvider>([] { return std::make_unique<ServiceAuthProvider>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_unique<ServicePayloads>(); });
    // setting() is called inside the factory, so the address is read when the client is created,
    // not when it is registered. AppSettings must therefore be available by then.
    r.registerLazySingleton<AuthRestClient>(
        [] { return std::make_unique<AuthRestClient>(setting("services/authUrl")); });
    r.registerLazySingleton<PayloadsRestClient>(
        [] { return std::make_unique<PayloadsRestClient>(setting("services/payloadsUrl")); });
    r.registerLazySingleton<TerminalsRestClient>(
        [] { return std::make_unique<TerminalsRestClient>(setting("services/terminalsUrl")); });
}
