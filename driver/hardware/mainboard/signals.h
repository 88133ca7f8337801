// The machine's signals: a self-pipe the machine loop polls, so that nothing but a byte is
// written from a signal handler; and the crash handler. Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

// `crashRecordStart`: the line a crash appends to the log named `errorLogName` in the working
// directory, up to the signal number.
void InstallSignalHandling(const std::string& errorLogName, const std::string& crashRecordStart);
void RemoveSignalHandling();
bool TerminationSignalled();  // SIGTERM or SIGINT seen
void ClearTerminationSignal();  // and the hang-up
bool HangupSignalled();        // SIGHUP seen

}  // namespace hw
