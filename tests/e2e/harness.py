"""Runs the real triwaves binary the way a BBS and a sysop would, and reads both screens.

The sysop's console is a pty of 80 x 25 whose output a real terminal emulator (pyte) renders; the
caller, when there is one, is the far end of the transport the door was given, rendered by a
second pyte screen that behaves as a BBS terminal (code page 437 bytes, or UTF-8 with
charset="utf8"; ESC [2J also homes the cursor, as ANSI.SYS did). Everything waits
with a deadline by polling the descriptors (select); nothing sleeps a fixed time. A wait that
fails raises AssertionError with both screens printed.

    from harness import Door, DoorDir, ENTER, F10

    with DoorDir() as d:                        # temp dir: TRIWAVES.cfg (3 settings) + .INS
        d.write_door_sys(name="JOHN SMITH", minutes=45)
        with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
            door.wait_for("Press", where="caller")
            door.caller.send(b"\\r")              # the caller presses Enter
            door.type(F10)                      # the sysop sends the caller back
            assert door.wait_exit() == 0
            door.assert_console_restored()

Door(args, cwd, env=None, caller=None, clock=None, ...):
    args     the command line, e.g. ["LOCAL"] or [path of the drop file]
    caller   None (no line: stdin/stdout are the console), or a transport:
             "fd"        a socketpair; the door's end is inherited as fd N, TRIWAVES_LINE=fd:N
                         (line_env=False leaves TRIWAVES_LINE unset, for "COM0:SOCKETn" and
                         DOOR32.SYS; the fd number is door.caller_fd before the door starts,
                         see Door.reserve_fd)
             "fd-tcp"    the same over loopback TCP, the door's end the accepted one
                         ("fd-tcp-connected": the connecting one)
             "stdio"     the door's stdin/stdout are a socket; the console is a pty named by
                         TRIWAVES_CONSOLE
             "stdio-pty" the same with a pty as the caller's line (its controlling terminal)
             "tcp"       the harness listens on 127.0.0.1, TRIWAVES_LINE=tcp:127.0.0.1:PORT
             "listen"    the door listens, TRIWAVES_LINE=listen:127.0.0.1:PORT; the harness
                         connects as a telnet client and negotiates as one
             "serial"    a pty: the door gets its terminal side as its device path, the caller
                         reads the master
    telnet   whether the caller end speaks telnet (default: on for fd, tcp and listen, as the door
             does); TRIWAVES_TELNET=0 is passed when it is off for fd/tcp
    clock    TRIWAVES_CLOCK, e.g. "2026-12-23T23:50:00x60" (the door's clocks and idle sleeps run
             60 times faster); by default DEFAULT_CLOCK, a fixed day, so that no result depends
             on the day the test runs; "system" leaves the door on the machine's clock
    console  True (a pty), or False (no terminal at all: stdin /dev/null, stdout to a file)

door.console / door.caller.screen are Screen objects: .text(), .row(n) (1-based), .cursor
(row, column 1-based), .colour(row, col) -> (fg, bg) as PC colour indices, .raw (every byte
received). door.caller.send(bytes) (0xFF doubled under telnet), .send_raw(bytes), .enter(),
.hangup(). door.type(keys) types on the sysop's keyboard (F7, F10, ENTER, ESC ... below).
door.wait_for(text_or_regex, where="console"|"caller", timeout=10), door.wait_until(pred, what),
door.wait_exit(timeout) -> exit status, door.signal(sig), door.row(n), door.status_rows().

Environment: the doors get TRIWAVES_TMPDIR=REGISTER_TMPDIR, a register folder of this run's own.
TRIWAVES_BIN is the binary (default build/triwaves under TRIWAVES_SOURCE),
TRIWAVES_SOURCE the repository root (default: two folders up from this file).

The parts: screen.py (a terminal the door draws on), caller.py (the caller's end of the line),
door_launch.py (starting the door, its directory and drop files), keys.py (key and telnet bytes).
"""

from caller import Caller, DEFAULT_TIMEOUT  # noqa: F401
from door_launch import BINARY, DEFAULT_CLOCK, REGISTER_TMPDIR, SOURCE, Door, DoorDir, free_port, today_title_parts  # noqa: F401
from keys import *  # noqa: F401,F403
from screen import Screen  # noqa: F401
