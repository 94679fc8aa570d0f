// zigwurm --setup: the setup screen chooses each run of the game, and comes
// back after it, by way of a name for each person whose score made the table
// of the best.
#pragma once

#include <memory>

#include "hosts/host.h"
#include "settings/options.h"

namespace platform {

// Opens the window on `host` and shows the setup screen, then starts the run
// chosen there; the program ends here if the player leaves instead.
void startFromSetupScreen(const char* programName, const Options& options, std::unique_ptr<Host> host);

}  // namespace platform
