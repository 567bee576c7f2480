#pragma once

#include "LimitedConsoleOutput.h"
#include "Registry.h"
#include "RestFuture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <exception>
#include <optional>

// Helpers shared by the REST tests: waiting for a future and reading the log.
namespace RestTestSupport {

template<class T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// Waits (event loop running) until the future completes or `timeoutMs` passes.
template<class T> Outcome<T> await(const RestFuture<T> &future, int timeoutMs = 10000)
{
    auto outcome = std::make_shared<Outcome<T>>();
    future.then(
        [outcome](const T &value) {
            outcome->value = value;
            outcome->done = true;
        },
        [outcome](std::exception_ptr error) {
            outcome->error = error;
            outcome->done = true;
        });
    (void)QTest::qWaitFor([&] { return outcome->done; }, timeoutMs);
    return *outcome;
}

// The error of a failed outcome as E, or nothing.
template<class E, class T> std::optional<E> errorAs(const Outcome<T> &outcome)
{
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Runs what is queued on the event loop (late reports of a finished test) so it does not
// reach the next test's doubles. Call in cleanup before resetting the registry.
inline void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Every printed log line so far (the in-memory buffer).
inline QStringList logLines()
{
    QStringList lines;
    if (!Registry::instance().isRegistered<LimitedConsoleOutput>())
        return lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}

// Every logged message (without time and level) so far.
inline QStringList logMessages()
{
    QStringList messages;
    if (!Registry::instance().isRegistered<LimitedConsoleOutput>())
        return messages;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        messages << event.origin->message;
    return messages;
}

inline QStringList linesContaining(const QString &text)
{
    return logLines().filter(text);
}

} // namespace RestTestSupport
