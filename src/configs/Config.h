#pragma once

#include <QString>

// The build flavour: constants every service can reach through the registry.
class Config
{
public:
    virtual ~Config() = default;

    // This program's component name in the terminals service, the exchange and the filters.
    virtual QString componentKey() const = 0;
    virtual QString flavorName() const = 0;
};
