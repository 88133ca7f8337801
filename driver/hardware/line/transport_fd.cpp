#include "driver/hardware/line/transport_fd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "driver/hardware/line/line_hardware.h"

namespace hw {
namespace {

// What a crash must put back, as plain data written before the modes change. One line at a
// time uses the door's own descriptors (stdio or fd:N), so one record is enough.
struct CrashRecord {
  termios terminal;
  volatile sig_atomic_t terminalFd = -1;
  volatile sig_atomic_t flagsFd[2] = {-1, -1};
  int flags[2] = {0, 0};
};
CrashRecord gCrash;

void RestoreAtExit() { RestoreLinesSignalSafe(); }

void RegisterExitRestore() {
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreAtExit) == 0;
}

void RecordFlags(int fd, int flags) {
  for (int i = 0; i < 2; ++i)
    if (gCrash.flagsFd[i] < 0) {
      gCrash.flags[i] = flags;
      gCrash.flagsFd[i] = fd;
      return;
    }
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// What a descriptor is, for a sysop told why it is no caller's line.
const char* KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "of an unknown kind";
}

bool Retry(int error) { return error == EINTR; }
bool Later(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

FdTransport::FdTransport(int readFd, int writeFd, bool owned)
    : readFd_(readFd), writeFd_(writeFd), owned_(owned) {
  socket_ = IsSocket(readFd_) && readFd_ == writeFd_;
  if (!socket_) {
    // A write to a pipe whose reader left must report EPIPE, not end the process.
    signal(SIGPIPE, SIG_IGN);
    MakeNonBlocking(readFd_, savedReadFlags_);
    if (writeFd_ != readFd_) MakeNonBlocking(writeFd_, savedWriteFlags_);
  }
}

void FdTransport::MakeNonBlocking(int fd, int& savedFlags) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  savedFlags = flags;
  if (flags & O_NONBLOCK) return;
  RegisterExitRestore();
  RecordFlags(fd, flags);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

IoResult FdTransport::Read(std::uint8_t* buffer, std::size_t size) {
  if (released_) return {IoStatus::Closed, 0};
  for (;;) {
    ssize_t n = socket_ ? recv(readFd_, buffer, size, MSG_DONTWAIT) : read(readFd_, buffer, size);
    if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
    if (n == 0) return {IoStatus::Closed, 0};  // end of file: the caller hung up
    if (Retry(errno)) continue;
    if (Later(errno)) return {IoStatus::WouldBlock, 0};
    return {IoStatus::Closed, 0};  // EIO, ECONNRESET and the like
  }
}

IoResult FdTransport::Write(const std::uint8_t* bytes, std::size_t size) {
  if (released_) return {IoStatus::Closed, 0};
  for (;;) {
    ssize_t n = socket_ ? send(writeFd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                        : write(writeFd_, bytes, size);
    if (n >= 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
    if (Retry(errno)) continue;
    if (Later(errno)) return {IoStatus::WouldBlock, 0};
    return {IoStatus::Closed, 0};  // EPIPE, ECONNRESET, EIO
  }
}

void FdTransport::MakeTtyRaw() {
  if (!isatty(readFd_) || tcgetattr(readFd_, &savedTty_) != 0) return;
  ttySaved_ = true;
  RegisterExitRestore();
  gCrash.terminal = savedTty_;
  gCrash.terminalFd = readFd_;
  termios raw = savedTty_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the door sends its own LF CR
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(readFd_, TCSAFLUSH, &raw);
}

void FdTransport::Release() {
  if (released_) return;
  released_ = true;
  if (ttySaved_) tcsetattr(readFd_, TCSADRAIN, &savedTty_);
  if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_);
  if (savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_);
  gCrash.terminalFd = -1;  // put back already: a later crash leaves them alone
  gCrash.flagsFd[0] = -1;
  gCrash.flagsFd[1] = -1;
  if (owned_) {
    close(readFd_);
    if (writeFd_ != readFd_) close(writeFd_);
  }
}

void RestoreLinesSignalSafe() {
  if (gCrash.terminalFd >= 0) tcsetattr(gCrash.terminalFd, TCSANOW, &gCrash.terminal);
  for (int i = 0; i < 2; ++i)
    if (gCrash.flagsFd[i] >= 0) fcntl(gCrash.flagsFd[i], F_SETFL, gCrash.flags[i]);
}

std::unique_ptr<Transport> OpenStdioTransport() {
  auto transport = std::make_unique<FdTransport>(STDIN_FILENO, STDOUT_FILENO, false);
  transport->MakeTtyRaw();
  return transport;
}

std::unique_ptr<Transport> OpenInheritedTransport(int fd, std::string& error) {
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    error = "no open descriptor " + std::to_string(fd);
    return nullptr;
  }
  // A handed-over line is a socket or a terminal (a pty). Anything else is no caller: a file
  // ends at once (a false hang-up), a device such as /dev/zero never stops sending.
  struct stat st {};
  if (fstat(fd, &st) == 0 && !S_ISSOCK(st.st_mode) && !isatty(fd)) {
    error = "fd:" + std::to_string(fd) + " is " + KindOf(st) + ", neither a socket nor a terminal";
    return nullptr;
  }
  auto transport = std::make_unique<FdTransport>(fd, fd, false);
  transport->MakeTtyRaw();  // a pty handed over as the line
  return transport;
}

}  // namespace hw
