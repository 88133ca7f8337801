// Console output without blocking: what the tty cannot take at once waits in a backlog
// that the machine loop sends when the tty is writable again. The renderer draws no new
// frame while a backlog waits, so it never holds more than about one frame.
#include "driver/hardware/console/console_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

struct ConsoleOutput {
  int fd = -1;
  bool ownFd = false;
  bool works = false;
  std::string backlog;
  int sourceId = 0;  // registered only while a backlog waits
};
ConsoleOutput gOutput;

void Dead() {
  gOutput.works = false;
  gOutput.backlog.clear();
  if (gOutput.sourceId) RemovePollSource(gOutput.sourceId);
  gOutput.sourceId = 0;
}

// Writes as much of the backlog as the tty takes now.
void SendBacklog() {
  while (!gOutput.backlog.empty()) {
    ssize_t n = write(gOutput.fd, gOutput.backlog.data(), gOutput.backlog.size());
    if (n > 0) {
      gOutput.backlog.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      Dead();  // gone (EIO, EPIPE): the screen stays in memory only
      return;
    }
  }
}

void Writable(void*, short revents);

void UpdateSource() {
  if (!gOutput.backlog.empty() && gOutput.sourceId == 0) {
    gOutput.sourceId = AddPollSource(gOutput.fd, POLLOUT, Writable, nullptr);
  } else if (gOutput.backlog.empty() && gOutput.sourceId != 0) {
    RemovePollSource(gOutput.sourceId);
    gOutput.sourceId = 0;
  }
}

void Writable(void*, short revents) {
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
    Dead();
    return;
  }
  SendBacklog();
  UpdateSource();
}

}  // namespace

int OpenConsoleOutput(int fd) {
  CloseConsoleOutput(0);
  gOutput.fd = fd;
  gOutput.works = true;
  // A description of our own: O_NONBLOCK on a shared one (stdout) would reach the shell too.
  if (isatty(fd)) {
    if (const char* name = ttyname(fd)) {
      int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (own >= 0) {
        gOutput.fd = own;
        gOutput.ownFd = true;
      }
    }
  }
  // Simplification: a pipe or file as the console (no tty) is written blocking.
  return gOutput.fd;
}

void DrainConsoleOutput(double seconds) {
  const double deadline = RealSeconds() + seconds;
  while (gOutput.works && !gOutput.backlog.empty()) {
    const double left = deadline - RealSeconds();
    if (left <= 0) break;
    pollfd p{gOutput.fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) break;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) Dead();
    SendBacklog();
  }
  UpdateSource();
}

void CloseConsoleOutput(double seconds) {
  if (gOutput.fd < 0) return;
  DrainConsoleOutput(seconds);
  if (gOutput.sourceId) RemovePollSource(gOutput.sourceId);
  if (gOutput.ownFd) close(gOutput.fd);
  gOutput = ConsoleOutput{};
}

bool WriteToConsoleTty(const std::string& bytes) {
  if (!gOutput.works) return false;
  gOutput.backlog += bytes;
  SendBacklog();
  UpdateSource();
  return gOutput.works;
}

bool ConsoleOutputBacklogged() { return !gOutput.backlog.empty(); }

}  // namespace hw
