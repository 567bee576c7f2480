/*
 * Forwards free functions to the one ServicePlumeDesign that di finds, so drawing code need not
 * fetch it. The service has to be registered before the first call. Nothing is cached here: each
 * call asks the service again, so a view sees a changed design only when it is rebuilt.
 */
#pragma once

// The design switches on the registered design service: the one way a screen element
// chooses its look by variant.

#include "Registry.h"
#include "ServicePlumeDesign.h"

#include <utility>

// The three arguments have separate types, so they need not match one another here. Plain auto
// returns by value, even if the service hands back a reference.
template<class B, class C, class M> auto configSwitch(B &&basic, C &&classic, M &&modern)
{
    return di<ServicePlumeDesign>().configSwitch(std::forward<B>(basic), std::forward<C>(classic),
                                                 std::forward<M>(modern));
}

template<class B, class C, class M> TextStyle textSwitch(B &&basic, C &&classic, M &&modern)
{
    return di<ServicePlumeDesign>().textSwitch(std::forward<B>(basic), std::forward<C>(classic),
                                               std::forward<M>(modern));
}

template<class F> auto onlyBasic(F &&builder)
{
    return di<ServicePlumeDesign>().onlyBasic(std::forward<F>(builder));
}

template<class F> auto onlyModern(F &&builder)
{
    return di<ServicePlumeDesign>().onlyModern(std::forward<F>(builder));
}

inline bool isBasic()
{
    return di<ServicePlumeDesign>().isBasic();
}

inline bool isModern()
{
    return di<ServicePlumeDesign>().isModern();
}

inline ColorTheme getColorTheme()
{
    return di<ServicePlumeDesign>().getColorTheme();
}

inline bool isDark()
{
    return di<ServicePlumeDesign>().isDark();
}

inline bool isLight()
{
    return di<ServicePlumeDesign>().isLight();
}

inline double dividerSize()
{
    return di<ServicePlumeDesign>().dividerSize();
}
