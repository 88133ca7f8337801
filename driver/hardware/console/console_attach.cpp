// `--attach`: the sysop's terminal as a running door's console, through a relay. The door is
// handed a pty of the tool's own, never the sysop's terminal: whatever the door's user does with
// the door's descriptors reaches that pty only. The tool keeps the terminal, copies keys to the
// pty and the pty's output to the terminal, passes on resizes, and owns the detach key: once
// it is pressed (or the terminal goes), nothing of the door reaches the terminal any more.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/sysop_socket.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/console/sysop_socket_place.h"
#include "driver/hardware/console/sysop_socket_protocol.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/console/door_finder.h"

namespace hw {
namespace {

constexpr int kUsageErrorStatus = 2;
constexpr int kLastWordsMilliseconds = 3000;  // the door's farewell, once it let the pty go
constexpr std::size_t kHeldBytes = 65536;  // either way, while the other end does not take them

int gSignalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  ssize_t ignored = write(gSignalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void CatchSignals() {
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGWINCH, SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The relay's pty: the master stays here, the slave goes to the door (and is closed here once
// sent, so the master hears when the door lets it go).
struct Relay {
  int terminal = -1;  // the sysop's terminal, a description of the tool's own (non-blocking)
  int master = -1;
  int slave = -1;
  termios saved{};
  bool haveModes = false;
};

bool OpenRelay(Relay& relay, std::string& why) {
  const char* terminal = ttyname(STDIN_FILENO);
  // A description of its own that never blocks: a stalled terminal holds up neither way.
  relay.terminal = terminal ? open(terminal, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  relay.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (relay.terminal < 0 || relay.master < 0 || grantpt(relay.master) != 0 ||
      unlockpt(relay.master) != 0 || ptsname_r(relay.master, name, sizeof name) != 0 ||
      (relay.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    why = std::strerror(errno);
    return false;
  }
  fcntl(relay.master, F_SETFL, fcntl(relay.master, F_GETFL) | O_NONBLOCK);
  relay.haveModes = tcgetattr(relay.terminal, &relay.saved) == 0;
  if (relay.haveModes)
    tcsetattr(relay.slave, TCSANOW, &relay.saved);  // the door sees a terminal as it was
  winsize size{};
  if (ioctl(relay.terminal, TIOCGWINSZ, &size) == 0) ioctl(relay.master, TIOCSWINSZ, &size);
  return true;
}

void CloseRelay(Relay& relay) {
  for (int* fd : {&relay.slave, &relay.master, &relay.terminal}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// The terminal passes every byte both ways unchanged while relaying: the door's pty does the
// door's own line discipline.
void TerminalRaw(const Relay& relay) {
  if (!relay.haveModes) return;
  termios raw = relay.saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(relay.terminal, TCSANOW, &raw);
}

void TerminalRestored(const Relay& relay) {
  if (relay.haveModes) tcsetattr(relay.terminal, TCSANOW, &relay.saved);
}

// What the door would have sent on letting the terminal go, said by the tool where the door's
// own words were cut off: any sequence left half-sent cancelled, plain colours, the cursor shown
// and below the door's screen, lines that wrap.
void TerminalLeft(const Relay& relay) {
  constexpr char kLeave[] = "\x18\x1b[0m\x1b[?25h\x1b[?7h\x1b[999;1H\r\n";
  ssize_t ignored = write(relay.terminal, kLeave, sizeof kLeave - 1);
  (void)ignored;
}

enum class Ending { Detached, DoorEnded, Lost };

// Bytes on their way to a descriptor that may not take them all at once.
struct Held {
  std::string bytes;
  bool Flush(int fd) {
    while (!bytes.empty()) {
      const ssize_t n = write(fd, bytes.data(), bytes.size());
      if (n < 0) return errno == EAGAIN || errno == EINTR;
      bytes.erase(0, static_cast<std::size_t>(n));
    }
    return true;
  }
};

struct Attachment {
  Relay& relay;
  int socket;
  Held toDoor, toTerminal;
  std::string said;  // by the door on its socket
  bool doorLetGo = false;  // the pty hung up: the door holds it no more
  bool socketEnded = false;
};

// Keys for the door up to the detach key, which is the tool's: true when it came.
bool KeysFromTerminal(Attachment& a) {
  char bytes[4096];
  const ssize_t n = read(a.relay.terminal, bytes, sizeof bytes);
  if (n <= 0) return false;
  const auto count = static_cast<std::size_t>(n);
  const void* key = std::memchr(bytes, kDetachKey, count);
  const std::size_t keys =
      key ? static_cast<std::size_t>(static_cast<const char*>(key) - bytes) : count;
  // Keys typed at a door that takes none (stopped) are let go beyond a bound.
  if (a.toDoor.bytes.size() < kHeldBytes) a.toDoor.bytes.append(bytes, keys);
  a.toDoor.Flush(a.relay.master);
  return key != nullptr;
}

void PassResize(Attachment& a) {
  winsize size{};
  if (ioctl(a.relay.terminal, TIOCGWINSZ, &size) == 0) ioctl(a.relay.master, TIOCSWINSZ, &size);
  ssize_t ignored = send(a.socket, &kResized, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
}

void ReadSocket(Attachment& a) {
  char bytes[64];
  const ssize_t n = recv(a.socket, bytes, sizeof bytes, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    a.socketEnded = true;
    return;
  }
  if (a.said.size() < 64) a.said.append(bytes, static_cast<std::size_t>(n));
}

// The door's output to the terminal, unless the terminal still holds some back.
void OutputFromDoor(Attachment& a) {
  char bytes[65536];
  const ssize_t n = read(a.relay.master, bytes, sizeof bytes);
  if (n > 0) {
    a.toTerminal.bytes.append(bytes, static_cast<std::size_t>(n));
    a.toTerminal.Flush(a.relay.terminal);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    a.doorLetGo = true;  // EIO: the door closed its end
  }
}

Ending EndingSaid(const Attachment& a) {
  if (a.said.find(kDoorEnded) != std::string::npos) return Ending::DoorEnded;
  if (a.said.find(kDetached) != std::string::npos) return Ending::Detached;
  return Ending::Lost;
}

// Relays until the detach key, a signal to leave, the terminal gone, or the door letting go.
Ending Relayed(Attachment& a) {
  bool leaving = false;
  int lastWordsDeadline = -1;  // milliseconds left once the door let go, -1 before
  for (;;) {
    if (a.doorLetGo && a.toTerminal.bytes.empty() &&
        (a.socketEnded || EndingSaid(a) != Ending::Lost))
      break;
    enum { kTerminal, kMaster, kSocket, kSignals, kCount };
    pollfd p[kCount] = {
        {a.relay.terminal, static_cast<short>(POLLIN | (a.toTerminal.bytes.empty() ? 0 : POLLOUT)),
         0},
        // The pty's output waits while the terminal has not taken what came before it; its
        // hang-up is heard once that is out.
        {a.doorLetGo || !a.toTerminal.bytes.empty() ? -1 : a.relay.master,
         static_cast<short>(POLLIN | (a.toDoor.bytes.empty() ? 0 : POLLOUT)), 0},
        {a.socketEnded ? -1 : a.socket, POLLIN, 0},
        {gSignalPipe[0], POLLIN, 0},
    };
    const int ready = poll(p, kCount, a.doorLetGo ? lastWordsDeadline : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Ending::Lost;
    if (ready == 0) break;  // the door let go and said nothing more in time
    if (a.doorLetGo && lastWordsDeadline < 0) lastWordsDeadline = kLastWordsMilliseconds;
    if (p[kSignals].revents & POLLIN) {
      char signals[16];
      const ssize_t n = read(gSignalPipe[0], signals, sizeof signals);
      for (ssize_t i = 0; i < n; ++i) {
        if (signals[i] == SIGWINCH) PassResize(a);
        else leaving = true;
      }
    }
    if (leaving) return Ending::Detached;
    if (p[kTerminal].revents & POLLOUT) a.toTerminal.Flush(a.relay.terminal);
    if (p[kTerminal].revents & POLLIN) {
      if (KeysFromTerminal(a)) return Ending::Detached;
    }
    if (p[kTerminal].revents & (POLLHUP | POLLERR | POLLNVAL))
      return Ending::Detached;  // window closed
    if (p[kMaster].revents & POLLOUT) a.toDoor.Flush(a.relay.master);
    if (p[kMaster].revents & (POLLIN | POLLHUP | POLLERR)) OutputFromDoor(a);
    if (p[kSocket].revents) ReadSocket(a);
    if (a.doorLetGo && lastWordsDeadline < 0) lastWordsDeadline = kLastWordsMilliseconds;
  }
  return EndingSaid(a);
}

// The tool leaves: the pty goes at once, so nothing of the door reaches the terminal after
// this; the door, told by the end of the request, answers once it has let the pty go.
void LeaveDoor(Attachment& a) {
  if (a.relay.master >= 0) close(a.relay.master);
  a.relay.master = -1;
  shutdown(a.socket, SHUT_WR);
  if (!a.socketEnded) {
    const std::string answer = ReadLine(a.socket);
    (void)answer;
  }
}

int Attach(const RunningDoor& door) {
  if (!isatty(STDIN_FILENO) || !ttyname(STDIN_FILENO)) {
    Say("--attach needs a terminal on its standard input");
    return 1;
  }
  Relay relay;
  std::string why;
  if (!OpenRelay(relay, why)) {
    Say("no pty for the relay: " + why);
    CloseRelay(relay);
    return 1;
  }
  const int fd = ReachDoor(door, why);
  if (fd < 0) {
    Say(Named(door) + ": " + why);
    CloseRelay(relay);
    return 1;
  }
  CatchSignals();
  const bool sent = SendRequest(fd, kAttachRequest, relay.slave);
  close(relay.slave);
  relay.slave = -1;
  const std::string answer = sent ? ReadLine(fd) : "";
  if (answer != kAttached) {
    close(fd);
    CloseRelay(relay);
    if (answer == kConsoleBusy)
      Say(Named(door) + " already has a console; only one can be attached");
    else if (answer == kNotATty) Say(Named(door) + " refused the terminal");
    else Say(Named(door) + " did not answer");
    return 1;
  }
  Say("attached to " + Named(door) + "; Ctrl-] detaches");
  TerminalRaw(relay);
  Attachment a{relay, fd, {}, {}, {}, false, false};
  Ending ending = Relayed(a);
  if (ending == Ending::Detached && !a.doorLetGo) LeaveDoor(a);
  close(fd);
  if (ending != Ending::DoorEnded) TerminalLeft(relay);
  TerminalRestored(relay);
  CloseRelay(relay);
  switch (ending) {
    case Ending::Detached:
      Say("detached from " + Named(door) + ", which goes on without a console");
      return 0;
    case Ending::DoorEnded: return 0;
    case Ending::Lost: break;
  }
  Say("lost " + Named(door) + " (the door stopped)");
  return 1;
}

}  // namespace

}  // namespace hw

int AttachTtyToDoor(const std::string& which) {
  using namespace hw;
  const DoorSearch search = FindRunningDoors();
  const std::vector<RunningDoor>& all = search.doors;
  const bool number = !which.empty() && which.find_first_not_of("0123456789") == std::string::npos;
  if (!which.empty() && !number) {
    Say("--attach takes a node number or a process id, not " + which);
    return kUsageErrorStatus;
  }
  std::vector<RunningDoor> chosen;
  for (const RunningDoor& door : all) {
    if (which.empty() || door.node == SafeNode(which)) chosen.push_back(door);
  }
  if (chosen.empty() && !which.empty()) {
    for (const RunningDoor& door : all) {
      if (std::to_string(door.pid) == which) chosen.push_back(door);
    }
  }
  if (chosen.size() == 1) return Attach(chosen.front());
  for (const std::string& problem : search.problems) Say(problem);
  if (chosen.empty()) {
    Say(all.empty() ? "no door is running" : "no running door is node or process " + which);
    if (!all.empty()) std::fputs(Table(all).c_str(), stderr);
    return 1;
  }
  Say("more than one door is running: name one by its node or process (--attach NODE|PID)");
  std::fputs(Table(chosen).c_str(), stderr);
  return kUsageErrorStatus;
}
