// The sysop at the keyboard, no caller: a name from the console and the local defaults.
#include "session/local_logon.h"

#include <string>

#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/machine.h"
#include "session/closing.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/watchdogs.h"

namespace {

// Only the sysop can answer the name prompt; with no keyboard, or once it is at end of file,
// asking again would wait forever, so the door ends and says why in the log. A termination
// request (SIGTERM, SIGINT) also ends the read, and so does the idle limit of every prompt
// (a remote start made local may have nobody at the console): the record names which. Why the
// start was made local the sysop was told beside the log already.
[[noreturn]] void EndWithoutName(const std::string& why) {
  Session.OutText = "Local logon: " + why + " on " + DateText() + " at " + TimeText();
  AppendErrorLog(Session.BaseName);
  Shutdown(Session.OutText);
}

// F10 or Ctrl-C: the sysop at the console chose to leave; nothing went wrong, nothing is logged.
[[noreturn]] void EndAtSysopsKey() {
  Session.OutText.clear();
  Shutdown(Session.OutText);
}

std::string TypedName() {
  std::string name;
  while (name.empty()) {
    LocalPrint("Enter your name -=> ");
    switch (LocalReadLineUntil(name, ClockSeconds() + kIdleLimitMinutes * 60)) {
      case LocalLineEnd::Entered: break;
      case LocalLineEnd::NoKeyboard:
        EndWithoutName(TerminationRequested() ? "ended by a termination request" : "no keyboard");
      case LocalLineEnd::StopKey: EndAtSysopsKey();
      case LocalLineEnd::TimedOut:
        EndWithoutName("no name typed in " + std::to_string(kIdleLimitMinutes) + " minutes");
    }
  }
  return name;
}

}  // namespace

void LocalLogon() {
  Caller(AnsiFlag) = "TRUE";
  PrintYellow("Local Mode Selected:");
  NewLine("");
  Caller(UserName) = TypedName();  // as typed; StartSession proper-cases it
  Caller(ConnectBaud) = "0";
  Caller(MinutesLeft) = "999";
  Caller(SecurityLevel) = "N/A";
  Setting(BbsName) = "DOS";
  Setting(DropKind) = Setting(BbsName);
}
