#pragma once

#include "LogOutput.h"

#include <functional>
#include <memory>
#include <vector>

// Joins the logger to its outputs in the registry: the in-memory buffer, the optional log
// file, then the further outputs the application gives (log shipping).
class LoggerSetup
{
public:
    static void registerLogger(bool saveToFile, int maxLineLength = 5000, int maxRows = 500,
                               double removePart = 0.2,
                               std::vector<std::shared_ptr<LogOutput>> additional = {});

    // Switches the file output on or off, replaying the buffered lines into the new logger
    // (10 ms apart) so the log viewer and the file keep the recent history. The further
    // outputs given at start stay registered, so log shipping keeps going.
    static void updateLogger(bool saveToFile, std::function<void()> done = {});

    static bool isFileOutputRegistered();

    // Forgets the further outputs (tests).
    static void resetAdditionalOutputs();
};
