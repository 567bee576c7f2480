// An order context (inside a broker message or a subscribe reply), its derived values and
// its JSON written back.
#include "AppContext.h"
#include "FuzzInput.h"
#include "IsoDateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    fuzzTolerant([&] {
        const AppContext context = AppContext::fromJsonBytes(bytes);
        (void)context.toJsonString();
    });
    // Time stamps of the records.
    if (const auto time = IsoDateTime::parse(QString::fromUtf8(bytes)))
        (void)time->toIso8601();
    return 0;
}
