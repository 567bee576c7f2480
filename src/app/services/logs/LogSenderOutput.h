#pragma once

#include "LogOutput.h"

// Hands every log event to the log shipping queue.
class LogSenderOutput : public LogOutput
{
public:
    void output(const OutputEvent &event) override;
};
