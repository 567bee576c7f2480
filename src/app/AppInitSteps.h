#pragma once

#include <QString>
#include <functional>
#include <vector>

// The fixed initialisation order, in one place. Each step is asynchronous: it calls
// done() when finished, and the next begins only then. A step that throws is logged and
// skipped so that start-up always reaches the home screen.
class AppInitSteps
{
public:
    using Done = std::function<void()>;
    struct Step
    {
        int number;
        QString name;
        std::function<void(Done)> run;
    };

    // `echoLogToConsole` goes to the registrations (setupDI).
    static std::vector<Step> steps(bool echoLogToConsole = false);
    // Runs the steps in order; `finished` is called after the last one.
    static void runAll(std::vector<Step> steps, Done finished);
    // Runs one step now; a step that throws counts as finished.
    static void runOne(const Step &step, Done done);
};
