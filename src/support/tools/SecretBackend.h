#pragma once

#include "SecretResult.h"

#include <QString>
#include <functional>

// A place that keeps secrets by name, answering asynchronously. It may also never answer
// (a keyring that hangs); SecretStore puts a time-out around every call.
class SecretBackend
{
public:
    using Callback = std::function<void(const SecretResult &)>;

    virtual ~SecretBackend() = default;

    virtual void read(const QString &key, Callback done) = 0;
    virtual void write(const QString &key, const QString &value, Callback done) = 0;
    // Removing a missing entry succeeds.
    virtual void remove(const QString &key, Callback done) = 0;
};
