// Who handed the door its stdin/stdout: a program (a BBS on a pty of its own, a socket) or a
// sysop's shell. A BBS that writes "local" into its drop file for a door it runs on its own pty
// still has its caller there.
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "driver/machine.h"

namespace hw {

}  // namespace hw

// The services driver/machine.h declares, on the room's own state above.
using namespace hw;

bool StdioHandedOverByProgram() {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &length) == 0) return true;
  if (!isatty(STDIN_FILENO)) return false;
  // forkpty and node-pty make the spawned program the leader of the terminal's new session; a
  // wrapper script without job control keeps the door in that leader's group. An interactive
  // shell leads the session itself and runs each job in a group of its own.
  const pid_t leader = tcgetsid(STDIN_FILENO);
  return leader > 0 && leader == getpgrp();
}
