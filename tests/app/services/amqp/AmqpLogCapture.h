#pragma once

#include <QStringList>

// Collects every Qt log message of the process (any thread), so tests can read the "AMQP"
// developer log and check that no line carries a secret. AMQP lines are echoed only when
// GS_AMQP_VERBOSE is set.
class AmqpLogCapture
{
public:
    static void install();
    static void clear();
    // Messages of the "AMQP" category, in order.
    static QStringList amqpLines();
    // Every message, any category.
    static QStringList allLines();
    static int countContaining(const QString &needle);
};
