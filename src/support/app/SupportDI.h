#pragma once

#include "LogOutput.h"

#include <memory>
#include <vector>

// Registers the support tools, then the logger with the application's further outputs.
void setupSupportDI(std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput = {});
