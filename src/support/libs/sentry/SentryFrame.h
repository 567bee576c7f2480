#pragma once

#include <QString>

// One line of a stack trace. Empty fields and line 0 mean "not known".
struct SentryFrame
{
    QString function;
    QString file;
    int line = 0;
    QString module;
};
