// Who handed the door its stdin/stdout: a program (a BBS on a pty of its own, a socket) or a
// sysop's shell. A BBS that writes "local" into its drop file for a door it runs on its own pty
// still has its caller there.
#include <sys/socket.h>
#include <unistd.h>

#include "driver/machine.h"

bool StdioHandedOverByProgram() {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &length) == 0) return true;
  if (!isatty(STDIN_FILENO)) return false;
  // forkpty and node-pty make the spawned program the leader of the terminal's new session; a
  // wrapper script without job control keeps the door in that leader's group. An interactive
  // shell leads the session itself and runs each job in a group of its own.
  // (Asked as the session and the foreground group rather than through TIOCGSID, which some
  // emulators, qemu-user among them, answer wrongly; tcgetpgrp answers only for the process's
  // own controlling terminal.)
  const pid_t group = getpgrp();
  return getsid(0) == group && tcgetpgrp(STDIN_FILENO) == group;
}
