"""Each Linux BBS package's own hand-over of a native door, replayed as that package does it: the
drop file byte for byte as it writes it (its version beside it), the descriptors and terminal it
gives (a pty as node-pty or forkpty sets it up, an inherited socket, a connect-back), its
environment, and no setting of the door's own. The caller is served on the caller's screen (no
status line there, no sysop keys), with the time the drop file gives, and a hang-up is recorded as
a dropped carrier."""

import os
import re
import termios
import unittest

from harness import BINARY, F10, IAC, Door, DoorDir
from test_sysop_attach import listed

CLOCK = "2026-12-24T10:00:00"
TITLE = "Press [Enter] to continue..."
MENU = "Selection -=>"
DROPPED = re.compile(r"^John Smith Dropped Carrier on 12-24-2026 at 10:0\d:\d\d")
NO_SOCKET = ("DOOR32.SYS names telnet without a socket (handle -1): the caller is taken on "
             "stdin/stdout")


def crlf(*lines):
    return "".join("%s\r\n" % line for line in lines).encode("cp437")


def lf(*lines):
    return "".join("%s\n" % line for line in lines).encode("cp437")


# ENiGMA½ 0.5.0-beta (core/dropfile.js as of June 2026): DOOR32.SYS says telnet with no
# socket (-1) for every door, 546 minutes, "door32.sys" in lower case.
ENIGMA_DOOR32 = crlf(2, -1, 115200, "Test Board", 1, "John Smith", "jsmith", 30, 546, 1, 1)
# The same after its fix (its docs of October 2026): comm type 0 for a door on stdin/stdout, the
# handle 0; the other lines are taken as before (the docs do not list them).
ENIGMA_DOOR32_FIXED = crlf(0, 0, 115200, "Test Board", 1, "John Smith", "jsmith", 30, 546, 1, 1)
# ENiGMA½ 0.5.0-beta DOOR.SYS, its 52 lines as getDoorSysBuffer writes them.
ENIGMA_DOOR_SYS = crlf(
    "COM1:", 57600, 8, 1, 57600, "Y", "Y", "Y", "Y", "John Smith", "Anywhere", "123-456-7890",
    "123-456-7890", "NOPE", 30, 12, "12/24/26", 15360, 256, "GR", 25, "N", "1,2,3,4,5,6,7", 1,
    "01/01/99", 1, "Z", 0, 0, 0, 999999, "08/15/60", "X:\\MAIN\\", "X:\\GEN\\", "sysop",
    "jsmith", "00:05", "Y", "Y", "Y", 7, 256, "07/07/90", "09:58", "09:58", 9999, 0, 0, 0, "None",
    0, 0)
# Synchronet 3.22a for Linux (xtrn_sec.cpp, August 2026), a native door: LF endings, comm type 0
# and handle -1 for "Standard" I/O, 2 and the passthru socket for "Socket".
SBBS_ID = "Synchronet BBS for Linux  Version 3.22a"


def sbbs_door32(comm_type, handle):
    return lf(comm_type, handle, 38400, SBBS_ID, 1, "John Smith", "jsmith", 30, 40, 1, 1)


# Its DOOR.SYS (52 lines, "DOOR.SYS" type): line 1 "COM<n>:" of the node's COM port, 0 for a
# local logon (what a telnet node's port number is, the source does not make plain: 0 here),
# line 14 the user's password as it keeps it, 18 and 19 the time in seconds and minutes.
SBBS_DOOR_SYS = lf(
    "COM0:", 38400, 8, 1, 38400, "Y", "Y", "Y", "Y", "John Smith", "Springfield", "555-1212",
    "555-1212", "SECRET", 30, 12, "12/20/26", 2400, 40, "GR", 24, "N", "", 0, "12/31/99", 1, "Z",
    0, 0, 0, 999, "08/15/60", "/sbbs/node1/", "/sbbs/data/", "Sysop", "jsmith", "00:00", "Y",
    "N", "Y", 7, 0, "12/20/26", "09:58", "21:10", 100, 0, 0, 0, "", 0, 0)

# WWIV 5.9 for Linux (bbs/dropfile.cpp, May 2026): comm type 0 for every caller, the caller's
# socket as the handle, the time left in seconds where minutes belong (the door's DOORTIME caps
# it), "door32.sys" in lower case, LF endings.
def wwiv_door32(handle):
    return lf(0, handle, 38400, "WWIV 5.9.0", 1, "John Smith", "jsmith", 30, 60 * 40, 1, 1)


def node_pty_termios():
    """The terminal node-pty 1.x gives the program it spawns (src/unix/pty.cc), set in the child
    before exec: cooked, echo, signals, 38400 baud, no IUTF8 (ENiGMA passes encoding: null)."""
    attrs = termios.tcgetattr(0)
    attrs[0] = termios.ICRNL | termios.IXON | termios.IXANY | termios.IMAXBEL | termios.BRKINT
    attrs[1] = termios.OPOST | termios.ONLCR
    attrs[2] = termios.CREAD | termios.CS8 | termios.HUPCL
    attrs[3] = (termios.ICANON | termios.ISIG | termios.IEXTEN | termios.ECHO | termios.ECHOE
                | termios.ECHOK | termios.ECHOKE | termios.ECHOCTL)
    attrs[4] = attrs[5] = termios.B38400
    cc = attrs[6]
    for name, value in (("VEOF", 4), ("VERASE", 0x7F), ("VWERASE", 23), ("VKILL", 21),
                        ("VREPRINT", 18), ("VINTR", 3), ("VQUIT", 0x1C), ("VSUSP", 26),
                        ("VSTART", 17), ("VSTOP", 19), ("VLNEXT", 22), ("VDISCARD", 15),
                        ("VMIN", 1), ("VTIME", 0)):
        cc[getattr(termios, name)] = bytes([value])
    termios.tcsetattr(0, termios.TCSANOW, attrs)


def forkpty_ttydef():
    """glibc's TTYDEF_* terminal, which Synchronet (Standard I/O) and WWIV (STDIO) hand forkpty:
    7 bits with parity and ISTRIP, the door must make it 8 bits raw itself."""
    attrs = termios.tcgetattr(0)
    attrs[0] = (termios.BRKINT | termios.ISTRIP | termios.ICRNL | termios.IMAXBEL | termios.IXON
                | termios.IXANY)
    attrs[1] = termios.OPOST | termios.ONLCR
    attrs[2] = termios.CREAD | termios.CS7 | termios.PARENB | termios.HUPCL
    attrs[3] = (termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN | termios.ECHOE
                | termios.ECHOKE | termios.ECHOCTL)
    termios.tcsetattr(0, termios.TCSANOW, attrs)


def stderr_too(setup):
    """node-pty and WWIV's forkpty leave stderr on the pty as well; Synchronet pipes it to its log."""
    def both():
        setup()
        os.dup2(0, 2)
    return both


# A door on the BBS's own pty: (what, file name, bytes, pty set-up, environment the BBS adds,
# command line through a shell (WWIV's /bin/bash -c), the minutes the caller has)
ON_A_PTY = [
    ("ENiGMA½ 0.5.0-beta, io: stdio, DOOR32", "door32.sys", ENIGMA_DOOR32,
     stderr_too(node_pty_termios), {"TERM": "xterm"}, False, 546),
    ("ENiGMA½ after its fix, io: stdio, DOOR32", "door32.sys", ENIGMA_DOOR32_FIXED,
     stderr_too(node_pty_termios), {"TERM": "xterm"}, False, 546),
    ("ENiGMA½ 0.5.0-beta, io: stdio, DOOR", "DOOR.SYS", ENIGMA_DOOR_SYS,
     stderr_too(node_pty_termios), {"TERM": "xterm"}, False, 256),
    ("Synchronet 3.22a, Standard I/O, DOOR32", "DOOR32.SYS", sbbs_door32(0, -1), forkpty_ttydef,
     {"TERM": "pc3", "SBBSNODE": "/sbbs/node1/", "SBBSNNUM": "1"}, False, 40),
    ("Synchronet 3.22a, Standard I/O, DOOR.SYS", "DOOR.SYS", SBBS_DOOR_SYS, forkpty_ttydef,
     {"TERM": "pc3", "SBBSNODE": "/sbbs/node1/", "SBBSNNUM": "1"}, False, 40),
    ("WWIV 5.9, STDIO, DOOR32", "door32.sys", wwiv_door32(7), stderr_too(forkpty_ttydef),
     {"TERM": "ansi"}, True, 600),
]


class OnTheBbsPty(unittest.TestCase):
    def test_each_package_runs_the_door_on_a_pty_of_its_own(self):
        for what, name, content, setup, env, shell, minutes in ON_A_PTY:
            with self.subTest(what), DoorDir(door_time=600) as d:
                path = d.file(name)
                with open(path, "wb") as f:
                    f.write(content)
                args = [path]
                binary = BINARY
                if shell:
                    binary, args = "/bin/bash", ["-c", "'%s' '%s'" % (BINARY, path)]
                door = Door(args, cwd=d.path, caller="stdio-pty", console=False, clock=CLOCK,
                            env=dict(env, TRIWAVES_LINE=None), preexec=setup, binary=binary,
                            start=False)
                with door:
                    door.start()
                    self.served_on_the_callers_screen(door, d, minutes)
                    log = d.error_log()
                    self.assertEqual(len(log), 1, log)
                    self.assertTrue(DROPPED.match(log[0]), log)
                    self.assertNotIn(NO_SOCKET, door.caller.screen.text())

    def served_on_the_callers_screen(self, door, d, minutes):
        door.wait_prompt(TITLE, where="caller")
        door.caller.enter()
        door.wait_prompt(MENU, where="caller")
        screen = door.caller.screen.text()
        self.assertNotIn("Time left", screen, "no status line on the caller's screen")
        # The BBS's caller is no sysop: F10 from the caller's keyboard is only a key.
        door.caller.send(b"\x1b[21~")
        door.wait_quiet(0.3)
        self.assertTrue(door.running(), door.dump())
        self.assertEqual([row[2] for row in listed(d.path)], ["%dm" % (minutes - 2)],
                         "the minutes the drop file gives, as the sysop's tools show them")
        door.caller.hangup()
        self.assertEqual(door.wait_exit(), 0)


class SocketsTheBbsHandsOver(unittest.TestCase):
    def test_a_socket_a_bridge_and_a_connect_back(self):
        # (what, transport, drop file name, its bytes ({fd}: the handle), command line before the
        #  drop file's path, telnet on the caller's side, the console a pty nobody reads)
        cases = [
            # The caller's own telnet socket, left in the door by a plain fork.
            ("WWIV 5.9, DOOR32 (Socket)", "fd-tcp", "door32.sys", lambda fd: wwiv_door32(fd), [],
             True, False),
            # Its passthru socket carries what its telnet layer decoded.
            ("Synchronet 3.22a, Socket I/O, DOOR32", "fd-tcp", "DOOR32.SYS",
             lambda fd: sbbs_door32(2, fd), [], False, False),
            # bivrost! connects to {srvPort} and rewrites lines 1 and 2 with the descriptor it
            # leaves open; ENiGMA's stream is decoded already, so the recipe turns telnet off.
            ("ENiGMA½ io: socket through bivrost!", "fd-tcp-connected", "DOOR32.SYS",
             lambda fd: crlf(2, fd) + ENIGMA_DOOR32.split(b"\r\n", 2)[2],
             ["TRIWAVES_TELNET=0"], False, True),
            # The door connects back to {srvPort} itself, as the recipe's args say.
            ("ENiGMA½ io: socket, a connect-back", "tcp", "door32.sys", lambda fd: ENIGMA_DOOR32,
             ["TRIWAVES_LINE=tcp:127.0.0.1:{port}", "TRIWAVES_TELNET=0"], False, True),
        ]
        for what, kind, name, content, words, telnet, console in cases:
            with self.subTest(what), DoorDir(door_time=600) as d:
                door = Door([], cwd=d.path, caller=kind, telnet=telnet, console=console,
                            clock=CLOCK, line_env=False, start=False, binary="/usr/bin/env")
                for k in ("TRIWAVES_LINE", "TRIWAVES_TELNET"):
                    door.env.pop(k, None)
                with door:
                    path = d.file(name)
                    with open(path, "wb") as f:
                        f.write(content(door.reserve_fd()))
                    port = door._listener.getsockname()[1] if kind == "tcp" else 0
                    door.args = [w.format(port=port) for w in words] + [BINARY, path]
                    door.start()
                    door.wait_prompt(TITLE, where="caller")
                    if not telnet:
                        self.assertNotIn(bytes([IAC]), door.caller.screen.raw, "no telnet")
                    door.caller.enter()
                    door.wait_prompt(MENU, where="caller")
                    self.assertNotIn("Time left", door.caller.screen.text())
                    if console:
                        # The pty the BBS left on stdin/stdout, which nobody reads, shows the
                        # status line with ENiGMA's 546 minutes.
                        door.wait_for("Time left", where="console")
                        self.assertRegex(" ".join(door.status_rows()), r"Time left -=>\W*544\b")
                    else:
                        self.assertEqual([row[2] for row in listed(d.path)],
                                         ["38m" if "Sync" in what else "598m"])
                    door.caller.hangup()
                    self.assertEqual(door.wait_exit(), 0)
                    self.assertTrue(DROPPED.match(d.error_log()[-1]), d.error_log())


class WhereTheSysopIsTold(unittest.TestCase):
    def test_telnet_without_a_socket_is_said_once_beside_the_log_never_to_the_caller(self):
        # A BBS that keeps the door's stderr for its own log reads the notice there; on the pty
        # (as node-pty leaves stderr) it goes to the system log only.
        for stderr_on_the_pty in (False, True):
            with self.subTest(stderr_on_the_pty=stderr_on_the_pty), DoorDir() as d:
                path = d.file("door32.sys")
                with open(path, "wb") as f:
                    f.write(ENIGMA_DOOR32)
                setup = stderr_too(node_pty_termios) if stderr_on_the_pty else node_pty_termios
                with Door([path], cwd=d.path, caller="stdio-pty", console=False, clock=CLOCK,
                          env={"TRIWAVES_LINE": None}, preexec=setup) as door:
                    door.wait_prompt(TITLE, where="caller")
                    door.caller.hangup()
                    self.assertEqual(door.wait_exit(), 0)
                    said = door.stderr_text().count(NO_SOCKET)
                    self.assertEqual(said, 0 if stderr_on_the_pty else 1, door.stderr_text())
                    self.assertNotIn(NO_SOCKET.encode(), door.caller.screen.raw)
                    self.assertFalse(any(NO_SOCKET in r for r in d.error_log()), "no record")


class TheSysopAtTheShell(unittest.TestCase):
    def test_local_in_a_terminal_where_a_shell_runs_the_door_is_the_sysop(self):
        # An interactive shell (job control, as sh -m gives) runs each job in a group of its own:
        # whoever typed the command sits at that terminal, so comm type 0 stays a local session.
        with DoorDir() as d:
            path = d.file("DOOR32.SYS")
            with open(path, "wb") as f:
                f.write(ENIGMA_DOOR32_FIXED)
            with Door(["-mc", '"$0" "$1"; exit $?', BINARY, path], cwd=d.path, clock=CLOCK,
                      binary="/bin/sh", env={"TRIWAVES_LINE": None}) as door:
                door.wait_for(TITLE, where="console")
                door.wait_for("Local", where="console")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
