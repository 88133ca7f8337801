"""A hostile caller and a sysop's mistakes, from outside: memory a caller tries to exhaust, a
caller made deaf by XOFF and a paste, files that are not files, a console that is not a
terminal, closed descriptors, bad IRQ settings, signals, a broken error log, a hang-up in a
chat, the console going away, Alt keys, and records that say what happened."""

import errno
import os
import re
import select
import signal
import socket
import time
import unittest

from harness import ENTER, ESC, F7, F10, Door, DoorDir

CLOCK = "2026-12-23T10:00:00"
LOG_TIME = r"12-23-2026 at 10:\d\d:\d\d"
MEMORY_LIMIT_KB = 5 * 1024


def peak_memory_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def drop_file(d, **kw):
    d.write_door_sys(name="JOHN SMITH", **kw)
    return [d.file("DOOR.SYS")]


class Call:
    """A DOOR.SYS caller on a socket, at the menu."""

    def __init__(self, test, caller="fd", **door_kw):
        self.dir = DoorDir()
        test.addCleanup(self.dir.cleanup)
        self.door = Door(drop_file(self.dir), cwd=self.dir.path, caller=caller, clock=CLOCK,
                         **door_kw)
        test.addCleanup(self.door.close)
        self.caller = self.door.caller

    def to_menu(self):
        self.door.wait_prompt("Press [Enter] to continue...", where="caller")
        self.caller.enter()
        self.door.wait_prompt("Selection -=>", where="caller")
        return self


class MemoryACallerCannotExhaust(unittest.TestCase):
    FLOODS = [
        ("refused option asked again", bytes([255, 251, 24]) * 4096),   # IAC WILL TTYPE
        ("echo toggled", bytes([255, 253, 1, 255, 254, 1]) * 2048),     # IAC DO ECHO, DONT ECHO
    ]

    def test_telnet_floods_from_a_caller_who_never_reads(self):
        for name, chunk in self.FLOODS:
            with self.subTest(name):
                c = Call(self).to_menu()
                fd = c.caller.fd
                sent, stalled_since = 0, None
                # Writes until the door stops taking the caller's bytes (or 32 MB went in).
                while sent < 32 << 20:
                    try:
                        sent += os.write(fd, chunk)
                        stalled_since = None
                    except BlockingIOError:
                        stalled_since = stalled_since or time.monotonic()
                        if time.monotonic() - stalled_since > 1.0:
                            break
                        select.select([], [fd], [], 0.1)
                self.assertTrue(c.door.running())
                self.assertLess(peak_memory_kb(c.door.pid), MEMORY_LIMIT_KB, "sent %d" % sent)
                c.door.type(F10)
                self.assertEqual(c.door.wait_exit(), 0)


class XoffThenAPaste(unittest.TestCase):
    def test_the_callers_xon_always_releases_the_output(self):
        c = Call(self).to_menu()
        c.caller.send(b"\x13I")  # XOFF, then a key: its echo is held
        c.door.wait_quiet(0.3)
        c.caller.send(b"x" * 4096)  # a paste past the ring's stop mark: RTS holds the rest back
        c.door.wait_quiet(0.3)
        start = len(c.caller.screen.raw)
        c.caller.send(b"\x11")  # XON: behind the paste on the line, and still heard
        c.caller.enter()
        c.door.wait_for_bytes(b"Selection -=>", start=start)  # the answer went, the menu again
        c.door.wait_until(c.door.waiting_for_input, "the menu prompt", step=0.005)
        c.caller.send(b"Q")
        c.caller.enter()
        c.door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(c.door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
