// The users' registers of running doors: made and entered by the doors, read by the tools.
#include "driver/hardware/console/door_register.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/hardware/console/sysop_socket_place.h"

namespace hw {
namespace {

constexpr char kRegisterPrefix[] = "triwaves-";

std::string TemporaryFolder() {
  const char* folder = std::getenv("TRIWAVES_TMPDIR");
  return folder && folder[0] == '/' ? folder : "/tmp";
}

bool EntryIsLink(int folderFd, const std::string& name) {
  struct stat st {};
  return fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string RegisterFolder(uid_t uid) {
  return TemporaryFolder() + "/" + kRegisterPrefix + std::to_string(uid);
}

std::vector<RegisterFolderOf> RegistersToRead(std::string& pattern) {
  std::vector<RegisterFolderOf> registers;
  if (geteuid() != 0) {
    pattern = RegisterFolder(geteuid());
    registers.push_back({pattern, geteuid()});
    return registers;
  }
  pattern = TemporaryFolder() + "/" + kRegisterPrefix + "*";
  DIR* dir = opendir(TemporaryFolder().c_str());
  if (!dir) return registers;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string uid = name.substr(std::min(name.size(), std::strlen(kRegisterPrefix)));
    if (name.rfind(kRegisterPrefix, 0) != 0 || uid.empty() || uid.size() > 9 ||
        uid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    registers.push_back({TemporaryFolder() + "/" + name, static_cast<uid_t>(std::stoul(uid))});
  }
  closedir(dir);
  std::sort(registers.begin(), registers.end(),
            [](const auto& a, const auto& b) { return a.uid < b.uid; });
  return registers;
}

int OpenOwnRegister(std::string& why) {
  const int fd = MakePrivateFolder(RegisterFolder(geteuid()), why);
  if (fd >= 0) RegisteredFolders(fd);  // what dead doors left is removed
  return fd;
}

bool EnterInRegister(int registerFd, const std::string& socketName, const std::string& folder,
                     std::string& why) {
  if (EntryIsLink(registerFd, socketName)) unlinkat(registerFd, socketName.c_str(), 0);
  if (symlinkat(folder.c_str(), registerFd, socketName.c_str()) == 0) return true;
  why = RegisterFolder(geteuid()) + "/" + socketName + ": " + std::strerror(errno);
  return false;
}

std::vector<std::string> RegisteredFolders(int registerFd) {
  std::vector<std::string> folders;
  for (const std::string& name : FolderEntryNames(registerFd)) {
    std::string node;
    pid_t pid = 0;
    if (!ReadSocketFileName(name, node, pid) || !EntryIsLink(registerFd, name)) continue;
    if (ProcessGone(pid)) {
      unlinkat(registerFd, name.c_str(), 0);
      continue;
    }
    char target[4096];
    const ssize_t n = readlinkat(registerFd, name.c_str(), target, sizeof target - 1);
    if (n <= 0 || target[0] != '/') continue;
    const std::string folder(target, static_cast<std::size_t>(n));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

std::string AbsoluteFolder(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  char here[4096];
  if (!getcwd(here, sizeof here)) return folder;
  const std::string base = here;
  return base + (base.back() == '/' ? "" : "/") + folder;  // "/" itself ends in its slash
}

}  // namespace hw
