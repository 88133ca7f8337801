// The door's text files through plain POSIX calls, so every failure keeps its errno and comes
// back as a run-time error code for the error handler. Names are matched as DOS would: a sysop
// may have written TRIWAVES.CFG or triwaves.err, and the door must find it rather than make a
// second file beside it.
#include "common/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/log_append.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr int kCreateMode = 0644;

std::string gLastFailure;
bool gLastAppendLockBusy = false;  // the last append found the log locked past its wait

// Every failure below is also kept in words, the file named as the door was given it.
int Failed(const std::string& path, int code, const std::string& reason) {
  gLastFailure = path + ": " + reason;
  return code;
}

int FailedWithErrno(const std::string& path, int code, int err) {
  return Failed(path, code, err != 0 ? std::strerror(err) : "failed");
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A missing file and a missing directory on its way are both ENOENT; the classic codes tell the
// two apart (53 and 76).
int OpenFailureCode(const std::string& path, int err) {
  const std::size_t slash = path.rfind('/');
  if (err == ENOENT && slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash))) {
    return kErrPathNotFound;
  }
  return ErrorCodeFromErrno(err);
}

int OpenRetryingInterrupts(const std::string& path, int flags) {
  int fd;
  do fd = open(path.c_str(), flags | O_CLOEXEC, kCreateMode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes and reports the close's own failure too: on some file systems a full disk shows only
// there.
int CloseReporting(const std::string& path, int fd) {
  if (close(fd) != 0 && errno != EINTR)
    return FailedWithErrno(path, ErrorCodeFromErrno(errno), errno);
  return kErrNone;
}

// What becomes of a line longer than a reader keeps: the rest dropped, or handed on in parts.
enum class LongLines { Cut, InPieces };

// Splits a stream into lines at CR LF, LF or CR, keeping at most maxLineBytes of each (or passing
// a longer one on in pieces of maxLineBytes). A CR at the end of one chunk may be the first half
// of a CR LF whose LF comes with the next chunk.
class LineSplitter {
 public:
  LineSplitter(std::size_t maxLineBytes, LongLines longLines, const LineReceiver& take)
      : maxLineBytes_(maxLineBytes), longLines_(longLines), take_(take) {}

  // False once the receiver wants no more lines.
  bool Take(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = bytes[i];
      if (afterCr_ && c == kLf) {
        afterCr_ = false;
        continue;
      }
      afterCr_ = c == kCr;
      if (c == kCr || c == kLf) {
        if (!EndLine()) return false;
      } else {
        // A full piece goes on only once more of its line follows: a line of exactly
        // maxLineBytes is one piece, not a piece and an empty line.
        if (current_.size() >= maxLineBytes_ && longLines_ == LongLines::InPieces && !EndLine())
          return false;
        if (current_.size() < maxLineBytes_) current_ += c;
        open_ = true;
      }
    }
    return true;
  }

  // A last line without an ending still counts.
  void Finish() {
    if (open_) EndLine();
  }

 private:
  bool EndLine() {
    const bool more = take_(current_);
    current_.clear();
    open_ = false;
    return more;
  }

  std::size_t maxLineBytes_;
  LongLines longLines_;
  const LineReceiver& take_;
  std::string current_;
  bool open_ = false;
  bool afterCr_ = false;
};

// Only a regular file is the door's: a FIFO would hold the door at its open or its read, a
// device (a link to /dev/zero) never ends. The open never blocks, and the check is made on what
// was opened.
int NotRegular(const std::string& path, const struct stat& st) {
  return Failed(path, kErrPathFileAccess,
                S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
}

int OpenRegularFile(const std::string& path, int flags, int& fd) {
  gLastFailure.clear();
  struct stat before {};
  if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return NotRegular(path, before);
  fd = OpenRetryingInterrupts(path, flags | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    return FailedWithErrno(path, OpenFailureCode(path, err), err);
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    fd = -1;
    return NotRegular(path, opened);
  }
  return kErrNone;
}

int SplitTextFile(const std::string& path, std::size_t maxLineBytes, LongLines longLines,
                  const LineReceiver& take) {
  const std::string found = FindFileAnyCase(path);
  int fd = -1;
  if (const int code = OpenRegularFile(found, O_RDONLY, fd); code != kErrNone) return code;
  LineSplitter splitter(maxLineBytes, longLines, take);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return FailedWithErrno(found, ErrorCodeFromErrno(err), err);
    }
    if (n == 0) {
      splitter.Finish();
      break;
    }
    if (!splitter.Take(buffer, static_cast<std::size_t>(n))) break;
  }
  return CloseReporting(found, fd);
}

}  // namespace

int ForEachTextLine(const std::string& path, std::size_t maxLineBytes, const LineReceiver& take) {
  return SplitTextFile(path, maxLineBytes, LongLines::Cut, take);
}

int ForEachTextPiece(const std::string& path, std::size_t pieceBytes, const LineReceiver& take) {
  return SplitTextFile(path, pieceBytes == 0 ? 1 : pieceBytes, LongLines::InPieces, take);
}

int ReadTextLines(const std::string& path, std::vector<std::string>& lines, LineLimits limits) {
  lines.clear();
  const int code = ForEachTextLine(path, limits.maxLineBytes, [&](const std::string& line) {
    if (lines.size() < limits.maxLines) lines.push_back(line);
    return lines.size() < limits.maxLines;
  });
  if (code != kErrNone) lines.clear();
  return code;
}

// The log's own append (log_append.cpp) under the name found in any case; a failure is kept in
// words as every other file's. A missing log in a missing directory is 76, as for every file.
int AppendTextLine(const std::string& path, const std::string& line) {
  const std::string found = FindFileAnyCase(path);
  gLastFailure.clear();
  const std::string record = line + "\r\n";
  int err = 0;
  const int code = AppendRecordAt(AT_FDCWD, found.c_str(), record.data(), record.size(), err,
                                  LockWait::UpToASecond, gLastAppendLockBusy);
  if (code == kErrNone) return code;
  struct stat st {};
  if (err == 0 && stat(found.c_str(), &st) == 0) return NotRegular(found, st);
  if (err == ENOENT && lstat(found.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return Failed(found, code, "is a symbolic link to nothing: no log is made there");
  return FailedWithErrno(found, code == kErrFileNotFound ? OpenFailureCode(found, err) : code, err);
}

int TouchTextFile(const std::string& path) {
  const std::string found = FindFileAnyCase(path);
  int fd = -1;
  if (const int code = OpenRegularFile(found, O_WRONLY | O_APPEND | O_CREAT, fd); code != kErrNone)
    return code;
  return CloseReporting(found, fd);
}

std::string LastFileFailure() { return gLastFailure; }

bool LastAppendPassedABusyLock() { return gLastAppendLockBusy; }

int CheckReadable(const std::string& path) {
  int fd = -1;
  if (const int code = OpenRegularFile(FindFileAnyCase(path), O_RDONLY, fd); code != kErrNone)
    return code;
  close(fd);
  return kErrNone;
}

// Among several spellings of the same name the alphabetically first wins, so the choice does not
// depend on the order the directory happens to list them in.
std::string FindFileAnyCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return path;
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(dir);
  return best.empty() ? path : prefix + best;
}

namespace {

struct ErrnoCode {
  int err;
  int code;
};

// Transient faults of a device are device errors (retried); everything a retry cannot mend is
// fatal under the nearest classic code.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kErrFileNotFound},    {ENOTDIR, kErrPathNotFound},   {ENOSPC, kErrDiskFull},
    {EDQUOT, kErrDiskFull},        {EFBIG, kErrDiskFull},         {EACCES, kErrPermissionDenied},
    {EPERM, kErrPermissionDenied}, {EROFS, kErrPermissionDenied}, {EIO, kErrDeviceIo},
    {EAGAIN, kErrDeviceIo},        {EINTR, kErrDeviceIo},         {EBUSY, kErrDeviceIo},
    {ETIMEDOUT, kErrDeviceIo},     {ENXIO, kErrDeviceIo},         {ENODEV, kErrDeviceIo},
    {ENOBUFS, kErrCommOverflow},
};

}  // namespace

// An errno of 0 still stands for a failure (a caller only asks after one), so it must not read
// as success.
int ErrorCodeFromErrno(int err) {
  const auto* found = std::find_if(std::begin(kErrnoCodes), std::end(kErrnoCodes),
                                   [err](const ErrnoCode& e) { return e.err == err; });
  return found != std::end(kErrnoCodes) ? found->code : kErrPathFileAccess;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}
