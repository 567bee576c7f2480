// REST bodies on their way into log lines and error reports, and the Loki answers read back.
#include "FuzzInput.h"
#include "HttpResponse.h"
#include "ServiceLogSender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    HttpResponse response;
    response.body = bytes;
    response.request.body = bytes;
    (void)response.bodyLogText();
    (void)response.request.bodyLogText();
    (void)ServiceLogSender::parseOldestAcceptableTimestamp(QString::fromUtf8(bytes));
    return 0;
}
