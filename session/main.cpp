// The door's entry: the whole command line is the drop file's path, or LOCAL; a sysop may also
// ask for --help or --version, which touch no file, or use --list and --attach to reach the
// doors running headless.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/machine.h"
#include "driver/sysop_socket.h"
#include "session/command_line.h"
#include "session/folder_owner.h"
#include "session/session_state.h"
#include "session/run_door.h"
#include "session/setup_check.h"
#include "terminal/memory_reserve.h"

namespace {

constexpr int kUsageErrorStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardDescriptors();
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = "triwaves";
  const CommandLine line = ReadCommandLine(words);
  switch (line.action) {
    case CommandLineAction::ShowHelp: std::fputs(UsageText(program).c_str(), stdout); return 0;
    case CommandLineAction::ShowVersion:
      std::printf("%s %s\n", Session.Title.c_str(), Session.Version.c_str());
      return 0;
    case CommandLineAction::ListDoors: return ListRunningDoors();
    case CommandLineAction::AttachDoor: return AttachTtyToDoor(line.text);
    case CommandLineAction::CheckSetup: return CheckDoorSetup(line.text);
    case CommandLineAction::UsageError:
      std::fprintf(stderr, "%s: %s (try %s --help)\n", program.c_str(), line.text.c_str(),
                   program.c_str());
      return kUsageErrorStatus;
    case CommandLineAction::RunDoor: break;
  }
  // Root in a BBS user's folder runs as that user, before anything there is opened.
  if (const std::string refused = RunAsFolderOwner(); !refused.empty()) {
    TellSysop(refused, SysopNews::Failure);
    return kUsageErrorStatus;
  }
  // A line setting that can never be opened is the sysop's typing, like an unknown option.
  if (const std::string problem = CallerLineSettingProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: TRIWAVES_LINE=%s\n", program.c_str(), problem.c_str());
    return kUsageErrorStatus;
  }
  try {
    RunDoor(line.text);
  } catch (const std::bad_alloc&) { EndOnExhaustedMemory(); }
}
