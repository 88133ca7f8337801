// The machine's signals: a self-pipe the machine loop polls, so that nothing but a byte is
// written from a signal handler; and the crash handler. Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

// `title` names the door in the fatal record a crash appends to the log named `errorLogName` in
// the working directory.
void InstallSignalHandling(const std::string& errorLogName, const std::string& title);
void RemoveSignalHandling();
// SIGTERM or SIGINT seen: TerminationRequested (driver/machine.h), which the signals implement.
void ClearTerminationSignal();  // and the hang-up
bool HangupSignalled();  // SIGHUP seen
// Memory ran out where not even the way to the closing path can be allocated (before the machine
// is up, or the exception that leads there): the terminals restored, the fatal record with the
// out-of-memory code, a line on a stderr that is a file or a pipe, exit status 0; nothing
// allocated on the way.
[[noreturn]] void EndWithoutMemorySignalSafe();

}  // namespace hw
