// The console terminal: raw mode (no ICRNL, no echo, no signal keys) while the door runs, the
// saved modes back on every way out.
#include "driver/hardware/console/console_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "driver/hardware/console.h"
#include "driver/hardware/console/console_output.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/machine/machine_loop.h"

namespace hw {
namespace {

struct ConsoleTerminal {
  int inputFd = -1, outputFd = -1;
  bool ownFd = false;
  bool inputIsTerminal = false;
  int sourceId = 0;
  TerminalSize size;
  void (*unplugged)() = nullptr;  // set for a terminal plugged in late
};
ConsoleTerminal gTerminal;

// Read by the crash handler: plain data, set before the modes are changed.
termios gSavedModes{};
volatile sig_atomic_t gModesSaved = 0;
volatile sig_atomic_t gCrashInputFd = -1;
volatile sig_atomic_t gCrashOutputFd = -1;
constexpr char kCrashReset[] = "\x1b[0m\x1b[?25h\x1b[?7h\r\n";

// A way out that bypasses the power switch (an exit() somewhere) still gets the modes back.
void RestoreModesAtExit() {
  if (gModesSaved && gCrashInputFd >= 0) tcsetattr(gCrashInputFd, TCSAFLUSH, &gSavedModes);
}

void EnterRawMode(int fd) {
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreModesAtExit) == 0;
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  gSavedModes = modes;
  gModesSaved = 1;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag |= CS8;
  // A read never blocks, even when input that poll reported is gone (flushed) by the time
  // the read runs; a hangup is told by POLLHUP, not by a read of nothing.
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &modes);  // keys typed before the door started are kept
}

// The keys before the detach key still count; the ones after it were typed for the shell.
bool FeedUntilDetachKey(const char* bytes, std::size_t count) {
  const void* key = gTerminal.unplugged ? std::memchr(bytes, kDetachKey, count) : nullptr;
  const std::size_t keys = key ? static_cast<std::size_t>(static_cast<const char*>(key) - bytes) : count;
  if (keys > 0) KeyboardFeedTerminal(bytes, keys);
  return key != nullptr;
}

void InputReady(void*, short revents) {
  char buffer[4096];
  if (revents & POLLIN) {
    ssize_t n = read(gTerminal.inputFd, buffer, sizeof buffer);
    if (n > 0) {
      if (FeedUntilDetachKey(buffer, static_cast<std::size_t>(n))) UnplugConsoleTerminal();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n == 0 && gTerminal.inputIsTerminal && !(revents & POLLHUP)) return;  // nothing after all
  } else if (!(revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return;
  }
  // A plugged-in terminal that hangs up is unplugged: the door goes on headless, as before.
  if (gTerminal.unplugged) {
    UnplugConsoleTerminal();
    return;
  }
  // End of file, a hangup or a read error: no more sysop keys.
  RemovePollSource(gTerminal.sourceId);
  gTerminal.sourceId = 0;
  KeyboardReachedEnd();
}

}  // namespace

void AttachConsoleTerminal(int inputFd, int outputFd, bool ownFd) {
  DetachConsoleTerminal();
  gTerminal.inputFd = inputFd;
  gTerminal.outputFd = OpenConsoleOutput(outputFd);
  gTerminal.ownFd = ownFd;
  gTerminal.inputIsTerminal = isatty(inputFd);
  if (gTerminal.inputIsTerminal) EnterRawMode(inputFd);
  gCrashInputFd = inputFd;
  gCrashOutputFd = gTerminal.outputFd;
  gTerminal.sourceId = AddPollSource(inputFd, POLLIN, InputReady, nullptr);
  SetKeyboardSource(KeyboardSource::Terminal);
  RefreshConsoleTerminalSize();
}

void DetachConsoleTerminal(double drainSeconds) {
  if (gTerminal.inputFd < 0) return;
  if (gTerminal.sourceId) RemovePollSource(gTerminal.sourceId);
  CloseConsoleOutput(drainSeconds);
  if (gModesSaved) tcsetattr(gTerminal.inputFd, TCSAFLUSH, &gSavedModes);
  gModesSaved = 0;
  gCrashInputFd = -1;
  gCrashOutputFd = -1;
  if (gTerminal.ownFd) close(gTerminal.inputFd);
  gTerminal = ConsoleTerminal{};
  SetKeyboardSource(KeyboardSource::None);
}

void PlugInConsoleTerminal(int fd, void (*unplugged)()) {
  AttachConsoleTerminal(fd, fd, true);
  gTerminal.unplugged = unplugged;
  RepaintAll();  // the whole screen at once, status line included
  ConsoleRender();
}

void UnplugConsoleTerminal() {
  void (*unplugged)() = gTerminal.unplugged;
  if (!unplugged) return;
  // The terminal is handed back as a shell expects it, without waiting long for one that
  // stalls: the caller's line is not served meanwhile.
  constexpr double kUnplugDrainSeconds = 0.25;
  RenderFinalFrame(kUnplugDrainSeconds);
  DetachConsoleTerminal(kUnplugDrainSeconds);
  RepaintAll();  // whoever plugs in next sees everything
  unplugged();
}

bool ConsoleTerminalAttached() { return gTerminal.inputFd >= 0; }

bool ConsoleTerminalHungUp() {
  if (gTerminal.inputFd < 0 || !gTerminal.inputIsTerminal) return false;
  pollfd p{gTerminal.inputFd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
int ConsoleTerminalInputFd() { return gTerminal.inputFd; }
int ConsoleTerminalOutputFd() { return gTerminal.outputFd; }

void ResumeConsoleTerminal() {
  if (gTerminal.inputFd < 0 || !gModesSaved) return;
  termios saved = gSavedModes;
  EnterRawMode(gTerminal.inputFd);
  gSavedModes = saved;  // still the modes from before the door
  RefreshConsoleTerminalSize();
  RepaintAll();
}

void WatchConsoleTerminalSize() {
  if (gTerminal.ownFd) RefreshConsoleTerminalSize();
}

TerminalSize ConsoleTerminalSize() { return gTerminal.size; }

void RefreshConsoleTerminalSize() {
  winsize ws{};
  TerminalSize size;  // 80 x 25 when the terminal does not say
  if (ioctl(gTerminal.outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size = {ws.ws_row, ws.ws_col};
  }
  if (!(size == gTerminal.size)) RepaintAll();
  gTerminal.size = size;
}

void ConsoleTerminalResized() {
  if (gTerminal.inputFd < 0) return;
  RefreshConsoleTerminalSize();
  RepaintAll();
}

void RestoreConsoleTerminalSignalSafe() {
  if (gCrashOutputFd >= 0) {
    ssize_t ignored = write(gCrashOutputFd, kCrashReset, sizeof kCrashReset - 1);
    (void)ignored;
  }
  if (gModesSaved && gCrashInputFd >= 0) tcsetattr(gCrashInputFd, TCSANOW, &gSavedModes);
}

}  // namespace hw
