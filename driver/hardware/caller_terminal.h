// The caller's terminal on COM port comNumber, while TRIWAVES_CHARSET=auto leaves its character
// set to be found: whether it still is, the wait for its answer to a cursor position request
// (false when none came in time; the answer never reaches the UART), and the choice. Only
// driver/ includes this.
#pragma once

namespace hw {

bool CallerCharsetUndecided(int comNumber);
void ExpectCursorReport(int comNumber);
bool AwaitCursorReport(int comNumber, double seconds, int& column);
void UseCallerCharset(int comNumber, bool utf8);

}  // namespace hw
