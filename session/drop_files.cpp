// Reading the drop file into CallerLines, telling its kind from the path, the DOOR.SYS layout,
// and the time allowance the caller leaves with.
#include "session/drop_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/machine.h"
#include "driver/screen_writer.h"
#include "session/closing.h"
#include "session/drop_file_rules.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"

namespace {

constexpr int kLastDropLine = 60;  // the table's slots 1..60; later lines are not kept
// No field of a caller record comes near this; it keeps a garbage file from handing megabytes
// to the screens as a name.
constexpr std::size_t kLongestDropLine = 1024;

// Every field may be shown (the name on the graph, the status line, --list): no control byte
// of the file survives as one.
std::string DropLineText(const std::string& line) {
  std::string text = TrimSpaces(line);
  if (text.size() > kLongestDropLine) text = TrimSpaces(text.substr(0, kLongestDropLine));
  return ControlsAsQuestionMarks(text);
}

// Linux names are case-sensitive: the file is opened by the path as the BBS wrote it, and found
// in any case when that exact name is missing, as on DOS. Messages name it as given, too.
const std::string& DropPathGiven() {
  return Session.DropPathAsGiven.empty() ? Setting(DropPath) : Session.DropPathAsGiven;
}

std::string DropFileOnDisk() { return FindFileAnyCase(DropPathGiven()); }

// The notice is shown once, on row 13, and its cause in words on the row below it (a long path
// may take the notice over more than one row); the way out goes on below that. The record is the
// notice alone; stderr and the system log get it with its cause.
[[noreturn]] void EndWithNotice(const std::string& notice, const std::string& cause, int column,
                                int attribute) {
  constexpr int kNoticeRow = 13;
  constexpr int kColumns = 80;
  ShowConsoleForNotice();
  const std::string told = notice + " (" + cause + ")";
  Session.OutText = notice;
  WriteAt(kNoticeRow, column, Session.OutText, attribute);
  const int lastRow = kNoticeRow + (column - 1 + static_cast<int>(notice.size()) - 1) / kColumns;
  Session.OutText = notice;  // the screen writer may have used it up
  RecordAndTell(told);
  LocalLocate(std::min(lastRow + 1, 24), 1);
  NewLine("(" + cause + ")");
  Session.OutText.clear();
  Shutdown(Session.OutText);
}

bool NamesNoFile(int code) { return code == kErrFileNotFound || code == kErrPathNotFound; }

}  // namespace

// The kinds the door reads, for the sysop whose BBS wrote another.
std::string DropKindsRead() { return "DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or SFDOORS.DAT"; }

namespace {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StampedNow() { return DateText() + " at " + TimeText(); }

void MergeDoorTime() {
  if (NumberValue(Setting(DoorTime)) <= NumberValue(Caller(MinutesLeft)))
    Caller(MinutesLeft) = Setting(DoorTime);
  else Setting(DoorTime) = Caller(MinutesLeft);
  Caller(MinutesLeft) = Setting(DoorTime);
}

struct DropFormat {
  const char* name;  // found anywhere in DropPath
  int kind;
  void (*convert)();  // none: the lines are already in the common layout
};

// Tried in this order; a path naming two formats runs both converters and the last kind counts.
constexpr DropFormat kDropFormats[] = {
    {"SFDOORS.DAT", 1, nullptr},          {"SFMAIN.DAT", 1, nullptr},
    {"SFFILE.DAT", 1, nullptr},           {"SFMES.DAT", 1, nullptr},
    {"CALLINFO.BBS", 2, ConvertCallInfo}, {"DOOR.SYS", 3, ConvertDoorSys},
    {"DOOR32.SYS", 4, ConvertDoor32Sys},
};

struct SlotCopy {
  int to, from;
};

// DOOR.SYS line -> common slot, each taken from the file as read.
constexpr SlotCopy kDoorSysCopies[] = {
    {MinutesLeft, 19}, {ComPort, 4}, {1, 10}, {ConnectBaud, 2}, {SecurityLevel, 15}, {UserName, 10},
};

constexpr const char* kSocketPort = "COM0:SOCKET";

}  // namespace

std::string SocketLineHint(const std::string& handle) {
  if (handle.empty()) return "";
  if (handle.size() > 9 || handle.find_first_not_of("0123456789") != std::string::npos) {
    // Not a descriptor ("-1", "abc", past the range): kept as written, so that the line cannot
    // be opened and says why, rather than falling back to stdio, which is the sysop's terminal.
    std::string shown = handle.substr(0, 16);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return "fd:" + shown;
  }
  return "fd:" + std::to_string(std::stoi(handle));
}

std::string RemoteConnectSpeed(const std::string& speed) {
  return NumberValue(speed) >= 1 ? speed : "38400";
}

int StoreDropLines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& line : lines) {
    if (n == kLastDropLine) break;
    Caller(++n) = DropLineText(line);
  }
  return n;
}

int ConvertDropLines() {
  int kind = 0;
  Setting(DropKind) = "SPITFIRE";
  for (const DropFormat& format : kDropFormats) {
    if (Setting(DropPath).find(format.name) == std::string::npos) continue;
    if (format.convert != nullptr) format.convert();
    kind = format.kind;
  }
  return kind;
}

// The drop file is the BBS's: only read, never created. A path naming no file gets the not-found
// notice; a file that is there and cannot be read is a failure like any other.
void ReadDropLines() {
  const std::string path = DropFileOnDisk();
  std::vector<std::string> lines;
  std::string missing;
  // Only the table's lines are kept, and no field comes near 4 KiB even before its blanks go.
  Guarded([&] {
    const int code = ReadTextLines(
        path, lines, {.maxLines = kLastDropLine, .maxLineBytes = 4 * kLongestDropLine});
    missing = NamesNoFile(code) ? LastFileFailure() : "";
    return missing.empty() ? code : kErrNone;
  });
  const int n = StoreDropLines(lines) + 1;
  if (n >= 3) return;
  const std::string cause = !missing.empty() ? missing
                            : n == 1         ? DropPathGiven() + ": is empty"
                                             : DropPathGiven() + ": has one line only";
  EndWithNotice(DropPathGiven() + " <=- Not found on " + StampedNow(), cause, 20, 4);
}

void DetectDropFile() {
  if (ConvertDropLines() == 0)
    EndWithNotice("Proper Door File Not Found On " + StampedNow(),
                  FileNameOf(DropPathGiven()) + " is none of " + DropKindsRead(), 10, 71);
  MergeDoorTime();
}

void ConvertDoorSys() {
  CallerRowText& row = CallerRow();
  const CallerRowText line = row;  // the file as read: every copy takes its line from here
  Setting(DropKind) = "DOOR.SYS BBS";
  for (const SlotCopy& copy : kDoorSysCopies) row[copy.to] = line[copy.from];
  if (line[1].find("COM0") != std::string::npos) row[ComPort] = "0";
  row[AnsiFlag] = BeginsWith(line[20], "GR") ? "TRUE" : "FALSE";
  // A locked port runs at least as fast as the connection; otherwise line 20 stays, reading 0.
  if (NumberValue(line[2]) <= NumberValue(line[5])) row[LockedRate] = line[5];
  Session.LineHint.clear();
  if (BeginsWith(line[1], kSocketPort)) {
    Session.LineHint = SocketLineHint(line[1].substr(std::string(kSocketPort).size()));
    if (!Session.LineHint.empty()) row[ConnectBaud] = RemoteConnectSpeed(row[ConnectBaud]);
  }
}
