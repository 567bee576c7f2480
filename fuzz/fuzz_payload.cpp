// The plug-in payload as the payloads service returns it.
#include "FuzzInput.h"
#include "JsonReader.h"
#include "PayloadData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    fuzzTolerant([&] {
        const PayloadData payload = PayloadData::fromJson(JsonReader::parseObject(bytes));
        (void)payload.toJsonString();
    });
    return 0;
}
