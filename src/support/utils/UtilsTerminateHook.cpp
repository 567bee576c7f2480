/*
 * Keeps one terminate handler in an atomic, so that threads started after install() can read it
 * and set it for themselves with applyToThisThread().
 */
#include "UtilsTerminateHook.h"

#include <atomic>

namespace {
std::atomic<std::terminate_handler> g_terminateHandler { nullptr };
} // namespace

void UtilsTerminateHook::install(std::terminate_handler handler)
{
    g_terminateHandler.store(handler);
    std::set_terminate(handler);
}

void UtilsTerminateHook::applyToThisThread()
{
    if (const std::terminate_handler handler = g_terminateHandler.load())
        std::set_terminate(handler);
}

std::terminate_handler UtilsTerminateHook::handler()
{
    return g_terminateHandler.load();
}
