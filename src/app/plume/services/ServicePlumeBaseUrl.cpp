/*
 * Answers each request with a fresh default localization and keeps no state.
 */
#include "ServicePlumeBaseUrl.h"

Localization ServicePlumeBaseUrl::getLocalization() const
{
    return Localization();
}
