// The terminals service's connect reply (and the configuration update it carries).
#include "ConnectResponse.h"
#include "FuzzInput.h"
#include "JsonReader.h"
#include "LogMask.h"
#include "TerminalConfigData.h"

// Reads the same bytes twice, as a connect reply and as a terminal configuration, and masks the
// JSON each writes back. Each reader has its own tolerant block, so a std::exception from the
// first still lets the second run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    fuzzTolerant([&] {
        const ConnectResponse reply
            = ConnectResponse::fromJson(JsonReader(JsonReader::parseObject(bytes)));
        (void)LogMask::maskedJson(reply.toJson());
    });
    fuzzTolerant([&] {
        const TerminalConfigData config
            = TerminalConfigData::fromJson(JsonReader(JsonReader::parseObject(bytes)));
        (void)LogMask::maskedJson(config.toJson());
    });
    return 0;
}
