#include "hosts/run_start.h"

#include "online/net_play.h"
#include "replay/replay.h"
#include "services/runtime.h"

namespace platform {

void startRun(const char* programName, const Options& options, std::unique_ptr<Host> host) {
  RunSettings settings = options.run;
  settings.programName = programName;
  installHost(std::move(host), std::move(settings));
  installInterruptHandler();
  // An online session holds the live run until its first game; a recording
  // notes whatever answers.
  startOnline(programName, options);
  startReplays(programName, options);
}

}  // namespace platform
