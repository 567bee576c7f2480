#pragma once

#include "Localization.h"

// The localization the design service reads its localization and brand layers from. This
// program has one localization with nothing set: a new default one on every call.
class ServicePlumeBaseUrl
{
public:
    virtual ~ServicePlumeBaseUrl() = default;
    virtual Localization getLocalization() const;
};
