// The deployment's settings file, as a technician may have edited it.
#include "AppSettings.h"
#include "AppSettingsReader.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AppSettingsReader::Result result
        = AppSettingsReader::read(fuzzBytes(data, size), AppSettings::keys());
    // Whatever was kept parses as its key's kind.
    for (auto it = result.values.cbegin(); it != result.values.cend(); ++it) {
        const AppSettings::Key *key = AppSettings::key(it.key());
        if (!key || AppSettingsReader::normalized(*key, it->value) != it->value)
            std::abort();
    }
    return 0;
}
