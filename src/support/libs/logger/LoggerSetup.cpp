/*
 * Keeps the registry entries of the logger and its outputs together and rebuilds them when file
 * logging is switched. Registering again replaces the logger with one that knows the new list of
 * outputs. A switch copies the buffered texts before the buffer is unregistered, registers anew
 * and feeds the texts back from a timer. The further outputs live in a list shared by these
 * functions, which is why they outlast a switch.
 */
#include "LoggerSetup.h"

#include "LimitedConsoleOutput.h"
#include "LimitedFileOutput.h"
#include "Logger.h"
#include "Registry.h"
#include "SupportPrinter.h"

#include <QPointer>
#include <QTimer>

namespace {
std::vector<std::shared_ptr<LogOutput>> &additionalOutputs()
{
    static std::vector<std::shared_ptr<LogOutput>> outputs;
    return outputs;
}

// Writes one text per call and then rearms itself: three texts go out at about 0, 10 and 20 ms and
// done runs at about 30 ms. With no texts, done runs at once.
void replay(std::shared_ptr<QStringList> texts, int index, std::function<void()> done)
{
    if (index >= texts->size()) {
        if (done)
            done();
        return;
    }
    if (Registry::instance().isRegistered<Logger>())
        di<Logger>().info(texts->at(index));
    QTimer::singleShot(10, [texts, index, done = std::move(done)]() mutable {
        replay(texts, index + 1, std::move(done));
    });
}
} // namespace

void LoggerSetup::registerLogger(bool saveToFile, int maxLineLength, int maxRows, double removePart,
                                 std::vector<std::shared_ptr<LogOutput>> additional)
{
    Registry &registry = Registry::instance();
    if (registry.isRegistered<Logger>())
        registry.unregister<Logger>();
    // An empty list leaves the earlier outputs in place; updateLogger relies on this, as it passes
    // none.
    if (!additional.empty())
        additionalOutputs() = std::move(additional);

    registry.registerLazySingleton<LimitedConsoleOutput>(
        [] { return std::make_unique<LimitedConsoleOutput>(); });
    std::vector<Logger::OutputSource> sources;
    sources.push_back([]() -> LogOutput * { return &di<LimitedConsoleOutput>(); });
    if (saveToFile) {
        registry.registerLazySingleton<LimitedFileOutput>([maxLineLength, maxRows, removePart] {
            return std::make_unique<LimitedFileOutput>(maxLineLength, maxRows, removePart);
        });
        sources.push_back([]() -> LogOutput * { return &di<LimitedFileOutput>(); });
    }
    for (const std::shared_ptr<LogOutput> &output : additionalOutputs()) {
        std::weak_ptr<LogOutput> weak = output;
        // Yields null once additionalOutputs is cleared and nobody else owns the output.
        sources.push_back([weak]() -> LogOutput * { return weak.lock().get(); });
    }
    registry.registerLazySingleton<Logger>(
        [sources = std::move(sources)] { return std::make_unique<Logger>(sources); });
}

bool LoggerSetup::isFileOutputRegistered()
{
    return Registry::instance().isRegistered<LimitedFileOutput>();
}

void LoggerSetup::updateLogger(bool saveToFile, std::function<void()> done)
{
    if (isFileOutputRegistered() == saveToFile) {
        if (done)
            done();
        return;
    }
    auto texts = std::make_shared<QStringList>();
    Registry &registry = Registry::instance();
    if (registry.isRegistered<LimitedConsoleOutput>()) {
        for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
            texts->append(event.lines.join(QLatin1Char('\n')));
    }
    registry.unregister<LimitedFileOutput>();
    registry.unregister<LimitedConsoleOutput>();
    registerLogger(saveToFile);
    replay(texts, 0, std::move(done));
}

void LoggerSetup::resetAdditionalOutputs()
{
    additionalOutputs().clear();
}
