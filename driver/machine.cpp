// The caller's line and the sysop's news for the session layer, on the services the virtual PC
// implements itself (driver/machine.h): the line bound to the caller's COM port, the notices of a
// line that waits, the rlogin hand-over and the system log in the session's words.
#include "driver/machine.h"

#include "driver/hardware/pc_power.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/caller_terminal.h"
#include "driver/hardware/sysop_news.h"
#include "driver/hardware/rlogin_line.h"
#include "driver/local_console.h"

std::string StartMachine(bool localStart, const std::string& title) {
  hw::MachineSetup setup;
  setup.localStart = localStart;
  setup.title = title;
  return hw::PowerOn(setup);
}

namespace {

int gCallerCom = 0;  // the COM port the caller's line is cabled to

constexpr int kNoticeColour = 14;  // yellow, as the door's other notices

// Nobody is being served yet: the sysop's console, and stderr when it is the sysop's own.
void ShowLineNotice(const std::string& text) {
  LocalSetColour(kNoticeColour, 0);
  LocalPrint(text);
  LocalNewLine();
  hw::TellSysopOnStderr(text);
}

}  // namespace

// A caller on a socket the drop file names leaves stdin/stdout to the sysop.
// On Linux no card has a real jumper: the virtual one follows the configured IRQ, so a
// configuration written for another PC still gets the caller's keys.
int ConnectCallerLine(int comNumber, const std::string& hint, int irq, bool ctsFlow, bool hintRaw) {
  gCallerCom = comNumber;
  hw::SetLineNotice(ShowLineNotice);
  hw::SetComIrqJumper(comNumber, irq);
  hw::CableCtsFlow(comNumber, ctsFlow);
  int error = hw::ConnectLine(comNumber, hint, hintRaw);
  if (error == 0) hw::AttachStdioConsoleBesideLine(hint);
  return error;
}
bool TakeNextCallerIfNoneYet() { return hw::ReplaceSilentCaller(gCallerCom); }
HandoverEnd AwaitRloginHandover(double seconds, RloginHandover& handover) {
  return hw::AwaitHandover(gCallerCom, seconds, handover);
}
void SayOnCallerLine(const std::string& text) { hw::SayOnLine(gCallerCom, text); }
std::string CallerPeerName() { return hw::LinePeerName(gCallerCom); }
void TellSysop(const std::string& text, SysopNews kind) {
  hw::TellSysopOnStderr(text);
  hw::RecordInSystemLog(text, kind == SysopNews::Failure ? hw::LogPriority::Error : hw::LogPriority::Warning);
}
void KeepRecordElsewhere(const std::string& record) {
  hw::TellSysopOnStderr(record);
  hw::RecordInSystemLog(record, hw::LogPriority::Error);
}
std::string CallerLineSettingProblem() { return hw::LineSettingProblem(CallerLineSetting("")); }
bool CallerCharsetToFind() { return hw::CallerCharsetUndecided(gCallerCom); }
void ExpectCallerCursorReport() { hw::ExpectCursorReport(gCallerCom); }
bool AwaitCallerCursorReport(double seconds, int& column) {
  return hw::AwaitCursorReport(gCallerCom, seconds, column);
}
void UseCallerCharset(bool utf8) { hw::UseCallerCharset(gCallerCom, utf8); }
