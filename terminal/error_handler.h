// The one place failures go: device errors (57, 69) are retried, at most nine in a run; any
// other failure is shown locally, logged to TRIWAVES.ERR and closes the door.
#pragma once

#include <string>

// Returns only when the failed operation is to be tried again from its start.
void ErrorHandler(int code);

// Runs op (returning 0 or a run-time error code) until it succeeds or the door closes.
template <class Operation>
void Guarded(Operation op) {
  for (;;) {
    int code = op();
    if (code == 0) return;
    ErrorHandler(code);
  }
}

void InstallErrorHandler();
void SwitchOffErrorHandling();  // a failure from here on ends the door where it happens
bool ErrorHandlingOn();

// Session.OutText as one line of baseName.ERR; false when the log could not take it and the
// record went to stderr and the system log instead.
bool AppendErrorLog(const std::string& baseName);
// Session.OutText as a record, and `told` (unless empty: the record's cause in words, which the
// record leaves out) beside the log, on stderr and in the system log.
void RecordAndTell(const std::string& told);
void TouchFile(const std::string& name);
