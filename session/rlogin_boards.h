// Which boards may send callers over rlogin, and who the caller is in a hand-over: TRIWAVES.boards
// in the door directory lists the boards allowed, each with its password and its own minutes;
// without the file (or without BOARD lines in it) any board may call.
#pragma once

#include <string>
#include <vector>

struct RloginBoard {
  std::string name;      // upper-cased
  std::string password;  // as written; compared in constant time, never shown
  std::string minutes;   // "" for DOORTIME
};

// The caller a hand-over names, and the board that sent him.
struct RloginCallerChoice {
  bool allowed = false;
  std::string board;    // the board's name from the list, or the tag the name came with; may be ""
  std::string name;     // the field naming the caller, its tag taken off
  std::string minutes;  // the board's own minutes, "" for DOORTIME
};

// The two user fields of a hand-over in either order: RFC 1282's (the caller's name first) or
// the password-first order of game-server gateways, whose name may carry the board's tag as
// "[TAG]name". With boards listed, the field holding a listed board's password is the password
// and the other the name (a tag, when sent, must name that board); a hand-over matching none is
// refused. With none listed, the name is the tagged field, else the server user, else the client
// user: a password-first gateway's password is never taken for a name.
RloginCallerChoice ChooseRloginCaller(const std::vector<RloginBoard>& boards, const std::string& clientUser,
                                      const std::string& serverUser);

// Equal texts, in a time that depends on their lengths only, never on where they differ.
bool SamePassword(const std::string& expected, const std::string& given);
