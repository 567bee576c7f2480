#pragma once

#include <QLoggingCategory>

// The broker connection's developer log ("AMQP"), written on the worker thread and the UI
// thread alike. The program's message hook (AppErrorHooks) hands its debug and info lines,
// queued, to the log on the UI thread, so they reach the diagnostic log, the log viewer and
// the shipping like any other line; tests read them as Qt messages.
Q_DECLARE_LOGGING_CATEGORY(lcAmqp)
