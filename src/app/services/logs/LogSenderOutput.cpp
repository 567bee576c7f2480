/*
 * Forwards events that carry an origin to ServiceLogSender, once that service is registered.
 */
#include "LogSenderOutput.h"

#include "Registry.h"
#include "ServiceLogSender.h"

void LogSenderOutput::output(const OutputEvent &event)
{
    if (event.origin && Registry::instance().isRegistered<ServiceLogSender>())
        di<ServiceLogSender>().addLog(event.origin);
}
