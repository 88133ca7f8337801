// `--check` for the virtual PC's side of a door folder: the environment that binds it to the
// world and the folder its socket would go to, each looked at without opening, creating or
// changing anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/machine.h"
#include "driver/hardware/console/console_foreground.h"
#include "driver/hardware/console/sysop_socket_place.h"
#include "driver/hardware/caller_line.h"

namespace hw {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Reason() { return std::strerror(errno); }

// A serial device or pty the door would open read and write.
std::string DeviceProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Reason();
  if (!S_ISCHR(st.st_mode)) return "not a terminal device";
  if (access(path.c_str(), R_OK | W_OK) != 0) return Reason();
  return "";
}

void CheckLine(std::vector<std::string>& problems) {
  const std::string line = Environment("TRIWAVES_LINE");
  if (line.empty()) return;
  if (const std::string problem = LineSettingProblem(line); !problem.empty()) {
    problems.push_back("TRIWAVES_LINE=" + problem);
    return;
  }
  if (line == "stdio" || line.rfind("fd:", 0) == 0 || line.rfind("tcp:", 0) == 0 ||
      line.rfind("listen:", 0) == 0)
    return;
  if (const std::string problem = DeviceProblem(line); !problem.empty())
    problems.push_back("TRIWAVES_LINE=" + line + ": " + problem);
}

// Opened for reading only, without becoming the checker's terminal and without waiting (a FIFO).
void CheckConsole(std::vector<std::string>& problems) {
  const std::string device = Environment("TRIWAVES_CONSOLE");
  if (device.empty()) return;
  const std::string named = "TRIWAVES_CONSOLE=" + device + ": ";
  const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problems.push_back(named + Reason());
    return;
  }
  if (!isatty(fd)) {
    problems.push_back(named + "not a terminal: the door would run without a console");
  } else if (access(device.c_str(), R_OK | W_OK) != 0) {
    problems.push_back(named + Reason());
  } else if (const std::string shell = ShellInForeground(fd); !shell.empty()) {
    problems.push_back(named + shell +
                       " is in its foreground: the keys typed there would go to "
                       "both (start `sleep infinity` in it first)");
  }
  close(fd);
}

void CheckWords(std::vector<std::string>& problems) {
  const std::string charset = Environment("TRIWAVES_CHARSET");
  if (!charset.empty() && charset != "auto" && charset != "utf8" && charset != "UTF8" &&
      charset != "utf-8" && charset != "UTF-8" && charset != "cp437" && charset != "CP437")
    problems.push_back("TRIWAVES_CHARSET=" + charset +
                       ": none of auto, cp437 or utf8: taken as auto");
  const std::string telnet = Environment("TRIWAVES_TELNET");
  if (!telnet.empty() && telnet != "0" && telnet != "1")
    problems.push_back("TRIWAVES_TELNET=" + telnet + ": only 0 turns telnet off");
}

// A folder of this user that it can write in, as the door's socket folder needs.
std::string OwnFolderProblem(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return Reason();
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != geteuid()) return "not this user's folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Reason();
  return "";
}

void CheckSocketFolder(std::vector<std::string>& problems) {
  const std::string folder = DoorSocketFolder();
  const std::string headless = ": a door without a console could offer no socket";
  // One that is not this user's folder is passed over (the environment kept across runuser or
  // sudo): the sockets go to the door folder, where a sysop's other shells may not look.
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    if (const std::string problem = OwnFolderProblem(runtime); !problem.empty()) {
      const bool passedOver = folder.rfind(runtime, 0) != 0;
      problems.push_back("XDG_RUNTIME_DIR=" + runtime + ": " + problem +
                         (passedOver
                              ? ": the sockets go to " + folder + " in the door folder instead"
                              : headless));
      if (!passedOver) return;
    }
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) == 0) {
    if (const std::string problem = OwnFolderProblem(folder); !problem.empty())
      problems.push_back(folder + ": " + problem + headless);
    else if ((st.st_mode & 077) != 0)
      problems.push_back(folder + ": can be entered by other users" + headless);
    return;
  }
  // Made when a door first needs it: its parent must take it.
  const std::size_t slash = folder.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : folder.substr(0, slash);
  if (access(parent.c_str(), W_OK | X_OK) != 0)
    problems.push_back(folder + ": cannot be made: " + Reason() + headless);
}

}  // namespace

}  // namespace hw

// The services driver/machine.h declares, on the room's own state above.
using namespace hw;

std::vector<std::string> MachineSettingProblems() {
  std::vector<std::string> problems;
  CheckLine(problems);
  CheckConsole(problems);
  CheckWords(problems);
  CheckSocketFolder(problems);
  return problems;
}
