// Who else reads the console's terminal: a TRIWAVES_CONSOLE pane left at a shell prompt has the
// shell in its foreground, and the keys typed there are split between the shell and the door.
#include "driver/hardware/console/console_foreground.h"
#include "common/plain_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hw {
namespace {

std::string ReadSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

struct TerminalGroups {
  pid_t foreground = -1;
  pid_t session = -1;
};

// The foreground process group and the session of the terminal `device` (its st_rdev) as
// /proc/PID/stat tells them (fields 6 to 8 after the name: session, tty_nr, tpgid) for any process
// on that terminal. A terminal that is not the door's controlling one answers tcgetpgrp with
// ENOTTY, so ps's way is the only one.
TerminalGroups GroupsFromProc(dev_t device) {
  TerminalGroups groups;
  DIR* proc = opendir("/proc");
  if (!proc) return groups;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string stat = ReadSmallFile(std::string("/proc/") + entry->d_name + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    char state = 0;
    long parent = 0, group = 0, session = 0, tty = 0, foreground = 0;
    if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %ld %ld %ld %ld %ld", &state, &parent, &group,
                    &session, &tty, &foreground) != 6)
      continue;
    if (static_cast<unsigned long>(tty) == static_cast<unsigned long>(device) && foreground > 0) {
      groups = {static_cast<pid_t>(foreground), static_cast<pid_t>(session)};
      break;
    }
  }
  closedir(proc);
  return groups;
}

std::string ProgramName(pid_t pid) {
  std::string name = ReadSmallFile("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "a shell" : ControlsAsQuestionMarks(name);
}

}  // namespace

std::string ShellInForeground(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return "";
  TerminalGroups groups{tcgetpgrp(fd), tcgetsid(fd)};
  if (groups.foreground <= 0 || groups.session <= 0) groups = GroupsFromProc(st.st_rdev);
  // The session's leader in the foreground is the terminal's shell at its prompt; a program it
  // runs (a `sleep`, the door itself) has a group of its own there instead.
  if (groups.foreground <= 0 || groups.foreground != groups.session ||
      groups.foreground == getpgrp())
    return "";
  return ProgramName(groups.foreground);
}

}  // namespace hw
