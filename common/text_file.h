// The door's text files (configuration, drop files, instructions, error log): read as lines,
// appended to, created empty. Failures come back as the classic run-time error codes so that the
// error handler can report them; 0 means success.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

enum RunTimeError : int {
  kErrNone = 0,
  kErrOutOfMemory = 7,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrCommOverflow = 69,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

// Lines end in CR LF, LF alone or CR alone; a last line without an ending still counts. Only a
// regular file is read (anything else is 75, never waited on), a line at a time: no more of it is
// kept than a reader asks for.
struct LineLimits {
  std::size_t maxLines = std::numeric_limits<std::size_t>::max();  // reading stops there
  std::size_t maxLineBytes =
      std::numeric_limits<std::size_t>::max();  // the rest of a line is dropped
};
int ReadTextLines(const std::string& path, std::vector<std::string>& lines, LineLimits limits = {});
// Each line in turn (at most maxLineBytes of it) until the receiver answers false.
using LineReceiver = std::function<bool(const std::string& line)>;
int ForEachTextLine(const std::string& path, std::size_t maxLineBytes, const LineReceiver& take);
// The same, but a line longer than pieceBytes comes in pieces of pieceBytes (the last one the
// rest of it): nothing of the file is left out, and no more than a piece is ever kept.
int ForEachTextPiece(const std::string& path, std::size_t pieceBytes, const LineReceiver& take);
// Appends the line and CR LF as one record of a log the board's nodes share (see log_append.h):
// whole or not at all, on a line of its own, never created through a dangling symbolic link.
int AppendTextLine(const std::string& path, const std::string& line);
// Creates the file empty when missing; leaves an existing file unchanged.
int TouchTextFile(const std::string& path);
// The last failure of the routines above in words: the file as it was named and the system's
// reason ("node1/DOOR.SYS: No such file or directory"); empty after a success.
std::string LastFileFailure();
// The last AppendTextLine found the log locked by another process past its wait, and appended
// without the lock.
bool LastAppendPassedABusyLock();
// Whether the file can be opened for reading (0), without reading it.
int CheckReadable(const std::string& path);
// As on DOS: the path itself when it exists, else the same directory entry in any letter case,
// else the path unchanged.
std::string FindFileAnyCase(const std::string& path);
// The directory the door's own files are looked for in (the working directory).
std::string CurrentDirectory();
// errno to the run-time error code above.
int ErrorCodeFromErrno(int err);
