// Each user's register of running doors, so that the sysop's tools find a door from any folder:
// a folder of that user's that nobody else can enter, $TRIWAVES_TMPDIR/triwaves-UID (/tmp when
// unset), holding a link per door named as its socket and pointing at the socket's folder. The
// links are read, never followed; the folder they name is checked as any socket folder is.
// Internal to driver/hardware.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hw {

std::string RegisterFolder(uid_t uid);
// The register's folders the tools read: this user's, or every user's for root, each with the
// user it must belong to. `pattern`: where they were looked for, in words.
struct RegisterFolderOf {
  std::string path;
  uid_t uid;
};
std::vector<RegisterFolderOf> RegistersToRead(std::string& pattern);

// This user's register, made (0700) or checked; entries of doors that are gone are removed.
// -1 with the reason.
int OpenOwnRegister(std::string& why);
bool EnterInRegister(int registerFd, const std::string& socketName, const std::string& folder,
                     std::string& why);
// The socket folders of the doors entered in an opened register (the entries of doors that are
// gone removed on the way), without repeats.
std::vector<std::string> RegisteredFolders(int registerFd);

// `folder` from the root: a relative one is taken from the working directory.
std::string AbsoluteFolder(const std::string& folder);

}  // namespace hw
