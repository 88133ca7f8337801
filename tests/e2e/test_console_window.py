"""The sysop's window and the caller: the window closed on the interactive shell that started the
door (the shell's SIGHUP and the kernel's are the console's, not the caller's), a TRIWAVES_CONSOLE
terminal that goes away (the door stays reachable), and a TRIWAVES_CONSOLE terminal left at a
shell prompt (a warning)."""

import ctypes
import fcntl
import os
import signal
import subprocess
import termios
import time
import unittest

from harness import BINARY, Door, DoorDir

CLOCK = "2026-12-23T10:00:00"
PR_SET_CHILD_SUBREAPER = 36
BASH = "/bin/bash"


def become_subreaper():
    """A door whose shell has gone is handed to this process, so its exit status can be read."""
    libc = ctypes.CDLL(None, use_errno=True)
    return libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def wait_status(pid, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.02)
    raise AssertionError("the door did not end")


def kill_if_running(pid):
    try:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass


@unittest.skipUnless(os.access(BASH, os.X_OK), "needs bash")
class TheWindowClosedOnTheShell(unittest.TestCase):
    """The README's trial: an interactive shell in the sysop's window starts the door on listen:,
    a caller comes in, and the sysop closes the window."""

    def setUp(self):
        if not become_subreaper():
            self.skipTest("prctl(PR_SET_CHILD_SUBREAPER) refused")

    def test_the_caller_stays_served(self):
        # The window closed at once, and a terminal that sends the shell SIGHUP just before it
        # closes the tty (the shell passes it on while the console is still there).
        for shell_signalled_first in (False, True):
            with self.subTest(shell_signalled_first=shell_signalled_first), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")
                shell = Door(["--norc", "--noprofile", "-i"], binary=BASH, cwd=d.path,
                             caller="listen", clock=CLOCK, env={"PS1": "$ ", "HISTFILE": "/dev/null"})
                self.addCleanup(shell.close)
                shell.wait_for("$")
                shell.type("%s DOOR.SYS\r" % BINARY)
                shell.wait_for("Press [Enter] to continue...", where="caller")
                door_pid = children_of(shell.pid)
                self.assertEqual(len(door_pid), 1, door_pid)
                door_pid = door_pid[0]
                self.addCleanup(kill_if_running, door_pid)

                if shell_signalled_first:
                    os.kill(shell.pid, signal.SIGHUP)
                    time.sleep(0.05)
                shell.close_console()
                self.assertNotEqual(shell.wait_exit(), None)  # the shell is gone
                shell.caller.enter()
                shell.wait_for("Selection -=>", where="caller")
                shell.caller.send(b"Q")
                shell.caller.enter()
                shell.wait_for("Please wait for the BBS to reload . . .", where="caller")
                self.assertEqual(wait_status(door_pid), 0)
                self.assertFalse(shell.caller.screen.contains("Carrier"), shell.dump())
                self.assertEqual(d.error_log(), [], "no false Dropped Carrier")


class ATerminalNamedForTheConsole(unittest.TestCase):
    def open_pane(self):
        master, slave = os.openpty()
        self.addCleanup(lambda: [os.close(fd) for fd in (master, slave) if _is_open(fd)])
        return master, slave, os.ttyname(slave)

    @unittest.skipUnless(os.access(BASH, os.X_OK), "needs bash")
    def test_a_pane_at_a_shell_prompt_is_warned_of(self):
        # A shell at its prompt on the pane reads the keys typed there too; a pane running a
        # program that reads nothing (sleep) is the door's alone.
        for program, warned in (([BASH, "--norc", "--noprofile", "-i"], True),
                                (["sleep", "60"], False)):
            with self.subTest(program[0]), DoorDir() as d:
                master, slave, name = self.open_pane()

                def take_the_pane():
                    fcntl.ioctl(0, termios.TIOCSCTTY, 0)

                pane = subprocess.Popen(program, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True, preexec_fn=take_the_pane,
                                        env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                             "PS1": "$ ", "HISTFILE": "/dev/null"})
                self.addCleanup(lambda p=pane: (p.kill(), p.wait()))
                self._wait_foreground(slave, pane.pid)
                d.write_door_sys(name="JOHN SMITH")
                with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK,
                          env={"TRIWAVES_CONSOLE": name}) as door:
                    door.wait_prompt("Press [Enter] to continue...", where="caller")
                    door.caller.enter()
                    door.wait_prompt("Selection -=>", where="caller")
                    door.caller.send(b"Q")
                    door.caller.enter()
                    self.assertEqual(door.wait_exit(), 0)
                    notice = ("TRIWAVES_CONSOLE=%s has bash in its foreground: the keys typed "
                              "there go to both (start `sleep infinity` in it first)" % name)
                    self.assertEqual(door.stderr_text().count(notice), 1 if warned else 0,
                                     door.stderr_text())
                    self.assertEqual(d.error_log(), [], "a notice is no record of the log")
                    self.assertFalse(door.caller.screen.contains("TRIWAVES_CONSOLE"))

    @staticmethod
    def _wait_foreground(slave, pid):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[5]) == pid:  # tpgid: the program has the pane's foreground
                    return
            except (OSError, IndexError):
                pass
            time.sleep(0.02)
        raise AssertionError("the pane's program never took its foreground")


def _is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
