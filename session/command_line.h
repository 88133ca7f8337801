// The door's command line: a drop file's path, LOCAL, or one of the few options a sysop types
// by hand (no BBS writes a drop-file path that starts with "--").
#pragma once

#include <string>
#include <vector>

enum class CommandLineAction {
  RunDoor,  // the words joined are the drop file's path (or LOCAL)
  ShowHelp,  // --help
  ShowVersion,  // --version
  ListDoors,  // --list: the doors running now
  AttachDoor,  // --attach [NODE|PID]: this terminal as a running door's console
  CheckSetup,  // --check [DROPFILE]: the door folder as the door would use it
  UsageError,  // any other word starting with "--", or with "-" and naming no file
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::RunDoor;
  std::string text;  // RunDoor: the whole command line; AttachDoor: NODE|PID or nothing;
      // CheckSetup: the drop file's path or nothing;
      // UsageError: what is wrong, in words ("unknown option -h")
};

CommandLine ReadCommandLine(const std::vector<std::string>& words);
// What --help prints: the command-line forms, the environment, the files, the exit status.
std::string UsageText(const std::string& program);
