// A door started as root in a BBS user's folder runs as that user: every file it makes there
// (TRIWAVES.ERR, TRIWAVES.run) is then the user's, as the user's own doors need them.
#pragma once

#include <string>

// Called before the door opens anything in its folder. Started as root in a folder of another
// user, takes that user's uid, gid and groups (and leaves a XDG_RUNTIME_DIR that is not the
// user's). Returns why it cannot (no such user, the change refused), in words; empty when the
// door may go on (as that user, or as who it was).
std::string RunAsFolderOwner();
