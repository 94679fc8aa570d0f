#include "hosts/run_start.h"

#include "online/net_play.h"
#include "replay/replay.h"
#include "run/pause.h"
#include "services/runtime.h"

namespace platform {

void startRun(const char* programName, const Options& options, std::unique_ptr<Host> host) {
  RunSettings settings = options.run;
  settings.programName = programName;
  installHost(std::move(host), std::move(settings));
  installInterruptHandler();
  // An online session holds the live run until its first game; a recording
  // notes whatever answers. Online games never pause: every machine plays
  // each tick. A replay takes the run's place, pause and all.
  startOnline(programName, options);
  if (options.run.pauses && !playsOnline(options)) useSource(std::make_unique<Pause>(std::move(runtime().source)));
  startReplays(programName, options);
}

std::string windowTitle(const std::string& programName, const Options& options) {
  if (options.run.levelFile.empty()) return programName;
  // Plain ASCII: SDL 2 sets the X11 title through the C locale, which garbles the rest.
  std::string title = programName + " - " + options.run.levelFile;
  for (char& c : title)
    if (c < ' ' || c > '~') c = '?';
  return title;
}

}  // namespace platform
