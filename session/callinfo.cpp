// CALLINFO.BBS into the common layout: its speed code becomes a speed, its colour and local
// markers the door's own values.
#include <string>

#include "common/number_text.h"
#include "session/drop_file_rules.h"
#include "session/drop_files.h"
#include "session/session_state.h"

namespace {

struct SpeedCode {
  double code;  // line 2, by numeric value
  const char* speed;
};

// Codes 6 and 7 come from BBSes that went past 19200.
constexpr SpeedCode kSpeedCodes[] = {
    {5, "0"},    {1, "300"},   {2, "1200"},  {0, "2400"},
    {3, "9600"}, {4, "19200"}, {6, "38400"}, {7, "57600"},
};

// An empty or unreadable code reads as 0 and so 2400; an unknown code is given the same speed
// rather than leaving the minutes of line 5 as the speed, where a 0 would turn a caller local.
std::string SpeedOfCode(const std::string& codeLine) {
  const double code = NumberValue(codeLine);
  for (const SpeedCode& entry : kSpeedCodes)
    if (code == entry.code) return entry.speed;
  return "2400";
}

}  // namespace

void ConvertCallInfo() {
  CallerRowText& row = CallerRow();
  const CallerRowText line = row;  // the file as read
  Setting(DropKind) = "WILDCAT";
  row[MinutesLeft] = line[5];
  if (line[28] == "LOCAL") {
    row[ConnectBaud] = "0";  // the port rate of line 31 does not matter then
  } else {
    row[ConnectBaud] = SpeedOfCode(line[2]);
    if (NumberValue(row[ConnectBaud]) <= NumberValue(line[31])) row[LockedRate] = line[31];
  }
  row[AnsiFlag] = BeginsWith(line[6], "CO") ? "TRUE" : "FALSE";
  row[SecurityLevel] = line[4];
  row[ComPort] = line[29].empty() ? "" : line[29].substr(line[29].size() - 1);  // "COM2" -> "2"
  row[UserName] = line[1];
}
