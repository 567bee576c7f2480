#pragma once

// The connection manager's waits: before each reconnect, and after a used-up series.
// Tests shorten them; the program keeps the defaults.
struct AmqpServiceTimings
{
    int reconnectDelayMs = 1500;
    int seriesPauseMs = 60000;
};
