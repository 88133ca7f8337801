// Root in a user's door folder: the door becomes the folder's owner before it opens anything
// there, or refuses. A file root left there would cost every later door of that user its
// records and its socket.
#include "session/folder_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string SystemReason(int err) { return std::strerror(err); }

// An inherited runtime folder (/run/user/0 after runuser) is not the new user's: without it the
// door keeps its socket in the door folder.
void LeaveForeignRuntimeDir(uid_t uid) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (dir != nullptr && (stat(dir, &st) != 0 || st.st_uid != uid)) unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

std::string RunAsFolderOwner() {
  if (geteuid() != 0) return "";
  struct stat folder {};
  if (stat(".", &folder) != 0 || folder.st_uid == 0) return "";  // root's own folder: root's door
  const std::string where =
      "started as root in a door folder of uid " + std::to_string(folder.st_uid);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int err = getpwuid_r(folder.st_uid, &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr)
    return where + ", which names no user" + (err != 0 ? " (" + SystemReason(err) + ")" : "") +
           ": run the door as the folder's owner";
  const std::string name = entry.pw_name;
  if (initgroups(entry.pw_name, entry.pw_gid) != 0 || setgid(entry.pw_gid) != 0 ||
      setuid(entry.pw_uid) != 0)
    return where + " (" + name + "), which the door could not become: " + SystemReason(errno);
  if (setuid(0) == 0) return where + " (" + name + "), but root could be taken back";
  LeaveForeignRuntimeDir(entry.pw_uid);
  setenv("HOME", entry.pw_dir, 1);
  setenv("USER", entry.pw_name, 1);
  setenv("LOGNAME", entry.pw_name, 1);
  return "";
}
