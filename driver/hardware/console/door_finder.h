// How the sysop's tools find the running doors and reach one: the users' registers and the
// socket folders here, every folder and socket checked as the door checks its own, and the
// peer proved to be the process its socket is named after, of the folder's user. Internal to
// driver/hardware.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hw {

struct RunningDoor {
  std::string node;
  long pid = 0;
  long minutesLeft = 0;
  long secondsIn = 0;
  std::string console;  // as the door's socket says it
  std::string caller;  // UTF-8
  std::string board;  // UTF-8; "" for a BBS's own caller
  std::string folder;  // from the root
  uid_t owner = 0;  // the folder's, and so the door's, user
  std::string name;  // the socket's, in the folder
};

struct DoorSearch {
  std::vector<RunningDoor> doors;
  std::vector<std::string> problems;  // each once: folders and sockets not looked into, and why
  std::vector<std::string> lookedIn;
};
DoorSearch FindRunningDoors();

// The door's socket connected again, checked as when it was found; -1 with the reason.
int ReachDoor(const RunningDoor& door, std::string& why);

// One request, with a descriptor along when `terminalFd` is one; one answer line (up to a
// newline or the end, waiting at most a few seconds).
bool SendRequest(int fd, const char* request, int terminalFd);
std::string ReadLine(int fd);

std::string UserName(uid_t uid);
std::string Named(const RunningDoor& door);  // "node 1 (process 4242) of user bbs"
// The doors in a block per folder: whose they are and where, then a row per door.
std::string Table(const std::vector<RunningDoor>& doors);
void Say(const std::string& text);  // "triwaves: TEXT" on stderr

}  // namespace hw
