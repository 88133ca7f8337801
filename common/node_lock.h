// A node number for each caller of a door server: the lowest from 1 up whose lock file no
// running door holds. The lock is the kernel's (flock), so it goes with the process however the
// process ends, a killed one included, and a later caller takes the number again.
#pragma once

#include <string>

// Takes the lowest free node from 1 to `most`, its lock file NUMBER in `folder` (made, mode
// 0700, when missing), and holds it for the rest of the process. 0 when every node is held;
// -1 when the folder cannot be used, `error` then saying why in words.
int TakeLowestFreeNode(const std::string& folder, int most, std::string& error);
