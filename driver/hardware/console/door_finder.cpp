// The running doors as the sysop's tools find them, and `--list`.
#include "driver/hardware/console/door_finder.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "driver/sysop_socket.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/console/sysop_socket_place.h"
#include "driver/hardware/console/sysop_socket_protocol.h"
#include "driver/hardware/console/cp437.h"
#include "driver/hardware/console/door_register.h"

namespace hw {
namespace {

constexpr int kAnswerMilliseconds = 3000;  // a door answers at its next wake, within moments
constexpr uid_t kAnyOwner = static_cast<uid_t>(-1);

std::string Utf8Name(const std::string& cp437) {
  std::string text;
  for (char c : cp437) text += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return text;
}

bool ReadListLine(const std::string& line, RunningDoor& door) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const std::size_t tab = line.find(kFieldSeparator, start);
    if (tab == std::string::npos) return false;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  if (line.empty() || line.back() != '\n') return false;
  char* end = nullptr;
  door.node = SafeNode(fields[0]);
  door.pid = std::strtol(fields[1].c_str(), &end, 10);
  door.minutesLeft = std::strtol(fields[2].c_str(), &end, 10);
  door.secondsIn = std::strtol(fields[3].c_str(), &end, 10);
  door.console = fields[4];
  // The name, then the board after a tab (neither can hold one).
  const std::string rest = line.substr(start, line.size() - 1 - start);
  const std::size_t tab = rest.find(kFieldSeparator);
  door.caller = Utf8Name(rest.substr(0, tab));
  door.board = tab == std::string::npos ? "" : Utf8Name(rest.substr(tab + 1));
  return door.pid > 0;
}

struct Search {
  DoorSearch found;
  std::vector<std::pair<dev_t, ino_t>> visited;

  void Problem(const std::string& text) {
    auto& problems = found.problems;
    if (std::find(problems.begin(), problems.end(), text) == problems.end())
      problems.push_back(text);
  }
};

// A socket in a checked folder: a door only when it is a socket of the folder's user, its peer
// is that user's process named in it, and it answers. One proved dead is removed.
void AskSocket(Search& search, int folderFd, const std::string& folder, uid_t owner,
               const std::string& name) {
  std::string node;
  pid_t pid = 0;
  if (!ReadSocketFileName(name, node, pid)) return;
  const std::string path = folder + "/" + name;
  if (!EntryIsSocket(folderFd, name, owner)) {
    search.Problem(path + " is not a socket of the folder's user: left alone");
    return;
  }
  const int fd = ConnectInFolder(folderFd, name);
  if (fd < 0) {
    const int error = errno;
    if (error == ECONNREFUSED && RemoveDeadDoorSocket(folderFd, name, owner, pid)) return;
    if (error != ECONNREFUSED) search.Problem(path + ": " + std::strerror(error));
    return;
  }
  RunningDoor door;
  if (!PeerIs(fd, owner, pid)) {
    search.Problem(path + ": the process listening is not process " + std::to_string(pid) +
                   " of user " + UserName(owner) + ": left alone");
  } else if (SendRequest(fd, kListRequest, -1) && ReadListLine(ReadLine(fd), door) &&
             door.pid == pid) {
    door.folder = folder;
    door.owner = owner;
    door.name = name;
    search.found.doors.push_back(door);
  } else {
    search.Problem(path + ": no answer");
  }
  close(fd);
}

void SearchFolder(Search& search, const std::string& folder, uid_t owner) {
  uid_t found = 0;
  std::string why;
  const int fd = OpenPrivateFolder(folder, owner, found, why);
  if (fd < 0) {
    if (errno != ENOENT) search.Problem(why + ": not looked in");
    return;
  }
  struct stat st {};
  fstat(fd, &st);
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  if (std::find(search.visited.begin(), search.visited.end(), id) == search.visited.end()) {
    search.visited.push_back(id);
    for (const std::string& name : FolderEntryNames(fd)) AskSocket(search, fd, folder, found, name);
  }
  close(fd);
}

}  // namespace

std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user && user->pw_name ? user->pw_name : "uid " + std::to_string(uid);
}

DoorSearch FindRunningDoors() {
  Search search;
  std::string pattern;
  const std::vector<RegisterFolderOf> registers = RegistersToRead(pattern);
  search.found.lookedIn.push_back(pattern + " (the doors' register)");
  for (const RegisterFolderOf& place : registers) {
    uid_t found = 0;
    std::string why;
    const int fd = OpenPrivateFolder(place.path, place.uid, found, why);
    if (fd < 0) {
      if (errno != ENOENT) search.Problem(why + ": not looked in");
      continue;
    }
    const std::vector<std::string> folders = RegisteredFolders(fd);
    close(fd);
    for (const std::string& folder : folders) SearchFolder(search, folder, place.uid);
  }
  // Doors that could not enter a register are found from their own folder.
  const uid_t me = geteuid();
  for (const std::string& folder : SocketFoldersToSearch()) {
    const std::string absolute = AbsoluteFolder(folder);
    search.found.lookedIn.push_back(absolute);
    SearchFolder(search, absolute, me == 0 ? kAnyOwner : me);
  }
  return search.found;
}

int ReachDoor(const RunningDoor& door, std::string& why) {
  uid_t found = 0;
  const int folderFd = OpenPrivateFolder(door.folder, door.owner, found, why);
  if (folderFd < 0) return -1;
  int fd = -1;
  if (!EntryIsSocket(folderFd, door.name, door.owner)) {
    why = door.folder + "/" + door.name + " is not a socket of the folder's user";
  } else if ((fd = ConnectInFolder(folderFd, door.name)) < 0) {
    why = std::strerror(errno);
  } else if (!PeerIs(fd, door.owner, static_cast<pid_t>(door.pid))) {
    why = "the process listening is not the door's";
    close(fd);
    fd = -1;
  }
  close(folderFd);
  return fd;
}

std::string ReadLine(int fd) {
  std::string text;
  char byte;
  while (text.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kAnswerMilliseconds) <= 0) break;
    const ssize_t n = recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text += byte;
    if (byte == '\n') break;
  }
  return text;
}

bool SendRequest(int fd, const char* request, int terminalFd) {
  iovec io{const_cast<char*>(request), std::strlen(request)};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (terminalFd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &terminalFd, sizeof terminalFd);
  }
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, kAnswerMilliseconds) <= 0) return false;
  return sendmsg(fd, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(io.iov_len);
}

void Say(const std::string& text) {
  const std::string line = "triwaves: " + text + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

std::string Named(const RunningDoor& door) {
  return "node " + door.node + " (process " + std::to_string(door.pid) + ") of user " +
         UserName(door.owner);
}

namespace {

std::string Clock(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

const char* ConsoleWord(const std::string& state) {
  if (state == kConsoleAttached) return "attached";
  if (state == kConsoleOwn) return "terminal";
  return "headless";
}

}  // namespace

std::string Table(const std::vector<RunningDoor>& doors) {
  std::vector<std::string> folders;
  for (const RunningDoor& door : doors) {
    if (std::find(folders.begin(), folders.end(), door.folder) == folders.end())
      folders.push_back(door.folder);
  }
  std::string text;
  for (const std::string& folder : folders) {
    const RunningDoor* first = nullptr;
    for (const RunningDoor& door : doors) {
      if (door.folder != folder) continue;
      if (!first) {
        first = &door;
        if (!text.empty()) text += "\n";
        text += "Doors of user " + UserName(door.owner) + " in " + folder + ":\n";
        text += "NODE  PROCESS   LEFT  IN DOOR  CONSOLE   CALLER\n";
      }
      char line[128];
      std::snprintf(line, sizeof line, "%-5s %-8ld %4ldm  %7s  %-8s  ", door.node.c_str(), door.pid,
                    door.minutesLeft, Clock(door.secondsIn).c_str(), ConsoleWord(door.console));
      text += line + door.caller + (door.board.empty() ? "" : " (" + door.board + ")") + "\n";
    }
  }
  return text;
}

}  // namespace hw

int ListRunningDoors() {
  using namespace hw;
  const DoorSearch search = FindRunningDoors();
  for (const std::string& problem : search.problems) Say(problem);
  if (search.doors.empty()) {
    std::string where;
    for (const std::string& place : search.lookedIn) where += (where.empty() ? "" : ", ") + place;
    // Not "none" for sure when some could not be looked at.
    if (!search.problems.empty()) {
      Say("no door found; looked in " + where);
      return 1;
    }
    std::fputs(("No door is running.\nLooked in " + where + ".\n").c_str(), stdout);
    return 0;
  }
  std::fputs(Table(search.doors).c_str(), stdout);
  return 0;
}
