// A shared log's append. Nodes of one board end at the same moment (a storm of hang-ups) and
// some run under limits of their own (a file-size limit, a quota); none may lose, tear or join
// another's record. O_APPEND alone is not enough: a node that looks at the last byte sees a
// record another node is still writing, and a node that takes back its own failed write would
// cut off what others appended after its look. Both happen under the file's lock. Any process
// that can open the log can hold that lock, so a node waits for it a second at most and then
// appends without it; a crash does not wait at all.
#include "common/log_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/text_file.h"

namespace {

// The BBS's group may read the records (the folder's group, or its setgid group); other users
// may not, since a process that can open the log can also hold its lock.
constexpr int kCreateMode = 0640;
// The longest wait for another process's lock. The timer repeats after its first expiry, should
// that one land just before the wait begins.
constexpr time_t kLockWaitSeconds = 1;
constexpr long kLockRetimeNanoseconds = 50'000'000;
// Non-blocking, so a FIFO put where the log should be cannot hold the door at its open; no
// controlling terminal from a device, were one named.
constexpr int kOpenFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Set while this process holds the lock: a crash in the middle of an append must not wait for
// a lock that only the crashed line could give back.
volatile std::sig_atomic_t gLockHeldHere = 0;

int OpenAt(int directory, const char* name, int flags) {
  int fd;
  do fd = openat(directory, name, flags, kCreateMode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// An existing file, or a link to one, is opened as it is. A missing one is created only where
// nothing stands: O_EXCL refuses any symbolic link, so a link that points nowhere stays a
// missing log (ENOENT) rather than a file made wherever it points. EEXIST is also another node
// creating the log at the same moment: then its file is opened.
int OpenLog(int directory, const char* name) {
  int fd = OpenAt(directory, name, kOpenFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = OpenAt(directory, name, kOpenFlags | O_CREAT | O_EXCL);
  if (fd >= 0 || errno != EEXIST) return fd;
  return OpenAt(directory, name, kOpenFlags);
}

volatile std::sig_atomic_t gLockWaitOver = 0;

void OnLockWaitOver(int) { gLockWaitOver = 1; }

// The wait's own signal, without SA_RESTART, so that its timer interrupts flock(2); the door's
// other signals restart it. Left installed: the door uses this signal for nothing else.
int LockWaitSignal() {
  static const int signal = [] {
    struct sigaction action {};
    action.sa_handler = OnLockWaitOver;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGRTMIN, &action, nullptr);
    return SIGRTMIN;
  }();
  return signal;
}

// The lock, waited for at most kLockWaitSeconds on a timer (no polling). `busy` is set when
// another process held it all that time.
bool LockWithin(int fd, LockWait wait, bool& busy) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) break;
  }
  if (errno != EWOULDBLOCK) return false;  // a file system without locks
  busy = true;
  if (wait == LockWait::NotAtAll) return false;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;  // the door has one thread: this one
  event.sigev_signo = LockWaitSignal();
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return false;
  gLockWaitOver = 0;
  itimerspec when{};
  when.it_value.tv_sec = kLockWaitSeconds;
  when.it_interval.tv_nsec = kLockRetimeNanoseconds;
  bool locked = false;
  if (timer_settime(timer, 0, &when, nullptr) == 0) {
    while (gLockWaitOver == 0) {
      if (flock(fd, LOCK_EX) == 0) {
        locked = true;
        break;
      }
      if (errno != EINTR) break;
    }
  }
  timer_delete(timer);
  busy = !locked;
  return locked;
}

// The line end that starts the record on a line of its own, when the file's last line has none
// (a sysop's edit); at most two pieces, written as one.
int WriteRecord(int fd, bool startLine, const char* record, std::size_t size, int& err) {
  static const char kLineEnd[] = "\r\n";
  iovec pieces[2] = {{const_cast<char*>(kLineEnd), startLine ? 2u : 0u},
                     {const_cast<char*>(record), size}};
  int first = 0;
  while (first < 2) {
    const ssize_t n = writev(fd, pieces + first, 2 - first);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return ErrorCodeFromErrno(err);
    }
    if (n == 0) {
      err = ENOSPC;
      return kErrDiskFull;
    }
    std::size_t done = static_cast<std::size_t>(n);
    while (first < 2 && done >= pieces[first].iov_len) {
      done -= pieces[first].iov_len;
      ++first;
    }
    if (first < 2) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + done;
      pieces[first].iov_len -= done;
    }
  }
  return kErrNone;
}

bool LastLineOpen(int fd, off_t size) {
  if (size <= 0) return false;
  char last = '\n';
  return pread(fd, &last, 1, size - 1) == 1 && last != '\n' && last != '\r';
}

}  // namespace

int AppendRecordAt(int directory, const char* name, const char* record, std::size_t size, int& err,
                   LockWait wait, bool& lockBusy) {
  err = 0;
  lockBusy = false;
  struct stat found {};
  if (fstatat(directory, name, &found, 0) == 0 && !S_ISREG(found.st_mode))
    return kErrPathFileAccess;
  const int fd = OpenLog(directory, name);
  if (fd < 0) {
    err = errno;
    return ErrorCodeFromErrno(err);
  }
  struct stat before {};
  if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    close(fd);
    return kErrPathFileAccess;
  }
  // Without the lock (a file system that has none, another process holding it) the record still
  // goes out in one write, but nothing is taken back: cutting the file could remove another
  // node's record.
  const bool locked = gLockHeldHere != 0 || LockWithin(fd, wait, lockBusy);
  const bool ownLock = locked && gLockHeldHere == 0;
  if (ownLock) gLockHeldHere = 1;
  if (locked && fstat(fd, &before) != 0) before.st_size = -1;  // what the others left, now final
  int code = WriteRecord(fd, LastLineOpen(fd, before.st_size), record, size, err);
  // A record cut short (a full disk, a file-size limit) is taken back: whole or not there.
  if (code != kErrNone && locked && before.st_size >= 0) {
    const int ignored = ftruncate(fd, before.st_size);
    (void)ignored;
  }
  if (close(fd) != 0 && errno != EINTR && code == kErrNone) {
    err = errno;
    code = ErrorCodeFromErrno(err);
  }
  if (ownLock) gLockHeldHere = 0;
  return code;
}
