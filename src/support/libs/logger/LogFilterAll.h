#pragma once

#include "LogEvent.h"

// Lets every event of every level through.
class LogFilterAll
{
public:
    bool shouldLog(const LogEvent &) const { return true; }
};
