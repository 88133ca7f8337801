// The socket folder and the socket names of the running doors.
#include "driver/hardware/console/console_socket_place.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hw {
namespace {

constexpr const char* kLocalFolder = "TRIWAVES.run";
// SafeNode turns a longer node into "0", while ReadSocketFileName rejects a file name that carries
// one.
constexpr std::size_t kLongestNode = 6;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Empty when the variable is unset, relative or names no existing directory; callers then fall
// back to the local folder. The subfolder itself is neither made nor checked here.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return "";
  struct stat st {};
  if (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return std::string(runtime) + "/triwaves";
}

}  // namespace

std::string DoorSocketFolder() {
  const std::string runtime = RuntimeFolder();
  return runtime.empty() ? kLocalFolder : runtime;
}

std::vector<std::string> SocketFoldersToSearch() {
  std::vector<std::string> folders;
  if (const std::string runtime = RuntimeFolder(); !runtime.empty()) folders.push_back(runtime);
  folders.push_back(kLocalFolder);
  return folders;
}

// A folder that exists already is no error yet: EEXIST falls through to the same checks a new one
// gets.
bool MakePrivateFolder(const std::string& folder, std::string& why) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a directory fails the S_ISDIR test below.
  if (lstat(folder.c_str(), &st) != 0) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    why = folder + " is not a folder of this user";
    return false;
  }
  // Any group or other bit refuses the folder: 0750 & 077 leaves 050, 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    why = folder + " can be entered by other users";
    return false;
  }
  return true;
}

// Leading zeros go, so one node has one spelling: "007" gives "7", "000" gives "0", "1234567" is
// too long and gives "0".
std::string SafeNode(const std::string& node) {
  if (!AllDigits(node) || node.size() > kLongestNode) return "0";
  const std::size_t first = node.find_first_not_of('0');
  return first == std::string::npos ? "0" : node.substr(first);
}

std::string SocketFileName(const std::string& node, pid_t pid) {
  return "node" + SafeNode(node) + "." + std::to_string(pid) + ".sock";
}

// "node1.4242.sock" gives node "1" and pid 4242. A name still ending in ".sock.new" does not
// match. On false, `node` may already have been overwritten.
bool ReadSocketFileName(const std::string& name, std::string& node, pid_t& pid) {
  constexpr std::string_view kStart = "node", kEnd = ".sock";
  // The length test comes first so that the start and end cannot overlap and the subtraction below
  // cannot wrap.
  if (name.size() <= kStart.size() + kEnd.size() || name.rfind(kStart, 0) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return false;
  }
  const std::string middle = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const std::size_t dot = middle.find('.');
  if (dot == std::string::npos) return false;
  node = middle.substr(0, dot);
  const std::string process = middle.substr(dot + 1);
  // Nine digits reach at most 999999999, which fits pid_t, so stol cannot throw here.
  if (!AllDigits(node) || node.size() > kLongestNode || !AllDigits(process) || process.size() > 9) return false;
  pid = static_cast<pid_t>(std::stol(process));
  return pid > 0;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // An equal length is refused too: the terminating zero needs the last byte.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int ConnectToSocket(const std::string& path) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, and SocketIsStale decides by the value connect left.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ProcessGone(pid_t pid) {
  // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH counts
  // as gone.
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

// Only a refused connection counts; any other failure, such as a missing file, leaves the answer
// at false.
bool SocketIsStale(const std::string& path) {
  const int fd = ConnectToSocket(path);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ECONNREFUSED;
}

}  // namespace hw
