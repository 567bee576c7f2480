/*
 * Interface through which the logger hands a printed event to a destination.
 */
#pragma once

#include "OutputEvent.h"

class LogOutput
{
public:
    virtual ~LogOutput() = default;
    virtual void output(const OutputEvent &event) = 0;
};
