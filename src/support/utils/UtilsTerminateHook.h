#pragma once

#include <exception>

// The program's std::terminate handler, for every thread. MSVC keeps the handler per thread,
// so a thread of ours installs it again when it starts; elsewhere that is harmless.
class UtilsTerminateHook
{
public:
    // Keeps the handler and installs it on the calling thread.
    static void install(std::terminate_handler handler);
    // Installs the kept handler on the calling thread; nothing when none was kept.
    static void applyToThisThread();
    static std::terminate_handler handler();
};
