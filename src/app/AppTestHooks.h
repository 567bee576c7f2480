#pragma once

// Switches that only a test build has (GS_TEST_HOOKS): the crash tests make the real program
// die on purpose. In any other build these do nothing.
class AppTestHooks
{
public:
    static inline const char *kCrashVariable = "GUEST_SCREEN_TEST_CRASH";

    // GUEST_SCREEN_TEST_CRASH = "segv" (a write through a null pointer), "abort", "fpe",
    // "bus", "ill" (the signal raised) or "terminate" (an exception reaching std::terminate).
    static void crashIfAsked();
    static bool isAvailable();
};
