// The build configuration (asset file or configuration service) and its log line.
#include "BuildConfig.h"
#include "FuzzInput.h"
#include "PlumeJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    (void)PlumeJson::forLog(QString::fromUtf8(bytes));
    fuzzTolerant([&] {
        const BuildConfig config
            = BuildConfig::fromJson(JsonReader(JsonReader::parseObject(bytes)));
        (void)PlumeJson::forLog(config.toJson());
        (void)config.getTranslate(QStringLiteral("k"));
    });
    return 0;
}
