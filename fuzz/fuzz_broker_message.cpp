// A body as the broker delivers it: the log line's masking, then the message read; and the
// hand-over's one-pass look at it, which may vouch only for a body the read takes.
#include "ContextMessageScan.h"
#include "FuzzInput.h"
#include "LogMask.h"
#include "RabbitMessage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    (void)LogMask::maskedBody(body);
    bool read = false;
    QString orderId;
    fuzzTolerant([&] {
        const RabbitMessage message = RabbitMessage::fromJsonBytes(body);
        read = true;
        if (const CreateTaskData *task = message.createTaskData())
            orderId = task->payload.order ? task->payload.order->id : QString();
        (void)LogMask::maskedJson(message.toJson());
    });
    if (const std::optional<ContextMessageScan::Envelope> envelope
        = ContextMessageScan::scan(body)) {
        // A vouched-for body that does not read would be counted as superseded, not as the
        // decode error it is.
        if (!read)
            std::abort();
        if (!envelope->orderId.contains('\\') && QString::fromUtf8(envelope->orderId) != orderId)
            std::abort();
    }
    return 0;
}
