/*
 * Counts wrong PINs in a row and turns the count into a lock deadline on the steady clock, which
 * secondsLeft() compares with the present.
 */
#include "PinAttemptThrottle.h"

#include "UtilsClock.h"

#include <algorithm>

qint64 PinAttemptThrottle::lockSecondsFor(int failures)
{
    if (failures < kFreeFailures)
        return 0;
    qint64 seconds = kFirstLockSeconds;
    // Nine failures give 480 s; ten reach 960, cut to 900 below. Stopping at the cap keeps a long
    // streak from overflowing.
    for (int i = kFreeFailures; i < failures && seconds < kMaxLockSeconds; ++i)
        seconds *= 2;
    return std::min(seconds, kMaxLockSeconds);
}

qint64 PinAttemptThrottle::secondsLeft() const
{
    const qint64 left = m_lockedUntilMicros - UtilsClock::steadyMicros();
    if (left <= 0)
        return 0;
    return (left + 999'999) / 1'000'000;
}

qint64 PinAttemptThrottle::registerFailure()
{
    ++m_failures;
    const qint64 lock = lockSecondsFor(m_failures);
    if (lock > 0)
        m_lockedUntilMicros = UtilsClock::steadyMicros() + lock * 1'000'000;
    return lock;
}

void PinAttemptThrottle::registerSuccess()
{
    m_failures = 0;
    m_lockedUntilMicros = 0;
}
