"""A door waiting at a prompt sleeps until its next deadline instead of waking by the second,
and still shows each figure when it is due: the idle warning at 120 seconds, the limit at 180,
and the minutes on the status line as they change. The door's clock runs 20 times faster here
(TRIWAVES_CLOCK), so a door second is 50 ms of real time."""

import time
import unittest

from harness import Door, DoorDir

RATE = 20
CLOCK = "2026-12-23T10:00:00x%d" % RATE


class DeadlinesOnTime(unittest.TestCase):
    def test_the_idle_warning_the_limit_and_the_minutes_come_when_due(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH", minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                # The door starts waiting between the Enter and the harness seeing the prompt:
                # a figure is early only if it comes before its time counted from the Enter, and
                # late only if it comes after its time counted from the prompt seen.
                entered = time.monotonic()
                door.caller.enter()
                door.wait_prompt("Selection -=>", where="caller")
                asked = time.monotonic()
                minutes = int(door.status_rows()[0].split()[-2].strip("\u2588"))

                def door_seconds(since):
                    return (time.monotonic() - since) * RATE

                door.wait_until(lambda: door.status_rows()[0].split()[-2].strip("\u2588")
                                != str(minutes), "the minutes to change", timeout=5)
                self.assertLess(door_seconds(asked), 61, "a minute at most after the prompt")
                door.wait_for("You have 1 minute to enter a command", where="caller", timeout=10)
                self.assertGreater(door_seconds(entered), 119)
                self.assertLess(door_seconds(asked), 121.5)
                door.wait_for("You are now being returned to the BBS.", where="caller",
                              timeout=10)
                self.assertGreater(door_seconds(entered), 179)
                self.assertLess(door_seconds(asked), 181.5)
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
