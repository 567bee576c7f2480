#pragma once

// The connection manager's waits: before each reconnect, and after a used-up series.
// Tests shorten them; the program keeps the defaults.
struct AmqpServiceTimings
{
    int reconnectDelayMs = 1500;
    // Up to this much is added at random to each reconnect wait (0: the fixed wait), so that
    // screens dropped by the same broker restart do not all come back in the same instant.
    int reconnectJitterMs = 0;
    int seriesPauseMs = 60000;
};
