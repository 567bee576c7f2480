// Masking of any text on its way into a log line; nothing to mask may go missing.
#include "FuzzInput.h"
#include "JsonLimits.h"
#include "JsonLogMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    (void)JsonLimits::depthOf(bytes);
    (void)JsonLogMask::maskedText(bytes);
    (void)JsonLogMask::maskedPairs(QString::fromUtf8(bytes));
    OrderedJson json = JsonLimits::parse(bytes);
    if (!json.is_discarded()) {
        JsonLogMask::mask(json);
        // Masking twice changes nothing more.
        OrderedJson again = json;
        if (JsonLogMask::mask(again) && again != json)
            __builtin_trap();
    }
    return 0;
}
