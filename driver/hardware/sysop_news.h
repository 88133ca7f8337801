// Words for the sysop outside the door's screens: stderr, when it is the sysop's own, and the
// system log. Only driver/ includes this.
#pragma once

#include <string>

namespace hw {

// Writes one line to stderr, unless stderr is the caller's line or the console (or stdin/stdout).
void TellSysopOnStderr(const std::string& text);
// syslog(3), LOG_USER, as "triwaves" with the door's pid: `journalctl -t triwaves` shows it.
enum class LogPriority { Error, Warning };
void RecordInSystemLog(const std::string& text, LogPriority priority);

}  // namespace hw
