// The socket folder and the socket names of the running doors.
#include "driver/hardware/console/sysop_socket_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hw {
namespace {

constexpr std::size_t kLongestNode = 6;
constexpr long kConnectSeconds = 3;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A runtime folder set for another user (the environment kept across runuser or sudo) is no
// place of this user's: the door would fail there, and the tools would look in the wrong one.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return "";
  struct stat st {};
  if (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return "";
  return std::string(runtime) + "/triwaves";
}

}  // namespace

std::string DoorSocketFolder() {
  const std::string runtime = RuntimeFolder();
  return runtime.empty() ? kLocalSocketFolder : runtime;
}

std::vector<std::string> SocketFoldersToSearch() {
  std::vector<std::string> folders;
  if (const std::string runtime = RuntimeFolder(); !runtime.empty()) folders.push_back(runtime);
  folders.push_back(kLocalSocketFolder);
  return folders;
}

int OpenPrivateFolder(const std::string& folder, uid_t owner, uid_t& found, std::string& why) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) && lstat(folder.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
      why = folder + " is a link, not a folder";
    } else if (error == ENOTDIR) {
      why = folder + " is not a folder";
    } else {
      why = folder + ": " + std::strerror(error);
    }
    errno = error;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = folder + ": " + std::strerror(errno);
  } else if (owner != static_cast<uid_t>(-1) && st.st_uid != owner) {
    why = folder + " belongs to another user";
  } else if ((st.st_mode & 077) != 0) {
    why = folder + " can be entered by other users";
  } else {
    found = st.st_uid;
    return fd;
  }
  close(fd);
  errno = EPERM;
  return -1;
}

int MakePrivateFolder(const std::string& folder, std::string& why) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = folder + ": " + std::strerror(errno);
    return -1;
  }
  uid_t owner = 0;
  return OpenPrivateFolder(folder, geteuid(), owner, why);
}

std::string SafeNode(const std::string& node) {
  if (!AllDigits(node) || node.size() > kLongestNode) return "0";
  const std::size_t first = node.find_first_not_of('0');
  return first == std::string::npos ? "0" : node.substr(first);
}

std::string SocketFileName(const std::string& node, pid_t pid) {
  return "node" + SafeNode(node) + "." + std::to_string(pid) + ".sock";
}

bool ReadSocketFileName(const std::string& name, std::string& node, pid_t& pid) {
  constexpr std::string_view kStart = "node", kEnd = ".sock";
  if (name.size() <= kStart.size() + kEnd.size() || name.rfind(kStart, 0) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return false;
  }
  const std::string middle = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const std::size_t dot = middle.find('.');
  if (dot == std::string::npos) return false;
  node = middle.substr(0, dot);
  const std::string process = middle.substr(dot + 1);
  if (!AllDigits(node) || node.size() > kLongestNode || !AllDigits(process) || process.size() > 9)
    return false;
  pid = static_cast<pid_t>(std::stol(process));
  return pid > 0;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  // A door killed but not yet waited for by its parent is a zombie, still "alive" to kill(2).
  char name[32];
  std::snprintf(name, sizeof name, "/proc/%ld/stat", static_cast<long>(pid));
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* end = std::strrchr(text, ')');  // the command's name may hold anything
  return end && end[1] == ' ' && end[2] == 'Z';
}

std::vector<std::string> FolderEntryNames(int folderFd) {
  std::vector<std::string> names;
  const int listing = dup(folderFd);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return names;
  }
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool EntryIsSocket(int folderFd, const std::string& name, uid_t owner) {
  struct stat st {};
  return fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
         st.st_uid == owner;
}

int ConnectInFolder(int folderFd, const std::string& name) {
  sockaddr_un address;
  if (name.find('/') != std::string::npos ||
      !SocketAddress("/proc/self/fd/" + std::to_string(folderFd) + "/" + name, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A door whose backlog is full (every request slot taken) takes the next connection within
  // moments: the connect waits for it, a few seconds at most.
  const timeval wait{kConnectSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno == EINPROGRESS ? EAGAIN : errno;
    close(fd);
    errno = error;
    return -1;
  }
  const timeval none{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

bool PeerIs(int fd, uid_t uid, pid_t pid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == uid &&
         peer.pid == pid;
}

bool RemoveDeadDoorSocket(int folderFd, const std::string& name, uid_t owner, pid_t pid) {
  if (!EntryIsSocket(folderFd, name, owner) || !ProcessGone(pid)) return false;
  const int fd = ConnectInFolder(folderFd, name);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ECONNREFUSED && unlinkat(folderFd, name.c_str(), 0) == 0;
}

}  // namespace hw
