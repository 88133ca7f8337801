// Which boards may send callers over rlogin, and who the caller is in a hand-over: TRIWAVES.boards
// in the door directory lists the boards allowed, each with its password and its own minutes;
// without the file (or without BOARD lines in it) any board may call.
#pragma once

#include <string>
#include <vector>

struct RloginBoard {
  std::string name;  // upper-cased
  std::string password;  // as written; compared in constant time, never shown
  std::string minutes;  // "" for DOORTIME
};

// The caller a hand-over names, and the board that sent him.
struct RloginCallerChoice {
  bool allowed = false;
  std::string board;  // the board's name from the list, or the tag the name came with; may be ""
  std::string name;  // the field naming the caller, its tag taken off
  std::string minutes;  // the board's own minutes, "" for DOORTIME
};

// TRIWAVES.boards, read at each rlogin call:
//   ; a comment line                  (only at the start of a line: a password may hold ';')
//   NODES=20                          the most rlogin callers at once, 1..9999 (default 100)
//   BOARD=NAME PASSWORD [MINUTES]     a board allowed to call, the password (or tag) its
//                                     gateway sends, and its callers' minutes (DOORTIME's if none)
// Keys in any case; NAME is compared in any case, PASSWORD exactly.
constexpr int kDefaultRloginNodes = 100;
constexpr int kMostRloginNodes = 9999;
struct RloginBoardsFile {
  bool readable = true;  // false: the file is there and cannot be read, and nobody may call
  bool boardsListed = false;  // a BOARD line, even one not used: only the boards listed may call
  std::vector<RloginBoard> boards;
  int nodes = kDefaultRloginNodes;
  // Lines the door could not use, each by its number and what is wrong, never its words (a
  // password may be among them); at most a few.
  std::vector<std::string> problems;
};
RloginBoardsFile ReadRloginBoards(const std::string& path);

// The two user fields of a hand-over in either order: RFC 1282's (the caller's name first) or
// the password-first order of game-server gateways, whose name may carry the board's tag as
// "[TAG]name". With boards listed, the field holding a listed board's password is the password
// and the other the name (a tag, when sent, must name that board); a hand-over matching none is
// refused. With none listed, the name is the tagged field, else the server user, else the client
// user: a password-first gateway's password is never taken for a name.
RloginCallerChoice ChooseRloginCaller(const RloginBoardsFile& file, const std::string& clientUser,
                                      const std::string& serverUser);

// Equal texts, in a time that depends on their lengths only, never on where they differ.
bool SamePassword(const std::string& expected, const std::string& given);
