#include "common/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int gHeldNode = -1;  // the lock file's descriptor, never closed: the lock ends with the process

}  // namespace

int TakeLowestFreeNode(const std::string& folder, int most, std::string& error) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return -1;
  }
  for (int node = 1; node <= most; ++node) {
    const std::string path = folder + "/" + std::to_string(node);
    // Not inherited by anything the door starts, so no child keeps a node after the door ends.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = path + ": " + std::strerror(errno);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      gHeldNode = fd;
      return node;
    }
    const int why = errno;
    close(fd);
    if (why != EWOULDBLOCK) {
      error = path + ": " + std::strerror(why);
      return -1;
    }
  }
  return 0;
}
