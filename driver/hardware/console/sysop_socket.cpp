// The door's end of its socket. Only the door's own user (or root) is served, by the peer's
// credentials; the folder's mode keeps everyone else from reaching the socket at all. A few
// requests are served at once, each read without ever blocking the door and given a moment to
// speak; an attach plugs the tty that came with it (the tool's relay, never the sysop's own
// terminal) in as the console. The door is entered in its user's register while it listens.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/sysop_socket.h"
#include "common/plain_text.h"
#include "driver/hardware/console.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/console/sysop_socket_place.h"
#include "driver/hardware/console/sysop_socket_protocol.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/console/door_register.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/sysop_news.h"

namespace hw {
namespace {

// A tool says its request at once: a connection silent for longer holds a slot for nothing.
constexpr double kRequestSeconds = 1.0;
// Connections taken in a second at most: a loop that connects and closes costs the door next to
// nothing, and the tools (one connection each) are served within a second.
constexpr int kConnectionsPerSecond = 40;
constexpr std::size_t kRefusedUsersTold = 4;

struct Request {
  int fd = -1;
  int sourceId = 0;
  int terminalFd = -1;  // passed along with an attach
  double deadline = 0;
  std::string text;
};

struct ConsoleSocket {
  int listenFd = -1, listenId = 0;
  int folderFd = -1;  // the socket is removed through it: no path to resolve at a crash
  int registerFd = -1;  // the user's register, where the door is entered
  bool offered = false;  // a caller's session: the socket opens whenever the door is headless
  std::string node;
  std::string folder;  // the socket's, as the door names it
  DoorFactsReader facts = nullptr;
  double openedAt = 0;
  std::array<Request, 4> requests;
  int consoleFd = -1, consoleId = 0;  // the tool whose tty is the console
  double windowStart = 0;  // of the second whose connections are counted
  int windowConnections = 0;
  std::array<uid_t, kRefusedUsersTold> refusedTold{};
  std::size_t refusedCount = 0;
};
ConsoleSocket gSocket;

// Read by the crash handler: set before the socket exists.
char gSocketName[64];
volatile sig_atomic_t gCrashFolderFd = -1;
volatile sig_atomic_t gCrashRegisterFd = -1;

void SendAll(int fd, const std::string& text) {
  // The tool reads at once and the socket's buffer holds far more than a line: never waited on.
  ssize_t ignored = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
}

bool SlotFree() {
  return std::any_of(gSocket.requests.begin(), gSocket.requests.end(),
                     [](const Request& r) { return r.fd < 0; });
}

// New connections wait in the socket's backlog while every slot is taken or the second's
// connections are used up; they are taken again once a slot is free and the second is over.
void FollowListening() {
  if (!gSocket.listenId) return;
  const bool budget = gSocket.windowConnections < kConnectionsPerSecond;
  SetPollEvents(gSocket.listenId, SlotFree() && budget ? POLLIN : 0);
}

void EndRequest(Request& request) {
  if (request.sourceId) RemovePollSource(request.sourceId);
  if (request.fd >= 0) close(request.fd);
  if (request.terminalFd >= 0) close(request.terminalFd);
  request = Request{};
  FollowListening();
}

// Before every sleep: silent requests end, a new second of connections begins, and the door
// wakes for whichever comes next.
void WatchRequests(void*) {
  if (gSocket.listenFd < 0) return;
  const double now = MonotonicSeconds();
  for (Request& request : gSocket.requests) {
    if (request.fd < 0) continue;
    if (now >= request.deadline) EndRequest(request);
    else WakeNoLaterThan(request.deadline);
  }
  if (gSocket.windowConnections > 0) {
    if (now >= gSocket.windowStart + 1) {
      gSocket.windowConnections = 0;
    } else if (gSocket.windowConnections >= kConnectionsPerSecond) {
      WakeNoLaterThan(gSocket.windowStart + 1);
    }
  }
  FollowListening();
}

const char* ConsoleState() {
  if (ConsoleTtyPluggedIn()) return kConsoleAttached;
  return ConsoleTtyAttached() || LocalKeyboardPresent() ? kConsoleOwn : kConsoleNone;
}

// The list's names show no control bytes: the tool prints them on a tty.
std::string ListLine() {
  const DoorFacts facts = gSocket.facts ? gSocket.facts() : DoorFacts{};
  const char tab = kFieldSeparator;
  return gSocket.node + tab + std::to_string(getpid()) + tab + std::to_string(facts.minutesLeft) +
         tab + std::to_string(static_cast<long>(MonotonicSeconds() - gSocket.openedAt)) + tab +
         ConsoleState() + tab + ControlsAsQuestionMarks(facts.callerName) + tab +
         ControlsAsQuestionMarks(facts.board) + "\n";
}

void EndConsoleConnection(const char* farewell) {
  if (gSocket.consoleFd < 0) return;
  if (farewell) SendAll(gSocket.consoleFd, farewell);
  if (gSocket.consoleId) RemovePollSource(gSocket.consoleId);
  close(gSocket.consoleFd);
  gSocket.consoleFd = -1;
  gSocket.consoleId = 0;
}

void ConsoleUnplugged() { EndConsoleConnection(kDetached); }

// From the attached tool: a byte per resize; its end (the tool gone) unplugs the tty, and
// the tool, if it still listens, hears so once the tty is restored.
void ConsoleToolReady(void*, short revents) {
  char bytes[64];
  const ssize_t n = recv(gSocket.consoleFd, bytes, sizeof bytes, MSG_DONTWAIT);
  if (n > 0) {
    if (std::memchr(bytes, kResized, static_cast<std::size_t>(n))) ConsoleTtyResized();
    NoteActivity();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN) && !(revents & (POLLHUP | POLLERR))) return;
  UnplugConsoleTty();
  EndConsoleConnection(kDetached);
  NoteActivity();
}

// The tool that asked has gone already (it gave up on a door that was stopped): its
// terminal is a shell's again, and the door must not paint over it.
bool ToolGone(const Request& request) {
  pollfd p[2] = {{request.fd, POLLRDHUP, 0}, {request.terminalFd, POLLIN, 0}};
  if (poll(p, request.terminalFd >= 0 ? 2 : 1, 0) <= 0) return false;
  return (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) ||
         (p[1].revents & (POLLHUP | POLLERR | POLLNVAL));
}

void Attach(Request& request) {
  if (ToolGone(request)) return EndRequest(request);
  if (ConsoleTtyAttached() || LocalKeyboardPresent()) {
    SendAll(request.fd, kConsoleBusy);
    return EndRequest(request);
  }
  if (request.terminalFd < 0 || !isatty(request.terminalFd)) {
    SendAll(request.fd, kNotATty);
    return EndRequest(request);
  }
  SendAll(request.fd, kAttached);
  gSocket.consoleFd = request.fd;
  gSocket.consoleId = AddPollSource(request.fd, POLLIN, ConsoleToolReady, nullptr);
  const int terminal = request.terminalFd;
  RemovePollSource(request.sourceId);
  request = Request{};
  FollowListening();
  PlugInConsoleTty(terminal, ConsoleUnplugged);
  NoteActivity();
}

// Takes what the tool sent, and the descriptors that came with it (only an attach's first is
// kept; any others are closed at once).
bool ReadRequest(Request& request) {
  char bytes[kLongestRequest];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  iovec io{bytes, sizeof bytes};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(request.fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (request.terminalFd < 0) {
        request.terminalFd = fd;
      } else {
        close(fd);
      }
    }
  }
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  request.text.append(bytes, static_cast<std::size_t>(n));
  return request.text.size() <= kLongestRequest;
}

void RequestReady(void* context, short revents) {
  Request& request = *static_cast<Request*>(context);
  if (!ReadRequest(request) || (revents & (POLLERR | POLLNVAL))) return EndRequest(request);
  const std::size_t end = request.text.find('\n');
  if (end == std::string::npos) return;  // the rest is on its way
  const std::string line = request.text.substr(0, end + 1);
  if (line == kListRequest) {
    SendAll(request.fd, ListLine());
  } else if (line == kAttachRequest) {
    return Attach(request);
  }
  EndRequest(request);
}

// Someone else reached the socket (the folder was opened to others): the sysop hears whose
// process it was, once for each of the first few users.
void TellRefused(uid_t uid) {
  const auto told = gSocket.refusedTold.begin() + static_cast<long>(gSocket.refusedCount);
  if (std::find(gSocket.refusedTold.begin(), told, uid) != told) return;
  if (gSocket.refusedCount == kRefusedUsersTold) return;
  gSocket.refusedTold[gSocket.refusedCount++] = uid;
  const std::string text = "the sysop socket refused a process of uid " + std::to_string(uid) +
                           " (only the door's user and root are served)";
  TellSysopOnStderr(text);
  RecordInSystemLog(text, LogPriority::Warning);
}

bool PeerMayConnect(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  if (peer.uid == geteuid() || peer.uid == 0) return true;
  TellRefused(peer.uid);
  return false;
}

void ConnectionWaiting(void*, short) {
  if (gSocket.windowConnections == 0) gSocket.windowStart = MonotonicSeconds();
  ++gSocket.windowConnections;
  const int fd = accept4(gSocket.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0 && PeerMayConnect(fd)) {
    for (Request& request : gSocket.requests) {
      if (request.fd >= 0) continue;
      request.fd = fd;
      request.deadline = MonotonicSeconds() + kRequestSeconds;
      request.sourceId = AddPollSource(fd, POLLIN, RequestReady, &request);
      break;
    }
  } else if (fd >= 0) {
    close(fd);
  }
  FollowListening();
}

void RemoveSocketFile() {
  if (!gSocketName[0]) return;
  if (gCrashFolderFd >= 0) unlinkat(gCrashFolderFd, gSocketName, 0);
  if (gCrashRegisterFd >= 0) unlinkat(gCrashRegisterFd, gSocketName, 0);
}

// Sockets of doors that were killed: nobody would remove them else. Only those whose process is
// gone are tried, so a door starting beside many others wakes none of them.
void RemoveStaleSockets(int folderFd) {
  const int listing = dup(folderFd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string node;
    pid_t pid = 0;
    if (!ReadSocketFileName(entry->d_name, node, pid)) continue;
    if (pid == getpid() && EntryIsSocket(folderFd, entry->d_name, geteuid())) {
      unlinkat(folderFd, entry->d_name, 0);
    } else {
      RemoveDeadDoorSocket(folderFd, entry->d_name, geteuid(), pid);
    }
  }
  closedir(dir);
}

// Bound and listening under a name of its own first, then renamed: a socket under a door's
// name that refuses a connection is always a dead door's. The folder is reached through its
// descriptor, however long its path.
bool Listen(int folderFd, const std::string& folder, std::string& why) {
  const std::string name = SocketFileName(gSocket.node, getpid());
  const std::string unready = name + ".new";
  sockaddr_un address;
  if (!SocketAddress("/proc/self/fd/" + std::to_string(folderFd) + "/" + unready, address)) {
    why = folder + "/" + name + ": name too long";
    return false;
  }
  unlinkat(folderFd, unready.c_str(), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // Mode 0600 from the start: the socket never exists with a wider one.
  const mode_t mask = umask(0177);
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (!bound || listen(fd, 4) != 0 ||
      renameat(folderFd, unready.c_str(), folderFd, name.c_str()) != 0) {
    why = folder + "/" + name + ": " + std::strerror(errno);
    if (bound) unlinkat(folderFd, unready.c_str(), 0);
    if (fd >= 0) close(fd);
    return false;
  }
  gSocket.listenFd = fd;
  gSocket.listenId = AddPollSource(fd, POLLIN, ConnectionWaiting, nullptr);
  AddBeforeSleepHook(WatchRequests, nullptr);
  return true;
}

void RemoveAtExit() { RemoveSocketFile(); }

}  // namespace

// Every door of a caller listens, whatever its console, so that --list tells of all of them; a
// door with a console of its own turns an attach away.
std::string OfferSysopSocketWhenHeadless() {
  if (!gSocket.offered || gSocket.listenFd >= 0) return "";
  const std::string folder = DoorSocketFolder();
  gSocket.folder = folder;
  std::string why;
  if (gSocket.folderFd < 0) gSocket.folderFd = MakePrivateFolder(folder, why);
  if (gSocket.folderFd < 0) return "no sysop socket: " + why;
  RemoveStaleSockets(gSocket.folderFd);
  const std::string name = SocketFileName(gSocket.node, getpid());
  const std::size_t size = std::min(name.size(), sizeof gSocketName - 1);
  std::memcpy(gSocketName, name.data(), size);
  gSocketName[size] = '\0';
  gCrashFolderFd = gSocket.folderFd;
  static bool registered = false;
  if (!registered) registered = std::atexit(RemoveAtExit) == 0;
  if (!Listen(gSocket.folderFd, folder, why)) {
    // The last door of the folder removed it just now: one more try in a new one.
    close(gSocket.folderFd);
    gSocket.folderFd = MakePrivateFolder(folder, why);
    gCrashFolderFd = gSocket.folderFd;
    if (gSocket.folderFd < 0 || !Listen(gSocket.folderFd, folder, why))
      return "no sysop socket: " + why;
  }
  // Found from any folder through the register; a door that cannot be entered there is still
  // found from its own folder.
  if (gSocket.registerFd < 0) gSocket.registerFd = OpenOwnRegister(why);
  if (gSocket.registerFd < 0) return "the door is found only from " + folder + ": " + why;
  if (!EnterInRegister(gSocket.registerFd, name, AbsoluteFolder(folder), why)) {
    return "the door is found only from " + folder + ": " + why;
  }
  gCrashRegisterFd = gSocket.registerFd;
  return "";
}

void CloseSysopSocket() {
  EndConsoleConnection(kDoorEnded);
  for (Request& request : gSocket.requests) EndRequest(request);
  if (gSocket.listenId) RemovePollSource(gSocket.listenId);
  if (gSocket.listenFd >= 0) close(gSocket.listenFd);
  RemoveSocketFile();
  gSocketName[0] = '\0';
  gCrashFolderFd = -1;
  gCrashRegisterFd = -1;
  if (gSocket.folderFd >= 0) close(gSocket.folderFd);
  if (gSocket.registerFd >= 0) close(gSocket.registerFd);
  // The folder is there while doors run: the last one leaves none behind.
  if (!gSocket.folder.empty()) rmdir(gSocket.folder.c_str());
  gSocket = ConsoleSocket{};
}

void RemoveSysopSocketSignalSafe() { RemoveSocketFile(); }

}  // namespace hw

std::string OfferSysopSocket(const std::string& node, DoorFactsReader facts) {
  hw::gSocket.offered = true;
  hw::gSocket.node = hw::SafeNode(node);
  hw::gSocket.facts = facts;
  hw::gSocket.openedAt = hw::MonotonicSeconds();
  return hw::OfferSysopSocketWhenHeadless();
}
