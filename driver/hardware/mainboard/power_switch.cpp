// The power switch of the virtual PC: which terminal is the sysop's console, the clock's
// testing aid, the signals, and the way out with every terminal restored.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "driver/machine.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "common/text_file.h"
#include "driver/hardware/console.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/console/console_foreground.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/pc_power.h"
#include "driver/hardware/sysop_news.h"
#include "driver/hardware/mainboard/power_switch.h"
#include "driver/hardware/mainboard/signals.h"

namespace hw {
namespace {

struct Power {
  bool restored = false;  // StopMachine has put the terminals back
  bool localStart = false;
  std::string consoleNotice;  // why TRIWAVES_CONSOLE was not taken, or who else reads it
  ProcessEnd* end = nullptr;
};
Power gPower;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The console is only ever a terminal: TRIWAVES_CONSOLE when set and a terminal (opened without
// blocking, so a FIFO cannot hold the door); else stdin/stdout, when both are terminals, for a
// local start or for a remote one whose caller is not on stdin/stdout; else none until
// ShowConsoleOnStdio. A file or a FIFO would take the screen's bytes, or give them back as keys.
void AttachConsoleAtPowerOn(const MachineSetup& setup) {
  const std::string device = Environment("TRIWAVES_CONSOLE");
  if (!device.empty()) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && isatty(fd)) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      AttachConsoleTty(fd, fd, true);
      // A tmux pane at a shell prompt: the shell reads the keys typed there too.
      if (const std::string other = ShellInForeground(fd); !other.empty())
        gPower.consoleNotice = "TRIWAVES_CONSOLE=" + device + " has " + other +
                               " in its foreground: the keys typed there go to both (start "
                               "`sleep infinity` in it first)";
    } else {
      if (fd >= 0) close(fd);
      gPower.consoleNotice = "TRIWAVES_CONSOLE=" + device + " is not a terminal: no console";
    }
    return;
  }
  const bool lineElsewhere = CallerLineSetting("") != "stdio";
  if ((setup.localStart || lineElsewhere) && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    AttachConsoleTty(STDIN_FILENO, STDOUT_FILENO, false);
  }
}

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// stderr is often the caller's socket (xinetd hands it on 0, 1 and 2) or the sysop's tty,
// where a line of text would land in the middle of a screen.
bool StderrIsSeparate() {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return false;  // closed
  for (int fd : {ConsoleTtyInputFd(), ConsoleTtyOutputFd(), LineDescriptorNamed()}) {
    if (SameFile(STDERR_FILENO, fd)) return false;
  }
  // stdin/stdout are the caller's line, or will be, on a remote start over stdio.
  const bool stdioLine = !gPower.localStart && CallerLineSetting("") == "stdio";
  return !(stdioLine &&
           (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO)));
}

}  // namespace

std::string PowerOn(const MachineSetup& setup) {
  gPower.restored = false;
  gPower.localStart = setup.localStart;
  gPower.consoleNotice.clear();
  SetKeyboardSource(KeyboardSource::None);
  if (const std::string clock = Environment("TRIWAVES_CLOCK"); !clock.empty())
    StartClockFrom(clock.c_str());
  MonotonicSeconds();  // the clocks start now, so even a crash at once has its date and time
  // The log as the door's other records find it: in any case of its name.
  InstallSignalHandling(FindFileAnyCase("TRIWAVES.ERR"), setup.title);
  AttachConsoleAtPowerOn(setup);
  RepaintAll();
  ConsoleRender();
  return gPower.consoleNotice;
}

void AttachStdioConsoleBesideLine(const std::string& hint) {
  if (CallerLineSetting(hint) == "stdio" || ConsoleTtyAttached()) return;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) ShowConsoleOnStdio();
}

void RecordInSystemLog(const std::string& text, LogPriority priority) {
  openlog("triwaves", LOG_PID | LOG_NDELAY, LOG_USER);
  syslog(priority == LogPriority::Error ? LOG_ERR : LOG_WARNING, "%s", text.c_str());
  closelog();
}

void TellSysopOnStderr(const std::string& text) {
  if (!StderrIsSeparate()) return;
  const std::string line = "triwaves: " + text + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

void ResetPower() { gPower = Power{}; }

void SetProcessEnd(ProcessEnd* end) { gPower.end = end; }

}  // namespace hw

// The services driver/machine.h declares, on the room's own state above.
using namespace hw;

void ReserveStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);  // the lowest free number: this one
    if (opened >= 0 && opened != fd) close(opened);
  }
}

void ShowConsoleOnStdio() {
  if (ConsoleTtyAttached()) return;
  AttachConsoleTty(STDIN_FILENO, STDOUT_FILENO, false);
  RepaintAll();
  ConsoleRender();
}

void ShowConsoleForNotice() {
  if (ConsoleTtyAttached() || LinesCabled()) return;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) ShowConsoleOnStdio();
}

std::string ConsoleName() {
  if (!ConsoleTtyAttached()) return "none";
  const char* name = ttyname(ConsoleTtyInputFd());
  return name ? name : "a terminal";
}

void StopMachine(int status) {
  if (!gPower.restored) {
    gPower.restored = true;
    LocalSetColour(7, 0);
    LocalSetWindow(1, kScreenRows);
    LocalLocate(LocalCursorRow(), 1);
    LocalShowCursor(true);
    RenderFinalFrame();
    DetachConsoleTty();
    CloseSysopSocket();
    ReleaseLines();
  }
  if (gPower.end) gPower.end->End(status);
  std::exit(status);
}

void StopMachineWithoutMemory() { EndWithoutMemorySignalSafe(); }
