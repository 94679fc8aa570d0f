// A program's run as its command line asks, on its host.
#pragma once

#include <memory>
#include <string>

#include "hosts/host.h"
#include "settings/options.h"

namespace platform {

// Installs the host and chooses, once, where the run's answers come from: the
// run as it happens, an online session around it or else a pause when the
// run's games pause, a replay instead, and a recorder around any of them.
void startRun(const char* programName, const Options& options, std::unique_ptr<Host> host);

// The program's name, and the level file the editor was given after it, so
// that windows of several levels can be told apart.
std::string windowTitle(const std::string& programName, const Options& options);

}  // namespace platform
