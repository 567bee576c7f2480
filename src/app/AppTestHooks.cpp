/*
 * Ends the process in the manner an environment variable names when GS_TEST_HOOKS is defined;
 * otherwise crashIfAsked() is empty and isAvailable() returns false.
 */
#include "AppTestHooks.h"

#ifdef GS_TEST_HOOKS
#include "Log.h"

#include <QByteArray>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace {
// Out of the optimiser's sight: the write below must really happen.
volatile int *volatile g_nowhere = nullptr;
} // namespace
#endif

bool AppTestHooks::isAvailable()
{
#ifdef GS_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

void AppTestHooks::crashIfAsked()
{
#ifdef GS_TEST_HOOKS
    const QByteArray how = qgetenv(kCrashVariable);
    // Unset and empty look the same here. An unknown value is logged below, matches no branch and
    // returns normally.
    if (how.isEmpty())
        return;
    logI(QStringLiteral("Тестовый сбой [") + QString::fromLatin1(how) + QLatin1Char(']'));
    if (how == "segv") {
        *g_nowhere = 1;
    } else if (how == "abort") {
        std::abort();
    } else if (how == "fpe") {
        std::raise(SIGFPE);
    } else if (how == "ill") {
        std::raise(SIGILL);
#ifdef SIGBUS
    } else if (how == "bus") {
        std::raise(SIGBUS);
#endif
    } else if (how == "terminate") {
        try {
            // Thrown and caught so that a terminate handler can still find it through
            // std::current_exception().
            throw std::runtime_error("test crash");
        } catch (...) {
            std::terminate();
        }
    }
#endif
}
