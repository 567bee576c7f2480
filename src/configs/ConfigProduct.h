/*
 * Supplies the fixed component key and flavour name of the product build.
 */
#pragma once

#include "Config.h"

class ConfigProduct : public Config
{
public:
    QString componentKey() const override { return QStringLiteral("guest-screen-app"); }
    QString flavorName() const override { return QStringLiteral("product"); }
};
