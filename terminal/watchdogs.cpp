// The watchdogs of every input loop and counted line: the caller's time, the minutes-left field
// and notice, the idle limit and the carrier; and the one leave path they all end the door by.
// "Now" is ClockSeconds, which keeps counting past midnight, so a session or a prompt that spans
// midnight keeps its limits.
#include "terminal/watchdogs.h"

#include <cmath>
#include <string>

#include "common/number_text.h"
#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/screen_writer.h"
#include "session/closing.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/sysop_interventions.h"

namespace {

constexpr float kNoticeWindowSeconds =
    180;  // the minutes-left notice shows in the last three minutes
constexpr float kNoticeArmMinutes = 3;
constexpr int kMinutesRow = 24;
constexpr int kMinutesColumn = 76;
constexpr int kWhiteOnRed = 79;

std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

void InactivityCheck(float warnAt, float& warned, float deadline) {
  const double now = ClockSeconds();
  if (warnAt < now && warned != 1) {
    NewLine("");
    NewLine("You have 1 minute to enter a command ");
    NewLine("or you will be returned to the BBS!!");
    warned = 1;
    NewLine(Session.OutText);  // the answer typed so far stays as it is, not redrawn
  }
  if (deadline < now) {
    NewLine("");
    NewLine("You have not input anything in " + std::to_string(kIdleLimitMinutes) + " minutes!!");
    NewLine("You are now being returned to the BBS.");
    Session.SessionEnding = 1;
  }
}

void TimeLeftTick(float endTime) {
  const double minutes = std::floor((endTime - ClockSeconds()) / 60);
  if (minutes <= kNoticeArmMinutes) Session.TimeNoticeArmed = 1;
  const std::string text = NumberText(minutes);
  if (text != Session.MinutesLeftText) {
    const int row = LocalCursorRow();
    const int column = LocalCursorColumn();
    WriteAt(kMinutesRow, kMinutesColumn, "    ", kWhiteOnRed);
    WriteAt(kMinutesRow, kMinutesColumn, text, kWhiteOnRed);
    LocalLocate(row, column);
    Session.MinutesLeftText = text;
  }
  CarrierWatch();
}

// Printed from its own text: LineInput runs this before it prints the prompt held in OutText.
void TimeLeftNotice() {
  if (Session.SessionEnding == 1) return;
  Session.NextNoticeAt = Session.EndTime - kNoticeWindowSeconds;
  if (ClockSeconds() > Session.NextNoticeAt && Session.TimeNoticeArmed == 1) {
    PrintBrightWhiteOnRed(" <" + WithoutSpaces(Session.MinutesLeftText) + " min> ");
    Session.TimeNoticeArmed = 0;
  }
}

void TimeLimitCheck() {
  if (Session.SessionEnding != 0 && NumberValue(Session.MinutesLeftText) > 0) return;
  if (ClockSeconds() > Session.EndTime) {
    NewLine("");
    PrintBrightWhiteOnRed(">< Time Limit Exceeded ><");
    LeavePath();
  }
}

// A drop that TimeLeftTick's carrier watch found has already made output local; the door must
// still leave here, or a long non-stop listing would run on after the caller is gone.
void CarrierCheck() {
  const bool dropAlreadyFound = OutputStaysLocal() && Session.SessionEnding == 1;
  if (OutputStaysLocal() && !dropAlreadyFound) return;
  if (!dropAlreadyFound) CarrierWatch();
  if (Session.SessionEnding != 1) return;
  SwitchOffErrorHandling();
  LeavePath();
}

void LeavePath() {
  Session.SessionEnding = 1;
  std::string title = Session.Title;  // CloseDoor prints (and so empties) the text it is given
  CloseDoor(title);
}
