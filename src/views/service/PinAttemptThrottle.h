#pragma once

#include <QtGlobal>

// Slows down guessing the settings PIN: after kFreeFailures wrong PINs in a row every try is
// refused for 30 s, doubling with each further wrong PIN up to 15 minutes. A right PIN
// ends the streak. Time comes from UtilsClock's steady clock (a wall-clock jump neither
// lifts nor stretches a lock), so tests drive it. One per process (in the
// registry), so closing and reopening the dialog does not reset it.
class PinAttemptThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kFirstLockSeconds = 30;
    static constexpr qint64 kMaxLockSeconds = 15 * 60;

    // Whole seconds until a try is taken again (0: now), rounded up.
    qint64 secondsLeft() const;
    bool isLocked() const { return secondsLeft() > 0; }
    int failures() const { return m_failures; }

    // Records a wrong PIN; returns the lock it starts in seconds (0: none yet).
    qint64 registerFailure();
    void registerSuccess();

    // The lock after `failures` wrong PINs in a row.
    static qint64 lockSecondsFor(int failures);

private:
    int m_failures = 0;
    qint64 m_lockedUntilMicros = 0; // steady clock
};
