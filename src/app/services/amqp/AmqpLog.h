#pragma once

#include <QLoggingCategory>

// The broker connection's developer log ("AMQP"). It goes to the console only: the
// application log takes Qt messages of warning level and above, and this category writes
// debug and info lines only.
Q_DECLARE_LOGGING_CATEGORY(lcAmqp)
