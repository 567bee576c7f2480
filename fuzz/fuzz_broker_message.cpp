// A body as the broker delivers it: the log line's masking, then the message read.
#include "FuzzInput.h"
#include "LogMask.h"
#include "RabbitMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    (void)LogMask::maskedBody(body);
    fuzzTolerant([&] {
        const RabbitMessage message = RabbitMessage::fromJsonBytes(body);
        (void)LogMask::maskedJson(message.toJson());
    });
    return 0;
}
