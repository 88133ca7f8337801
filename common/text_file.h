// The door's text files (configuration, drop files, instructions, error log): read as lines,
// appended to, created empty. Failures come back as the classic run-time error codes so that the
// error handler can report them; 0 means success.
#pragma once

#include <string>
#include <vector>

enum RunTimeError : int {
  kErrNone = 0,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrCommOverflow = 69,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

// Lines end in CR LF, LF alone or CR alone; a last line without an ending still counts.
int ReadTextLines(const std::string& path, std::vector<std::string>& lines);
// Appends the line and CR LF, creating the file when missing.
int AppendTextLine(const std::string& path, const std::string& line);
// Creates the file empty when missing; leaves an existing file unchanged.
int TouchTextFile(const std::string& path);
// As on DOS: the path itself when it exists, else the same directory entry in any letter case,
// else the path unchanged.
std::string FindFileAnyCase(const std::string& path);
// The directory the door's own files are looked for in (the working directory).
std::string CurrentDirectory();
// errno to the run-time error code above.
int ErrorCodeFromErrno(int err);
