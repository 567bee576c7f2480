// The design configuration record of a build configuration.
#include "DesignConfig.h"
#include "FuzzInput.h"
#include "PlumeJson.h"

// Parses the bytes as a JSON object, builds the record and renders it for the log; a
// std::exception ends the attempt and 0 is returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    fuzzTolerant([&] {
        const DesignConfig config
            = DesignConfig::fromJson(JsonReader(JsonReader::parseObject(bytes)));
        (void)PlumeJson::forLog(config.toJson());
    });
    return 0;
}
