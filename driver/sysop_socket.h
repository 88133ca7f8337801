// The sysop's reach into a door that runs headless: the door offers its socket once its caller
// is known; the sysop's tools list the running doors and attach a terminal to one as its
// console. Implemented by the virtual PC's console room (driver/hardware/console/).
#pragma once

#include <string>

// What the list tells of the caller, read from the session whenever a tool asks.
struct DoorFacts {
  std::string callerName;
  long minutesLeft = 0;
  std::string board;  // the board an rlogin caller comes from; "" for a BBS's own caller
};
using DoorFactsReader = DoorFacts (*)();

// Opens the door's socket, named after `node` (as the drop file gives it) and the process, under
// $XDG_RUNTIME_DIR/triwaves when that is this user's, else in TRIWAVES.run beside the door's
// files, and enters it in the user's register; sockets left by doors that were killed are
// removed. Every door of a caller listens, whatever its console, so that --list tells of all of
// them. `facts` is asked whenever a tool lists the door. Returns why no socket was opened (or why
// the door is not in the register), or nothing.
std::string OfferSysopSocket(const std::string& node, DoorFactsReader facts);

// --list and --attach [NODE|PID] (`which`: a node number or a process id; empty for the only
// door running); each returns the process's exit status.
int ListRunningDoors();
int AttachTtyToDoor(const std::string& which);
