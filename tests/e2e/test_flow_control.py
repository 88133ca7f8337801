"""A caller who floods the line or holds it with XOFF: the door still hears the caller afterwards,
and the sysop, the idle limit and SIGTERM can still end it. FlushInput lets go of the flow control
holding the caller back, and a send waiting for XON does not outlast the door's own ways out."""

import signal
import unittest

from harness import Door, DoorDir, F10

CLOCK = "2026-12-23T10:00:00"


class Call:
    def __init__(self, test, clock=CLOCK):
        self.dir = DoorDir()
        test.addCleanup(self.dir.cleanup)
        self.dir.write_door_sys(name="JOHN SMITH")
        self.door = Door([self.dir.file("DOOR.SYS")], cwd=self.dir.path, caller="fd",
                         clock=clock)
        test.addCleanup(self.door.close)
        self.caller = self.door.caller

    def to_menu(self):
        self.door.wait_for("Press [Enter] to continue...", where="caller")
        self.caller.enter()
        self.door.wait_prompt("Selection -=>", where="caller")


class Flood(unittest.TestCase):
    def test_a_megabyte_paste_at_the_menu(self):
        # More than the 2048-byte ring: flow control holds the caller back, and the next prompt's
        # flush must not leave it holding the caller for ever.
        c = Call(self)
        c.to_menu()
        status = c.door.status_rows()
        c.caller.send(b"x" * (1 << 20))
        c.door.wait_quiet(0.5, timeout=120)
        self.assertTrue(c.door.running())
        c.caller.send(b"Q")
        c.caller.enter()
        c.door.wait_for("Please wait for the BBS to reload . . .", where="caller", timeout=30)
        self.assertEqual(c.door.wait_exit(), 0)
        self.assertEqual(c.door.status_rows()[1], status[1])
        self.assertEqual(c.dir.error_log(), [])


class HeldByXoff(unittest.TestCase):
    # The caller presses Ctrl-S and never Ctrl-Q: the door may stop sending, but it must still end.
    WAYS = [("the sysop's F10", lambda door: door.type(F10)),
            ("SIGTERM", lambda door: door.signal(signal.SIGTERM)),
            ("the idle limit", lambda door: None)]

    def test_the_door_still_ends(self):
        for name, end in self.WAYS:
            with self.subTest(name):
                c = Call(self, clock="2026-12-23T10:00:00x60")
                c.to_menu()
                c.caller.send(b"\x13x")
                c.door.wait_quiet(0.3)
                end(c.door)
                self.assertEqual(c.door.wait_exit(8), 0)
                c.door.assert_console_restored()
                self.assertEqual(c.door.leftover_processes(), [])


if __name__ == "__main__":
    unittest.main()
