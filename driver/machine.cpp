// What the driver adds to the PC's power and line services (driver/machine.h): the PC started in
// the session's terms, the caller's line cabled as the configuration asks with its notices on the
// console, and the sysop's news on stderr and in the system log.
#include "driver/machine.h"

#include "driver/hardware/pc_power.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/sysop_news.h"
#include "driver/local_console.h"

std::string StartMachine(bool localStart, const std::string& title) {
  hw::MachineSetup setup;
  setup.localStart = localStart;
  setup.title = title;
  return hw::PowerOn(setup);
}

namespace {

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
  hw::SetLineNotice(ShowLineNotice);
  hw::SetComIrqJumper(comNumber, irq);
  hw::CableCtsFlow(comNumber, ctsFlow);
  int error = hw::ConnectLine(comNumber, hint, hintRaw);
  if (error == 0) hw::AttachStdioConsoleBesideLine(hint);
  return error;
}

void TellSysop(const std::string& text, SysopNews kind) {
  hw::TellSysopOnStderr(text);
  hw::RecordInSystemLog(
      text, kind == SysopNews::Failure ? hw::LogPriority::Error : hw::LogPriority::Warning);
}

void KeepRecordElsewhere(const std::string& record) {
  hw::TellSysopOnStderr(record);
  hw::RecordInSystemLog(record, hw::LogPriority::Error);
}

std::string CallerLineSettingProblem() { return hw::LineSettingProblem(CallerLineSetting("")); }
