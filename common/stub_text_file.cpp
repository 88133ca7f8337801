// Placeholder until the text-file routines land.
#include "common/text_file.h"
// Answers success with the caller's old lines cleared, so even a missing file reads as an empty
// one.
int ReadTextLines(const std::string&, std::vector<std::string>& lines) { lines.clear(); return 0; }
int AppendTextLine(const std::string&, const std::string&) { return 0; }
int TouchTextFile(const std::string&) { return 0; }
std::string FindFileAnyCase(const std::string& path) { return path; }
int ErrorCodeFromErrno(int) { return kErrDeviceIo; }
