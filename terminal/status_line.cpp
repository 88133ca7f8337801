// The sysop's status line on rows 24 and 25: drawn once at the start of the session, straight
// into the screen cells so the caller never sees it and the console cursor stays where it was.
// Afterwards only the minutes field at row 24, column 76 changes (TimeLeftTick).
#include "terminal/status_line.h"

#include <cmath>
#include <string>

#include "common/centring.h"
#include "common/number_text.h"
#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/screen_writer.h"
#include "session/session_state.h"

namespace {

constexpr int kNameRow = 24;
constexpr int kLabelRow = 25;
constexpr int kRedBar = 4;
constexpr int kBlueBar = 1;
constexpr int kWhiteOnRed = 79;
constexpr int kCyanOnBlue = 27;
constexpr int kYellowOnBlue = 30;
constexpr char kFullBlock = static_cast<char>(219);
constexpr int kCharsetColumn = 50;
constexpr int kNameColumn = 2;
constexpr int kTimeLeftColumn = 60;

int Length(const std::string& text) { return static_cast<int>(text.size()); }

void DrawNameRow(std::string& scratch) {
  if (Caller(UserName).empty()) Caller(UserName) = "No Name";
  // A name longer than its field stops before the time left: it would otherwise run on over the
  // minutes and into row 25. Only the display is cut; the caller's record keeps the whole name.
  WriteAt(kNameRow, kNameColumn, Caller(UserName).substr(0, kTimeLeftColumn - kNameColumn),
          kWhiteOnRed);
  scratch = Session.Title + " " + Session.Version;
  WriteAt(kNameRow, static_cast<int>(CentringIndent(79 - Length(scratch))), scratch, kWhiteOnRed);
  WriteAt(kNameRow, kTimeLeftColumn, "Time left -=>", kWhiteOnRed);
  const double minutesLeft = std::floor((Session.EndTime - ClockSeconds()) / 60);
  WriteAt(kNameRow, 76, NumberText(minutesLeft), kWhiteOnRed);
}

// Row 25 runs left to right: each field starts where the one before it ended.
void DrawLabelRow(std::string& scratch) {
  const std::string& baud = Caller(ConnectBaud);
  WriteAt(kLabelRow, 2, "<", kCyanOnBlue);
  scratch = baud == "0" ? "Local" : baud;
  WriteAt(kLabelRow, 3, scratch, kYellowOnBlue);
  int column = 3 + Length(scratch);
  WriteAt(kLabelRow, column, "> <", kCyanOnBlue);
  column += 3;
  scratch = Caller(AnsiFlag) == "TRUE" ? "ANSI" : "MONO";
  WriteAt(kLabelRow, column, scratch, kYellowOnBlue);
  column += Length(scratch);
  WriteAt(kLabelRow, column, ">  Sec<", kCyanOnBlue);
  column += 7;
  WriteAt(kLabelRow, column, Caller(SecurityLevel), kYellowOnBlue);
  column += Length(Caller(SecurityLevel));
  WriteAt(kLabelRow, column, ">   <F7>=", kCyanOnBlue);
  column += 9;
  WriteAt(kLabelRow, column, "Chat ", kYellowOnBlue);
  column += 5;
  scratch = NumberValue(baud) == 0 ? "NOT AVAIL." : "(ESC end)";
  WriteAt(kLabelRow, column, scratch, kYellowOnBlue);
  column += Length(scratch);
  // The character set the door found the caller's terminal to take, where there is room.
  if (!Session.CallerCharset.empty() && column < kCharsetColumn) {
    WriteAt(kLabelRow, kCharsetColumn, "<", kCyanOnBlue);
    WriteAt(kLabelRow, kCharsetColumn + 1, Session.CallerCharset, kYellowOnBlue);
    WriteAt(kLabelRow, kCharsetColumn + 1 + Length(Session.CallerCharset), ">", kCyanOnBlue);
  }
  WriteAt(kLabelRow, 60, "<F10>=", kCyanOnBlue);
  WriteAt(kLabelRow, 66, Setting(DropKind), kYellowOnBlue);
}

}  // namespace

void DrawStatusLine(std::string& scratch) {
  LocalClearScreen();
  const std::string bar(80, kFullBlock);
  WriteAt(kNameRow, 1, bar, kRedBar);
  WriteAt(kLabelRow, 1, bar, kBlueBar);
  DrawNameRow(scratch);
  DrawLabelRow(scratch);
  LocalSetWindow(1, 23);  // ordinary output scrolls above the status line from now on
  LocalLocate(1, 1);
  LocalShowCursor(true);
  scratch.clear();
}
