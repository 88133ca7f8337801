// The sysop's tools on the other end of the doors' sockets: the list of running doors, and a
// tty handed to one of them as its console. While attached the tool reads nothing from
// the tty (the door does); it only passes on resizes and waits for the door to let go.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/hardware/console_socket.h"
#include "driver/hardware/console/console_socket_place.h"
#include "driver/hardware/console/console_socket_protocol.h"
#include "driver/hardware/console/cp437.h"

namespace hw {
namespace {

constexpr int kAnswerMilliseconds = 3000;  // a door answers at its next wake, within moments
constexpr int kUsageErrorStatus = 2;

struct RunningDoor {
  std::string node;
  long pid = 0;
  long minutesLeft = 0;
  long secondsIn = 0;
  bool attached = false;
  std::string caller;  // UTF-8
  std::string board;   // UTF-8; "" for a BBS's own caller
  std::string path;
};

void Say(const std::string& text) {
  const std::string line = "triwaves: " + text + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

// Reads up to a newline or the end, waiting at most the answer time.
std::string ReadLine(int fd) {
  std::string text;
  char byte;
  while (text.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kAnswerMilliseconds) <= 0) break;
    const ssize_t n = recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text += byte;
    if (byte == '\n') break;
  }
  return text;
}

bool SendRequest(int fd, const char* request, int terminalFd) {
  iovec io{const_cast<char*>(request), std::strlen(request)};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (terminalFd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &terminalFd, sizeof terminalFd);
  }
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, kAnswerMilliseconds) <= 0) return false;
  return sendmsg(fd, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(io.iov_len);
}

std::string Utf8Name(const std::string& cp437) {
  std::string text;
  for (char c : cp437) text += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return text;
}

bool ReadListLine(const std::string& line, RunningDoor& door) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const std::size_t tab = line.find(kFieldSeparator, start);
    if (tab == std::string::npos) return false;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  if (line.empty() || line.back() != '\n') return false;
  char* end = nullptr;
  door.node = SafeNode(fields[0]);
  door.pid = std::strtol(fields[1].c_str(), &end, 10);
  door.minutesLeft = std::strtol(fields[2].c_str(), &end, 10);
  door.secondsIn = std::strtol(fields[3].c_str(), &end, 10);
  door.attached = fields[4] == "1";
  // The name, then the board after a tab (neither can hold one).
  const std::string rest = line.substr(start, line.size() - 1 - start);
  const std::size_t tab = rest.find(kFieldSeparator);
  door.caller = Utf8Name(rest.substr(0, tab));
  door.board = tab == std::string::npos ? "" : Utf8Name(rest.substr(tab + 1));
  return door.pid > 0;
}

// Every door that answers, in every folder the tools look in. `problem`: a folder that is
// there but cannot be read (another user's).
std::vector<RunningDoor> FindRunningDoors(std::string& problem) {
  std::vector<RunningDoor> doors;
  for (const std::string& folder : SocketFoldersToSearch()) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      if (errno != ENOENT) problem = folder + ": " + std::strerror(errno);
      continue;
    }
    while (dirent* entry = readdir(dir)) {
      std::string node;
      pid_t pid = 0;
      if (!ReadSocketFileName(entry->d_name, node, pid)) continue;
      RunningDoor door;
      door.path = folder + "/" + entry->d_name;
      const int fd = ConnectToSocket(door.path);
      if (fd < 0) {
        const int error = errno;
        if (error == ECONNREFUSED && SocketIsStale(door.path)) unlink(door.path.c_str());
        if (error == EACCES) problem = door.path + ": " + std::strerror(error);
        continue;
      }
      const bool answered = SendRequest(fd, kListRequest, -1) && ReadListLine(ReadLine(fd), door);
      close(fd);
      if (answered) doors.push_back(door);
      else problem = door.path + ": no answer (another user's door?)";
    }
    closedir(dir);
  }
  return doors;
}

std::string Clock(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string Table(const std::vector<RunningDoor>& doors) {
  std::string text = "NODE  PROCESS   LEFT  IN DOOR  CONSOLE   CALLER\n";
  for (const RunningDoor& door : doors) {
    char line[128];
    std::snprintf(line, sizeof line, "%-5s %-8ld %4ldm  %7s  %-8s  ", door.node.c_str(), door.pid,
                  door.minutesLeft, Clock(door.secondsIn).c_str(), door.attached ? "attached" : "headless");
    text += line + door.caller + (door.board.empty() ? "" : " (" + door.board + ")") + "\n";
  }
  return text;
}

std::string Named(const RunningDoor& door) {
  return "node " + door.node + " (process " + std::to_string(door.pid) + ")";
}

// --- attached ------------------------------------------------------------------------------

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

enum class Ending { Detached, DoorEnded, Lost };

// The tool is told to go (its tty closed, a signal): the door takes the end of the
// request as a detach, and answers once it has given the tty back.
Ending LeaveAttached(int fd) {
  shutdown(fd, SHUT_WR);
  const std::string answer = ReadLine(fd);
  return answer == kDoorEnded ? Ending::DoorEnded : Ending::Detached;
}

// Waits while the door has the tty: resizes go to the door; a hang-up or a signal to
// leave ends the request (LeaveAttached).
Ending StayAttached(int fd) {
  std::string said;
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
    if (poll(p, gSignalPipe[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return Ending::Lost;
    }
    if (p[1].revents & POLLIN) {
      char signals[16];
      const ssize_t n = read(gSignalPipe[0], signals, sizeof signals);
      for (ssize_t i = 0; i < n; ++i) {
        if (signals[i] == SIGWINCH) {
          ssize_t ignored = send(fd, &kResized, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          (void)ignored;
        } else {
          return LeaveAttached(fd);
        }
      }
    }
    if (p[0].revents) {
      char bytes[64];
      const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return said == kDoorEnded ? Ending::DoorEnded : Ending::Lost;
      said.append(bytes, static_cast<std::size_t>(n));
      if (said == kDetached) return Ending::Detached;
      if (said.size() > 64) return Ending::Lost;
    }
  }
}

int Attach(const RunningDoor& door) {
  const char* terminal = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
  if (!terminal) {
    Say("--attach needs a terminal on its standard input");
    return 1;
  }
  // A description of the tty's own that never blocks: a door writing to a stalled
  // tty must not wait.
  const int terminalFd = open(terminal, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios saved{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &saved) == 0;
  const int fd = ConnectToSocket(door.path);
  if (terminalFd < 0 || fd < 0) {
    Say(Named(door) + ": " + std::strerror(errno));
    if (terminalFd >= 0) close(terminalFd);
    if (fd >= 0) close(fd);
    return 1;
  }
  CatchSignals();
  const bool sent = SendRequest(fd, kAttachRequest, terminalFd);
  close(terminalFd);
  const std::string answer = sent ? ReadLine(fd) : "";
  if (answer != kAttached) {
    close(fd);
    if (answer == kConsoleBusy) Say(Named(door) + " already has a console; only one can be attached");
    else if (answer == kNotATty) Say(Named(door) + " refused the terminal");
    else Say(Named(door) + " did not answer");
    return 1;
  }
  const Ending ending = StayAttached(fd);
  close(fd);
  if (haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);  // the door did so too, unless killed
  switch (ending) {
    case Ending::Detached:
      Say("detached from " + Named(door) + ", which goes on without a console");
      return 0;
    case Ending::DoorEnded:
      return 0;
    case Ending::Lost:
      break;
  }
  Say("lost " + Named(door) + " (the door stopped)");
  return 1;
}

}  // namespace

int ListRunningDoors() {
  std::string problem;
  const std::vector<RunningDoor> doors = FindRunningDoors(problem);
  if (!problem.empty()) Say(problem);
  if (doors.empty()) {
    if (!problem.empty()) return 1;  // not "none": some could not be looked at
    std::fputs("No door is running.\n", stdout);
    return 0;
  }
  std::fputs(Table(doors).c_str(), stdout);
  return 0;
}

int AttachTtyToDoor(const std::string& which) {
  std::string problem;
  const std::vector<RunningDoor> all = FindRunningDoors(problem);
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
  if (!problem.empty()) Say(problem);
  if (chosen.empty()) {
    Say(all.empty() ? "no door is running" : "no running door is node or process " + which);
    if (!all.empty()) std::fputs(Table(all).c_str(), stderr);
    return 1;
  }
  Say("more than one door is running: name one by its node or process (--attach NODE|PID)");
  std::fputs(Table(chosen).c_str(), stderr);
  return kUsageErrorStatus;
}

}  // namespace hw
