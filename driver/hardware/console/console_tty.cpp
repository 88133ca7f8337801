// The console tty: raw mode (no ICRNL, no echo, no signal keys) while the door runs, the
// saved modes back on every way out.
#include "driver/hardware/console/console_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "driver/hardware/console.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/console/console_output.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

struct ConsoleTty {
  int inputFd = -1, outputFd = -1;
  bool ownFd = false;
  bool inputIsTty = false;
  bool controlling = false;  // the door's controlling terminal: its hang-up signals the door
  int sourceId = 0;
  TtySize size;
  void (*unplugged)() = nullptr;  // set for a tty plugged in late
};
ConsoleTty gTty;
// When the console's terminal went away by a hang-up (steady seconds; 0: it has not).
double gConsoleHungUpAt = 0;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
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
  const void* key = gTty.unplugged ? std::memchr(bytes, kDetachKey, count) : nullptr;
  const std::size_t keys =
      key ? static_cast<std::size_t>(static_cast<const char*>(key) - bytes) : count;
  if (keys > 0) KeyboardFeedTty(bytes, keys);
  return key != nullptr;
}

void InputReady(void*, short revents) {
  char buffer[4096];
  if (revents & POLLIN) {
    ssize_t n = read(gTty.inputFd, buffer, sizeof buffer);
    if (n > 0) {
      if (FeedUntilDetachKey(buffer, static_cast<std::size_t>(n))) UnplugConsoleTty();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n == 0 && gTty.inputIsTty && !(revents & POLLHUP)) return;  // nothing after all
  } else if (!(revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return;
  }
  // A plugged-in tty that hangs up is unplugged: the door goes on headless, as before.
  if (gTty.unplugged) {
    UnplugConsoleTty();
    return;
  }
  // The sysop's terminal is gone (a closed window or tmux pane): the door goes on headless and
  // stays reachable through its socket.
  if (gTty.inputIsTty && (revents & (POLLHUP | POLLERR | POLLNVAL))) {
    ConsoleTtyGone();
    return;
  }
  // End of file or a read error: no more sysop keys.
  RemovePollSource(gTty.sourceId);
  gTty.sourceId = 0;
  KeyboardReachedEnd();
}

}  // namespace

void AttachConsoleTty(int inputFd, int outputFd, bool ownFd) {
  DetachConsoleTty();
  gTty.inputFd = inputFd;
  gTty.outputFd = OpenConsoleOutput(outputFd);
  gTty.ownFd = ownFd;
  gTty.inputIsTty = isatty(inputFd);
  gTty.controlling = gTty.inputIsTty && tcgetsid(inputFd) == getsid(0);
  if (gTty.inputIsTty) EnterRawMode(inputFd);
  gCrashInputFd = inputFd;
  gCrashOutputFd = gTty.outputFd;
  gTty.sourceId = AddPollSource(inputFd, POLLIN, InputReady, nullptr);
  SetKeyboardSource(KeyboardSource::Tty);
  RefreshConsoleTtySize();
}

void DetachConsoleTty(double drainSeconds) {
  if (gTty.inputFd < 0) return;
  if (gTty.sourceId) RemovePollSource(gTty.sourceId);
  CloseConsoleOutput(drainSeconds);
  if (gModesSaved) tcsetattr(gTty.inputFd, TCSAFLUSH, &gSavedModes);
  gModesSaved = 0;
  gCrashInputFd = -1;
  gCrashOutputFd = -1;
  if (gTty.ownFd) close(gTty.inputFd);
  gTty = ConsoleTty{};
  SetKeyboardSource(KeyboardSource::None);
}

void PlugInConsoleTty(int fd, void (*unplugged)()) {
  AttachConsoleTty(fd, fd, true);
  gTty.unplugged = unplugged;
  RepaintAll();  // the whole screen at once, status line included
  ConsoleRender();
}

void UnplugConsoleTty() {
  void (*unplugged)() = gTty.unplugged;
  if (!unplugged) return;
  // The tty is handed back as a shell expects it, without waiting long for one that
  // stalls: the caller's line is not served meanwhile.
  constexpr double kUnplugDrainSeconds = 0.25;
  RenderFinalFrame(kUnplugDrainSeconds);
  DetachConsoleTty(kUnplugDrainSeconds);
  RepaintAll();  // whoever plugs in next sees everything
  unplugged();
}

bool ConsoleTtyAttached() { return gTty.inputFd >= 0; }
bool ConsoleTtyPluggedIn() { return gTty.unplugged != nullptr; }

void ConsoleTtyGone() {
  if (gTty.inputFd < 0) return;
  gConsoleHungUpAt = SteadySeconds();
  DetachConsoleTty();
  OfferSysopSocketWhenHeadless();  // the sysop can attach again from another terminal
}

bool ConsoleTtyWentAwayWithin(double seconds) {
  return gConsoleHungUpAt > 0 && SteadySeconds() - gConsoleHungUpAt <= seconds;
}

bool ConsoleTtyIsControlling() { return gTty.inputFd >= 0 && gTty.controlling; }

bool ConsoleTtyHangsUpWithin(double seconds) {
  if (gTty.inputFd < 0 || !gTty.inputIsTty) return false;
  pollfd p{gTty.inputFd, 0, 0};  // POLLHUP is told whatever is asked for
  return poll(&p, 1, static_cast<int>(seconds * 1000)) == 1 &&
         (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool ConsoleTtyHungUp() {
  if (gTty.inputFd < 0 || !gTty.inputIsTty) return false;
  pollfd p{gTty.inputFd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
int ConsoleTtyInputFd() { return gTty.inputFd; }
int ConsoleTtyOutputFd() { return gTty.outputFd; }

void ResumeConsoleTty() {
  if (gTty.inputFd < 0 || !gModesSaved) return;
  termios saved = gSavedModes;
  EnterRawMode(gTty.inputFd);
  gSavedModes = saved;  // still the modes from before the door
  RefreshConsoleTtySize();
  RepaintAll();
}

void WatchConsoleTtySize() {
  if (gTty.ownFd) RefreshConsoleTtySize();
}

TtySize ConsoleTtySize() { return gTty.size; }

void RefreshConsoleTtySize() {
  winsize ws{};
  TtySize size;  // 80 x 25 when the tty does not say
  if (ioctl(gTty.outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size = {ws.ws_row, ws.ws_col};
  }
  if (!(size == gTty.size)) RepaintAll();
  gTty.size = size;
}

void ConsoleTtyResized() {
  if (gTty.inputFd < 0) return;
  RefreshConsoleTtySize();
  RepaintAll();
}

void RestoreConsoleTtySignalSafe() {
  if (gCrashOutputFd >= 0) {
    ssize_t ignored = write(gCrashOutputFd, kCrashReset, sizeof kCrashReset - 1);
    (void)ignored;
  }
  if (gModesSaved && gCrashInputFd >= 0) tcsetattr(gCrashInputFd, TCSANOW, &gSavedModes);
}

}  // namespace hw
