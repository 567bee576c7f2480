#include "TestMain.h"
#include "UtilsTerminateHook.h"

#include <cstdlib>
#include <thread>

namespace {
[[noreturn]] void programHandler()
{
    std::abort();
}
[[noreturn]] void otherHandler()
{
    std::abort();
}
} // namespace

class TestUtilsTerminateHook : public QObject
{
    Q_OBJECT

private slots:
    void aThreadTakesOverTheProgramsHandler()
    {
        const std::terminate_handler before = std::get_terminate();
        UtilsTerminateHook::install(programHandler);
        QVERIFY(UtilsTerminateHook::handler() == &programHandler);
        QVERIFY(std::get_terminate() == &programHandler);
        std::terminate_handler seen = nullptr;
        std::thread worker([&seen] {
            // A thread that starts with another handler (MSVC: the default one) ...
            std::set_terminate(otherHandler);
            // ... takes the program's over, as the AMQP worker does first thing.
            UtilsTerminateHook::applyToThisThread();
            seen = std::get_terminate();
        });
        worker.join();
        QVERIFY(seen == &programHandler);
        std::set_terminate(before);
    }
};

GS_TEST_MAIN(TestUtilsTerminateHook)
#include "tst_UtilsTerminateHook.moc"
