// RLOGIN on the command line: a caller of another board, handed over by rlogin on the door's
// stdin/stdout. The hand-over, not a drop file, says who calls.
#pragma once

#include <string>

// Whether the command line (trimmed, upper-cased) asks for an rlogin caller.
bool RloginCommandLine(const std::string& dropPath);
// Waits for the client's hand-over on the connected caller's line and fills the caller record
// from it (name, ANSI, speed, minutes). A caller the door will not serve is told why in one
// line and recorded, and the door ends there. Returns the caller's node.
std::string RloginLogon();
// A door without its configuration serves no rlogin caller (there is nobody at a console to
// log on): the caller hears only that the door is closed, the sysop why.
[[noreturn]] void TurnAwayRloginCaller();

// What the terminal field of a hand-over says ("ansi-bbs/38400", "xterm", "xtrn=BIO").
struct RloginTerminal {
  bool ansi = true;
  std::string speed;  // decimal digits, "" when the field names none
};
RloginTerminal ReadRloginTerminal(const std::string& field);
// A name from the hand-over as the screens may show it: no control bytes, blanks trimmed, cut
// to the longest name a drop file gives.
std::string RloginShownName(const std::string& field);
