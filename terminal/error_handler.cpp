// The one place every failure of the door goes. A device error is retried (Guarded runs the
// operation again when the handler returns), at most nine times in a run; anything else is shown
// on the local screen, logged to TRIWAVES.ERR and closes the door. A failure while the handler
// itself runs, or after handling is switched off, ends the door where it happens: handling it
// again could only loop (a full disk fails the log record as it failed the operation).
#include "terminal/error_handler.h"

#include <string>

#include "common/number_text.h"
#include "common/text_file.h"
#include "driver/door_clock.h"
#include "driver/machine.h"
#include "session/closing.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"

namespace {

constexpr int kRetriedDeviceErrors = 9;
constexpr int kStatementNumber = 0;  // the door reports no statement numbers

bool gHandlingOn = false;
bool gInsideHandler = false;
bool gLogFailureTold = false;  // a log that cannot take records is named once a run
bool gBusyLockTold = false;  // so is a lock another process will not let go

bool IsDeviceError(int code) { return code == kErrDeviceIo || code == kErrCommOverflow; }

// Tools read the record to its end: its cause in words goes to the sysop beside the log instead.
std::string FatalRecord(int code) {
  return Session.Title + " ERROR" + NumberText(code) + " at line" + NumberText(kStatementNumber) +
         " on " + DateText() + " at " + TimeText();
}

// A record is one line of the log whatever the text holds (a command line may carry a line end).
// Nor does a control byte from a caller's name or a drop file reach the log raw: a sysop who
// types the log would get it (ESC, BEL) on the terminal.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return text;
}

[[noreturn]] void EndWithoutHandling() { StopMachine(0); }

}  // namespace

void InstallErrorHandler() {
  gHandlingOn = true;
  gInsideHandler = false;
  gLogFailureTold = false;
  gBusyLockTold = false;
}

void SwitchOffErrorHandling() { gHandlingOn = false; }

bool ErrorHandlingOn() { return gHandlingOn; }

void ErrorHandler(int code) {
  if (!gHandlingOn || gInsideHandler) EndWithoutHandling();
  gInsideHandler = true;
  Session.HandlerDepth += 1;  // everything the handler prints stays on the local screen
  Session.OutText = "Error " + NumberText(code) + " in line " + NumberText(kStatementNumber);
  NewLine(Session.OutText);
  if (IsDeviceError(code)) {
    Session.DeviceErrorAttempts += 1;
    Session.OutText = "Device Error Correction Attempt #" + NumberText(Session.DeviceErrorAttempts);
    NewLine(Session.OutText);
    if (Session.DeviceErrorAttempts <= kRetriedDeviceErrors) {
      Session.HandlerDepth -= 1;
      gInsideHandler = false;
      return;  // Guarded tries the operation again from its start
    }
    NewLine("I/O Error In Comm Port ");
  }
  // A file names itself: the file routines keep their last failure in words. A device error is
  // the line's, which says its own cause.
  if (Session.FailureCause.empty() && !IsDeviceError(code))
    Session.FailureCause = LastFileFailure();
  const std::string cause = Session.FailureCause;
  if (!cause.empty()) NewLine(std::string(cause));  // a print empties the text it is given
  ShowConsoleForNotice();  // a door that fails before it serves anyone shows why on its terminal
  Session.OutText = FatalRecord(code);
  RecordAndTell(cause);
  Session.OutText.clear();  // the closing ends by printing OutText: the record is not a message
  SwitchOffErrorHandling();
  std::string title = Session.Title;  // CloseDoor prints, and so empties, the text it is given
  CloseDoor(title);
}

// A log that cannot take a record (a directory, a full disk, a size limit, no permission) must
// neither lose the record nor keep the door from its closing: the record goes to stderr (when
// stderr is neither the caller's line nor the console) and to the system log, and the local
// screen says what went wrong with the log; what is wrong with the log is said once a run.
bool AppendErrorLog(const std::string& baseName) {
  const std::string record = OneLine(Session.OutText);
  const int code = AppendTextLine(baseName + ".ERR", record);
  if (LastAppendPassedABusyLock() && !gBusyLockTold) {
    gBusyLockTold = true;
    TellSysop(baseName +
              ".ERR: locked by another process for a second; records go in without the lock");
  }
  if (code == kErrNone) return true;
  const std::string why = LastFileFailure();
  if (!gLogFailureTold && !why.empty()) {
    gLogFailureTold = true;
    TellSysop(why + " (the log's records go to stderr and the system log)", SysopNews::Failure);
  }
  KeepRecordElsewhere(record);
  Session.HandlerDepth += 1;
  NewLine("Error " + NumberText(code) + " in line " + NumberText(kStatementNumber));
  if (!why.empty()) NewLine(std::string(why));
  Session.HandlerDepth -= 1;
  return false;
}

void RecordAndTell(const std::string& told) {
  AppendErrorLog(Session.BaseName);
  if (!told.empty()) TellSysop(told, SysopNews::Failure);
}

void TouchFile(const std::string& name) {
  Guarded([&] { return TouchTextFile(name); });
}
