// Reading the drop file into CallerLines, telling its kind from the path, the DOOR.SYS layout,
// and the time allowance the caller leaves with.
#include "session/drop_files.h"

#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/clock.h"
#include "driver/machine.h"
#include "driver/screen_writer.h"
#include "session/closing.h"
#include "session/drop_file_rules.h"
#include "session/session_state.h"
#include "terminal/error_handler.h"

namespace {

constexpr int kLastDropLine = 60;  // the table's slots 1..60; later lines are not kept
// No field of a caller record comes near this; it keeps a garbage file from handing megabytes
// to the screens as a name.
constexpr std::size_t kLongestDropLine = 1024;

std::string DropLineText(const std::string& line) {
  std::string text = TrimSpaces(line);
  if (text.size() > kLongestDropLine) text = TrimSpaces(text.substr(0, kLongestDropLine));
  return text;
}

// Linux names are case-sensitive: the file is opened by the path as the BBS wrote it, and found
// in any case when that exact name is missing, as on DOS.
std::string DropFileOnDisk() {
  const std::string& given =
      Session.DropPathAsGiven.empty() ? Setting(DropPath) : Session.DropPathAsGiven;
  return FindFileAnyCase(given);
}

[[noreturn]] void EndWithNotice(const std::string& notice, int column, int attribute) {
  ShowConsoleForNotice();
  TellSysop(notice);
  Session.OutText = notice;
  WriteAt(13, column, Session.OutText, attribute);
  AppendErrorLog(Session.BaseName);
  Shutdown(Session.OutText);
}

std::string StampedNow() { return DateText() + " at " + TimeText(); }

void MergeDoorTime() {
  if (NumberValue(Setting(DoorTime)) <= NumberValue(Caller(MinutesLeft)))
    Caller(MinutesLeft) = Setting(DoorTime);
  else
    Setting(DoorTime) = Caller(MinutesLeft);
  Caller(MinutesLeft) = Setting(DoorTime);
}

struct DropFormat {
  const char* name;  // found anywhere in DropPath
  int kind;
  void (*convert)();  // none: the lines are already in the common layout
};

// Tried in this order; a path naming two formats runs both converters and the last kind counts.
constexpr DropFormat kDropFormats[] = {
    {"SFDOORS.DAT", 1, nullptr},         {"SFMAIN.DAT", 1, nullptr},
    {"SFFILE.DAT", 1, nullptr},          {"SFMES.DAT", 1, nullptr},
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
  if (handle.empty() || handle.size() > 9 || handle.find_first_not_of("0123456789") != std::string::npos)
    return "";
  return "fd:" + std::to_string(std::stoi(handle));
}

std::string RemoteConnectSpeed(const std::string& speed) {
  return NumberValue(speed) >= 1 ? speed : "38400";
}

void ReadDropLines() {
  const std::string path = DropFileOnDisk();
  TouchFile(path);
  std::vector<std::string> lines;
  // Only the table's lines are kept, and no field comes near 4 KiB even before its blanks go.
  Guarded([&] { return ReadTextLines(path, lines, {.maxLines = kLastDropLine, .maxLineBytes = 4 * kLongestDropLine}); });
  int n = 1;
  for (const std::string& line : lines) {
    if (n > kLastDropLine) break;
    Caller(n) = DropLineText(line);
    ++n;
  }
  if (n < 3) EndWithNotice(Setting(DropPath) + " <=- Not found on " + StampedNow(), 20, 4);
}

void DetectDropFile() {
  int kind = 0;
  Setting(DropKind) = "SPITFIRE";
  for (const DropFormat& format : kDropFormats) {
    if (Setting(DropPath).find(format.name) == std::string::npos) continue;
    if (format.convert != nullptr) format.convert();
    kind = format.kind;
  }
  if (kind == 0) EndWithNotice("Proper Door File Not Found On " + StampedNow(), 10, 71);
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
