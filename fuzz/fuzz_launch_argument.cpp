// The first command-line argument, as the plug-in starts the program.
#include "AppLaunchArgument.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString argument = QString::fromUtf8(fuzzBytes(data, size));
    (void)AppLaunchArgument::tryParsePayloadData({ argument, QStringLiteral("ignored") });
    return 0;
}
