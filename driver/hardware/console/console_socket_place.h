// Where the doors' sockets live and how they are named: one folder that only the door's user
// can enter, a socket per door named after its node and process. Internal to driver/hardware.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <string>
#include <vector>

namespace hw {

// $XDG_RUNTIME_DIR/triwaves when XDG_RUNTIME_DIR names a folder, else TRIWAVES.run in the
// working directory (the door's directory).
std::string DoorSocketFolder();
// Where the sysop's tools look: the folder above, and TRIWAVES.run here as well (a door that a
// service started without XDG_RUNTIME_DIR).
std::vector<std::string> SocketFoldersToSearch();

// Makes the folder (mode 0700) or checks the one there: a real folder of this user that nobody
// else can enter. False with the reason otherwise.
bool MakePrivateFolder(const std::string& folder, std::string& why);

// "node1.4242.sock"; the node is digits only (anything else names node 0).
std::string SocketFileName(const std::string& node, pid_t pid);
bool ReadSocketFileName(const std::string& name, std::string& node, pid_t& pid);
std::string SafeNode(const std::string& node);

// The process has ended (or is a zombie nobody has waited for yet).
bool ProcessGone(pid_t pid);
// A socket nobody listens on: its door was killed. (A door's socket gets its name only once it
// listens.) Such a socket is removed by whoever finds it.
bool SocketIsStale(const std::string& path);

// A connected stream socket to `path` (non-blocking), or -1 with errno set.
int ConnectToSocket(const std::string& path);
bool SocketAddress(const std::string& path, sockaddr_un& address);

}  // namespace hw
