// The sysop's reach into a door that runs headless, for the layers above the driver: the door
// offers its socket once its caller is known; the sysop's tools list the running doors and
// attach a terminal to one as its console.
#pragma once

#include <string>

struct DoorFacts {
  std::string callerName;
  long minutesLeft = 0;
  std::string board;  // the board an rlogin caller comes from; "" for a BBS's own caller
};
using DoorFactsReader = DoorFacts (*)();

// Opens the door's socket when it has no console. `node` as the drop file gives it; `facts`
// is asked whenever a tool lists the door. Returns why no socket was opened, or nothing.
std::string OfferSysopSocket(const std::string& node, DoorFactsReader facts);

// --list and --attach [NODE|PID]; each returns the exit status.
int ListRunningDoors();
int AttachTtyToDoor(const std::string& which);
