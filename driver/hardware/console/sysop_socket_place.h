// Where the doors' sockets live and how they are named: one folder that only the door's user
// can enter, a socket per door named after its node and process. The door and the sysop's tools
// check a folder and a socket the same way. Internal to driver/hardware.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <string>
#include <vector>

namespace hw {

// $XDG_RUNTIME_DIR/triwaves when XDG_RUNTIME_DIR names a folder of this user (one inherited from
// another user, /run/user/0 after runuser, is not), else TRIWAVES.run in the working directory
// (the door's directory).
std::string DoorSocketFolder();
// The folders the sysop's tools look in besides the doors' registers: the folder above, and
// TRIWAVES.run here as well (a door that a service started without XDG_RUNTIME_DIR).
std::vector<std::string> SocketFoldersToSearch();
constexpr char kLocalSocketFolder[] = "TRIWAVES.run";

// Opens `folder` when it is a real folder (no link at its last step) that nobody but its owner
// can enter, owned by `owner` (any owner when `owner` is -1); its owner in `found`. -1 with the
// reason otherwise (ENOENT left in errno for a folder that is not there).
int OpenPrivateFolder(const std::string& folder, uid_t owner, uid_t& found, std::string& why);
// Makes the folder (mode 0700) or checks the one there, as above for this user.
int MakePrivateFolder(const std::string& folder, std::string& why);

// "node1.4242.sock"; the node is digits only (anything else names node 0).
std::string SocketFileName(const std::string& node, pid_t pid);
bool ReadSocketFileName(const std::string& name, std::string& node, pid_t& pid);
std::string SafeNode(const std::string& node);

// The process has ended (or is a zombie nobody has waited for yet).
bool ProcessGone(pid_t pid);

// The names of the opened folder's entries, sorted, read through a descriptor of its own.
std::vector<std::string> FolderEntryNames(int folderFd);
// `name` in the opened folder is a socket itself (not a link to one, not a file) of `owner`.
bool EntryIsSocket(int folderFd, const std::string& name, uid_t owner);
// A connected stream socket (non-blocking) to `name` in the opened folder, reached through the
// descriptor so that nothing on the way is looked up again; -1 with errno set.
int ConnectInFolder(int folderFd, const std::string& name);
// The other end of a connected socket is process `pid` of user `uid`.
bool PeerIs(int fd, uid_t uid, pid_t pid);
// Removes `name` from the opened folder only when it is proved a dead door's: a socket, its
// process gone, and it refuses a connection. (A door's socket gets its name only once it
// listens.) True when it was removed.
bool RemoveDeadDoorSocket(int folderFd, const std::string& name, uid_t owner, pid_t pid);

bool SocketAddress(const std::string& path, sockaddr_un& address);

}  // namespace hw
