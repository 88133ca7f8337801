// A shared log's append. Nodes of one board end at the same moment (a storm of hang-ups) and
// some run under limits of their own (a file-size limit, a quota); none may lose, tear or join
// another's record. O_APPEND alone is not enough: a node that looks at the last byte sees a
// record another node is still writing, and a node that takes back its own failed write would
// cut off what others appended after its look. Both happen under the file's lock.
#include "common/log_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/text_file.h"

namespace {

constexpr int kCreateMode = 0644;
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

bool LockExclusive(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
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

int AppendRecordAt(int directory, const char* name, const char* record, std::size_t size, int& err) {
  err = 0;
  struct stat found {};
  if (fstatat(directory, name, &found, 0) == 0 && !S_ISREG(found.st_mode)) return kErrPathFileAccess;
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
  // Without the lock (a file system that has none) the record still goes out in one write, but
  // nothing is taken back: cutting the file could remove another node's record.
  const bool locked = gLockHeldHere != 0 || LockExclusive(fd);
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
