"""Line set-ups a sysop may have: an IRQ other than the port's usual one in TRIWAVES.cfg, and a
caller who pauses output with XOFF (Ctrl-S) when the BBS wants the door to end."""

import signal
import unittest

from harness import Door, DoorDir


class LineQuirks(unittest.TestCase):
    def test_configured_irq_still_brings_the_callers_keys(self):
        with DoorDir() as d:
            d.write_config(BBSNAME="TEST BBS", DOORTIME=60, COM1IRQ=5)
            d.write_door_sys(name="JOHN SMITH", minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.caller.send(b"\r")
                door.wait_for("Selection -=>", where="caller")
                door.caller.send(b"q\r")
                self.assertEqual(door.wait_exit(), 0)

    def test_sigterm_ends_a_door_held_by_xoff(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH", minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", telnet=False) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.caller.send(b"\x13x")  # XOFF, then a key whose echo cannot be sent
                # The sysop's screen shows the key; the caller's copy is held back.
                door.wait_for("continue... x", where="console")
                self.assertNotIn("continue... x", door.caller.screen.text())
                door.signal(signal.SIGTERM)
                self.assertEqual(door.wait_exit(timeout=10), 0)
                self.assertIn("Closing the Cyclescope door", door.console.text())


if __name__ == "__main__":
    unittest.main()
