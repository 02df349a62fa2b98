#pragma once

#include "ApplicationInstance.h"
#include "StartOptions.h"

#include <optional>

namespace velmora {

// Decides, before anything else is started, whether this process runs Velmora or hands its request to the
// Velmora that runs already. The exit status when this process is done; nothing when it is to run.
std::optional<int> runOnceOrHandOver(ApplicationInstance& instance, const StartOptions& options);

// Writes an answered command line where it belongs; its exit status.
int printCommandLineAnswer(const CommandLineAnswer& answer);

} // namespace velmora
