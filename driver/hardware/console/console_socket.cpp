// The door's end of its socket. Only the door's own user (or root) is served, by the peer's
// credentials; the folder's mode keeps everyone else from reaching the socket at all. A few
// requests are served at once, each read without ever blocking the door; an attach plugs the
// tty that came with it in as the console.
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

#include "driver/hardware/console.h"
#include "driver/hardware/console_socket.h"
#include "driver/hardware/console/console_socket_place.h"
#include "driver/hardware/console/console_socket_protocol.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

struct Request {
  int fd = -1;
  int sourceId = 0;
  int terminalFd = -1;  // passed along with an attach
  std::string text;
};

struct ConsoleSocket {
  int listenFd = -1, listenId = 0;
  int folderFd = -1;  // the socket is removed through it: no path to resolve at a crash
  bool offered = false;  // a caller's session: the socket opens whenever the door is headless
  std::string node;
  DoorFactsReader facts = nullptr;
  double openedAt = 0;
  std::array<Request, 4> requests;
  int consoleFd = -1, consoleId = 0;  // the tool whose tty is the console
};
ConsoleSocket gSocket;

// Read by the crash handler: set before the socket exists.
char gSocketName[64];
volatile sig_atomic_t gCrashFolderFd = -1;

void SendAll(int fd, const std::string& text) {
  // The tool reads at once and the socket's buffer holds far more than a line: never waited on.
  ssize_t ignored = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
}

void EndRequest(Request& request) {
  if (request.sourceId) RemovePollSource(request.sourceId);
  if (request.fd >= 0) close(request.fd);
  if (request.terminalFd >= 0) close(request.terminalFd);
  request = Request{};
}

// A name on the list shows no control bytes: the tool prints it on a tty.
std::string PrintableName(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return name;
}

std::string ListLine() {
  const DoorFacts facts = gSocket.facts ? gSocket.facts() : DoorFacts{};
  const char tab = kFieldSeparator;
  return gSocket.node + tab + std::to_string(getpid()) + tab + std::to_string(facts.minutesLeft) + tab +
         std::to_string(static_cast<long>(MonotonicSeconds() - gSocket.openedAt)) + tab +
         (ConsoleTtyAttached() ? "1" : "0") + tab + PrintableName(facts.callerName) + tab +
         PrintableName(facts.board) + "\n";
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

void Attach(Request& request) {
  if (ConsoleTtyAttached()) {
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

bool PeerMayConnect(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

void ConnectionWaiting(void*, short) {
  const int fd = accept4(gSocket.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (!PeerMayConnect(fd)) {
    close(fd);
    return;
  }
  for (Request& request : gSocket.requests) {
    if (request.fd >= 0) continue;
    request.fd = fd;
    request.sourceId = AddPollSource(fd, POLLIN, RequestReady, &request);
    return;
  }
  close(fd);  // more tools at once than anyone runs: this one tries again
}

void RemoveSocketFile() {
  if (gCrashFolderFd >= 0 && gSocketName[0]) unlinkat(gCrashFolderFd, gSocketName, 0);
}

// Sockets of doors that were killed: nobody would remove them else. Only those whose process is
// gone are tried, so a door starting beside many others wakes none of them.
void RemoveStaleSockets(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string node;
    pid_t pid = 0;
    if (!ReadSocketFileName(entry->d_name, node, pid)) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (pid == getpid() || (ProcessGone(pid) && SocketIsStale(path))) unlink(path.c_str());
  }
  closedir(dir);
}

// Bound and listening under a name of its own first, then renamed: a socket under a door's
// name that refuses a connection is always a dead door's.
bool Listen(const std::string& folder, std::string& why) {
  const std::string path = folder + "/" + SocketFileName(gSocket.node, getpid());
  const std::string unready = path + ".new";
  sockaddr_un address;
  if (!SocketAddress(unready, address)) {
    why = path + ": name too long";
    return false;
  }
  unlink(unready.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // Mode 0600 from the start: the socket never exists with a wider one.
  const mode_t mask = umask(0177);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (!bound || listen(fd, 4) != 0 || rename(unready.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    if (bound) unlink(unready.c_str());
    if (fd >= 0) close(fd);
    return false;
  }
  gSocket.listenFd = fd;
  gSocket.listenId = AddPollSource(fd, POLLIN, ConnectionWaiting, nullptr);
  return true;
}

void RemoveAtExit() { RemoveSocketFile(); }

}  // namespace

std::string OpenConsoleSocket(const std::string& node, DoorFactsReader facts) {
  gSocket.offered = true;
  gSocket.node = SafeNode(node);
  gSocket.facts = facts;
  gSocket.openedAt = MonotonicSeconds();
  return OfferConsoleSocketWhenHeadless();
}

std::string OfferConsoleSocketWhenHeadless() {
  if (!gSocket.offered || gSocket.listenFd >= 0 || ConsoleTtyAttached() || KeyboardPresent()) return "";
  const std::string folder = DoorSocketFolder();
  std::string why;
  if (!MakePrivateFolder(folder, why)) return "no sysop socket: " + why;
  RemoveStaleSockets(folder);
  const std::string name = SocketFileName(gSocket.node, getpid());
  const std::size_t size = std::min(name.size(), sizeof gSocketName - 1);
  std::memcpy(gSocketName, name.data(), size);
  gSocketName[size] = '\0';
  if (gSocket.folderFd < 0) gSocket.folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  gCrashFolderFd = gSocket.folderFd;
  static bool registered = false;
  if (!registered) registered = std::atexit(RemoveAtExit) == 0;
  if (!Listen(folder, why)) return "no sysop socket: " + why;
  return "";
}

void CloseConsoleSocket() {
  EndConsoleConnection(kDoorEnded);
  for (Request& request : gSocket.requests) EndRequest(request);
  if (gSocket.listenId) RemovePollSource(gSocket.listenId);
  if (gSocket.listenFd >= 0) close(gSocket.listenFd);
  RemoveSocketFile();
  gSocketName[0] = '\0';
  gCrashFolderFd = -1;
  if (gSocket.folderFd >= 0) close(gSocket.folderFd);
  gSocket = ConsoleSocket{};
}

void RemoveConsoleSocketSignalSafe() { RemoveSocketFile(); }

}  // namespace hw
