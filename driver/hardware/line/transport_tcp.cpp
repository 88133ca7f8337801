// tcp:HOST:PORT connects to a socket the BBS listens on; listen:HOST:PORT waits for one caller
// (to try the door without a BBS), passes over connections that close without a word, and stops
// listening once it has its caller.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/hardware/console.h"
#include "driver/hardware/pc_clock.h"
#include "driver/hardware/caller_line.h"
#include "driver/machine.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/mainboard/signals.h"
#include "driver/hardware/line/transport_fd.h"

namespace hw {
namespace {

// "host:port", "[v6 address]:port" or ":port" (every address when listening).
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return true;
}

// Keys must reach the door at once, and echoes the caller at once.
void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void CallerKnocks(void*, short) {}  // waking the machine is all it takes

// A connection in progress, waited for in the machine loop so that a termination request or a
// BBS that never answers ends the wait.
bool Connected(int fd) {
  constexpr double kConnectSeconds = 30;
  int source = AddPollSource(fd, POLLOUT, CallerKnocks, nullptr);
  bool done = false;
  for (double waited = 0; waited < kConnectSeconds && !TerminationRequested(); waited += 0.25) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1) {
      done = true;
      break;
    }
    MachineSleep(0.25);
  }
  RemovePollSource(source);
  int error = 0;
  socklen_t length = sizeof error;
  if (!done) error = ETIMEDOUT;
  else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  errno = error;  // what the connection ended with (a refusal), for the sysop's message
  return error == 0;
}

int ConnectTo(addrinfo* list) {
  for (addrinfo* a = list; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && Connected(fd))) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return -1;
}

LineNotice gLineNotice = nullptr;

bool Ending() { return TerminationRequested() || HangupSignalled(); }

// The console is raw, so Ctrl-C reaches the door as a key, not as SIGINT: it, Esc and F10 are
// the sysop giving up on the wait. Other keys before a caller is there mean nothing.
bool SysopEndsTheWait() {
  for (std::string key = LocalKeyPoll(); !key.empty(); key = LocalKeyPoll())
    if (key == "\x03" || key == "\x1b" || key == std::string("\0\x44", 2)) return true;
  return false;
}

// "192.0.2.7:50123" or "[2001:db8::7]:50123": who knocked, for the sysop.
std::string PeerName(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "?";
  char port[NI_MAXSERV] = "?";
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
  const std::string name = host;
  return (name.find(':') != std::string::npos ? "[" + name + "]" : name) + ":" + port;
}

void PassOver(const std::string& peer) {
  if (gLineNotice) gLineNotice(peer + " closed without a word: no caller, still waiting");
}

// A port scan or a reset opens a connection and closes it at once, without a byte. Such a
// connection is no caller: the door must not greet it, end for it, or write a lost carrier for the
// drop file's caller. A connection is taken once it sends a byte (a telnet client's first
// negotiation), or once it has stayed open, silent, for this long (a raw client waits for the
// door to speak first).
constexpr double kSilentCallerSeconds = 1.0;

enum class Knock { Caller, Gone, WaitEnded, SysopLeft };

Knock ProveConnection(int fd) {
  const int source = AddPollSource(fd, POLLIN | POLLRDHUP, CallerKnocks, nullptr);
  const double until = MonotonicSeconds() + kSilentCallerSeconds;
  Knock knock = Knock::Caller;
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);  // the byte stays for the line
    if (n > 0) break;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      knock = Knock::Gone;
      break;
    }
    if (Ending()) {
      knock = Knock::WaitEnded;
      break;
    }
    if (SysopEndsTheWait()) {
      knock = Knock::SysopLeft;
      break;
    }
    const double left = until - MonotonicSeconds();
    if (left <= 0) break;
    MachineSleep(left);
  }
  RemovePollSource(source);
  return knock;
}

// Waits in the machine loop, so SIGTERM or SIGINT (the sysop giving up) still ends the wait, as
// do the sysop's keys; the door then ends as if never started.
int AcceptOne(int server) {
  fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
  int source = -1;
  int fd = -1;
  for (;;) {
    fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    Knock knock = Knock::Caller;
    if (fd >= 0) {
      knock = ProveConnection(fd);
      if (knock == Knock::Caller) break;
      if (knock == Knock::Gone) PassOver(PeerName(fd));
      close(fd);
      fd = -1;
      if (knock == Knock::WaitEnded) break;
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
      if (Ending()) break;
    }
    if (knock == Knock::SysopLeft || SysopEndsTheWait()) {
      if (source >= 0) RemovePollSource(source);
      close(server);
      StopMachine(0);
    }
    if (knock == Knock::Gone) continue;  // the next one may be waiting already
    if (source < 0) source = AddPollSource(server, POLLIN, CallerKnocks, nullptr);
    MachineSleep(1.0);
  }
  if (source >= 0) RemovePollSource(source);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The connection listen: took, with the listening socket kept open until the door greets its
// caller: a connection that closes before then without a byte (a scanner that waits for a
// banner, then goes) is passed over for the next one.
class ListenTransport : public FdTransport {
 public:
  ListenTransport(int fd, int server)
      : FdTransport(fd, fd, true), server_(server), peer_(PeerName(fd)) {}
  ~ListenTransport() override { CloseServer(); }

  IoResult Read(std::uint8_t* buffer, std::size_t size) override {
    const IoResult result = FdTransport::Read(buffer, size);
    if (result.status == IoStatus::Done && result.bytes > 0) heard_ = true;
    return result;
  }

  void Release() override {
    CloseServer();
    FdTransport::Release();
  }

  int ListenerIfNoCaller() override {
    if (server_ < 0 || heard_ || !Gone()) {
      CloseServer();
      return -1;
    }
    PassOver(peer_);
    const int server = server_;
    server_ = -1;
    return server;
  }

 private:
  // Closed by the caller's side (an end of file or a reset), with nothing waiting to be read.
  bool Gone() const {
    std::uint8_t byte = 0;
    const ssize_t n = recv(ReadFd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }

  void CloseServer() {
    if (server_ >= 0) close(server_);
    server_ = -1;
  }

  int server_;
  std::string peer_;  // named at the accept: a reset connection has no peer to ask any more
  bool heard_ = false;
};

int Listen(addrinfo* list) {
  for (addrinfo* a = list; a; a = a->ai_next) {
    int server = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (server < 0) continue;
    int on = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(server, a->ai_addr, a->ai_addrlen) == 0 && listen(server, 1) == 0) return server;
    close(server);
  }
  return -1;
}

// A port of digits outside 1-65535 would be taken modulo 65536 by the resolver: the door would
// say it waits on one port and listen on another. A service name ("telnet") is the resolver's.
std::string PortProblem(const std::string& port) {
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return "";
  if (port.size() <= 5 && std::stol(port) >= 1 && std::stol(port) <= 65535) return "";
  return "port " + port + " is outside 1-65535";
}

}  // namespace

std::string TcpSettingProblem(const std::string& hostPort) {
  std::string host, port;
  if (!SplitHostPort(hostPort, host, port)) return "not HOST:PORT";
  return PortProblem(port);
}

void SetLineNotice(LineNotice notice) { gLineNotice = notice; }

std::unique_ptr<Transport> ListenAgain(int server) {
  const int fd = AcceptOne(server);
  if (fd < 0) {
    close(server);
    return nullptr;
  }
  NoDelay(fd);
  return std::make_unique<ListenTransport>(fd, server);
}

std::unique_ptr<Transport> OpenTcpTransport(const std::string& hostPort, bool listening,
                                            std::string& error) {
  std::string host, port;
  if (!SplitHostPort(hostPort, host, port)) {
    error = "not HOST:PORT: " + hostPort;
    return nullptr;
  }
  if (const std::string problem = PortProblem(port); !problem.empty()) {
    error = hostPort + ": " + problem;
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = listening ? AI_PASSIVE : 0;
  addrinfo* list = nullptr;
  int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list);
  if (status != 0) {
    error = hostPort + ": " + gai_strerror(status);
    return nullptr;
  }
  if (listening) {
    const int server = Listen(list);
    freeaddrinfo(list);
    const int fd = server < 0 ? -1 : AcceptOne(server);
    if (fd < 0) {
      error = hostPort + ": " + std::strerror(errno);
      if (server >= 0) close(server);
      return nullptr;
    }
    NoDelay(fd);
    return std::make_unique<ListenTransport>(fd, server);
  }
  int fd = ConnectTo(list);
  freeaddrinfo(list);
  if (fd < 0) {
    error = hostPort + ": " + std::strerror(errno);
    return nullptr;
  }
  NoDelay(fd);
  return std::make_unique<FdTransport>(fd, fd, true);
}

}  // namespace hw
