"""A sysop tries the door at the console: local logon, title with today's date, menu, quit."""

import datetime
import os
import signal
import unittest

from harness import Door, DoorDir, ENTER, today_title_parts


class LocalSessionStartToQuit(unittest.TestCase):
    def test_local_session_from_logon_to_dos(self):
        # The machine's own clock: the title's date is the day the door read, which is the day
        # before or after the prompt (midnight may pass between).
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path, clock="system") as door:
            door.wait_prompt("Enter your name -=>")
            self.assertTrue(door.console.contains("Local Mode Selected:"))
            before = datetime.date.today()
            door.type(b"jOHN   smith" + ENTER)

            door.wait_prompt("Press [Enter] to continue...")
            after = datetime.date.today()
            # Row 8 of the star figure carries the date after its third star.
            self.assertRegex(door.row(8), "|".join(
                r"\*\s+\*\s+\*    %s    %s     %s     %d" % (today_title_parts(t.year, t.month, t.day) + (t.year,))
                for t in {before, after}))
            title_at = door.console.find("Cyclescope Ver. 1.0e")
            self.assertEqual(title_at[1], 30, "centred on 79 columns")
            self.assertEqual(door.console.find("DOS")[1], 39)
            self.assertEqual(door.console.find("Press [Enter]")[1], 26)

            # The status line: who, what, how long, and the hot keys.
            row24, row25 = door.status_rows()
            self.assertEqual(row24[1:11], "John Smith")
            self.assertEqual(row24[28:48], "Cyclescope Ver. 1.0e")
            self.assertEqual(row24[59:72], "Time left -=>")
            self.assertRegex(row24[75:79], r"^ 99[78]$")
            self.assertEqual(row25[1:48], "<Local> <ANSI>  Sec<N/A>   <F7>=Chat NOT AVAIL.")
            self.assertEqual(row25[59:68], "<F10>=DOS")
            self.assertEqual(row24[0], "\u2588", "the bar is made of full blocks")
            self.assertEqual(door.console.colour(24, 1), (4, 0))
            self.assertEqual(door.console.colour(24, 2), (15, 4))
            self.assertEqual(door.console.colour(25, 2), (11, 1))
            self.assertEqual(door.console.colour(25, 3), (14, 1))
            self.assertEqual(door.console.colour(25, 80), (1, 0))

            door.type(ENTER)
            door.wait_prompt("Selection -=>")
            for item in ("<B>iorhythm", "<C>ompatability", "<I>nstructions", "<Q>uit to BBS"):
                self.assertEqual(door.console.find(item)[1], 33, item)
            self.assertEqual(door.console.colour(*door.console.find("<B>iorhythm")), (10, 0))
            b_row, b_col = door.console.find("<B>iorhythm")
            self.assertEqual(door.console.colour(b_row, b_col + 1), (14, 0), "the key is yellow")

            door.type(b"q" + ENTER)
            self.assertEqual(door.wait_exit(), 0)
            text = door.console.text()
            self.assertIn("Closing the Cyclescope door . . .", text)
            self.assertIn("Returning to DOS.", text)
            self.assertIn("Please wait for the BBS to reload . . .", text)
            closing = door.console.find("Closing the Cyclescope door")
            self.assertEqual(door.console.colour(closing[0], closing[1]), (11, 0))
            self.assertEqual(door.console.colour(closing[0], closing[1] + 12), (10, 0))
            door.assert_console_restored()
            self.assertEqual(door.leftover_processes(), [])
            self.assertEqual(d.error_log(), [])

    def test_fixed_clock_names_the_day_on_the_title(self):
        # The first of a month takes "st"; the clock the door is given decides the date.
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path, clock="2026-03-01T09:30:00") as door:
            door.wait_for("Enter your name -=>")
            door.type(b"Sysop" + ENTER)
            door.wait_for("Press [Enter] to continue...")
            self.assertRegex(door.row(8), r"Sunday    March     1st     2026")
            door.type(ENTER)
            door.wait_prompt("Selection -=>")
            door.type(b"Q" + ENTER)
            self.assertEqual(door.wait_exit(), 0)

    def test_a_smaller_or_resized_terminal_keeps_a_usable_screen(self):
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path) as door:
            door.wait_for("Enter your name -=>")
            door.type(b"Sysop" + ENTER)
            door.wait_for("Press [Enter] to continue...")
            def picture():  # the screen less the minutes-left field, which may tick meanwhile
                rows = door.console.rows()
                return rows[:23] + [rows[23][:75], rows[24]]

            def redrawn_after(mark):
                """The door drew again since `mark` and has gone back to sleep."""
                if len(door.console.raw) <= mark:
                    return False
                door.settle()
                return True

            whole = picture()
            # 60 x 20: the bottom of the screen stays in view, status line and prompt included.
            mark = len(door.console.raw)
            door.resize(60, 20)
            door.wait_until(lambda: redrawn_after(mark)
                            and door.console.row(20).startswith("\u2588<Local> <ANSI>"),
                            "the status line on the last row of the smaller terminal")
            self.assertTrue(door.console.contains("Press [Enter] to continue..."))
            # Back to 80 x 25: the same screen as before, drawn whole again.
            door.resize(80, 25)
            door.wait_until(lambda: picture() == whole, "the whole screen again")
            # Smaller and back before the door looks: the size it finds is the one it knew, but
            # the terminal lost the rows it dropped, so the door still draws everything again.
            # (Played without racing the door: the emulator loses the rows, the door only hears
            # SIGWINCH.)
            mark = len(door.console.raw)
            door.console.resize(60, 20)
            door.console.resize(80, 25)
            os.kill(door.pid, signal.SIGWINCH)
            door.wait_until(lambda: redrawn_after(mark) and picture() == whole,
                            "the whole screen after a quick shrink and grow")
            door.type(ENTER)
            door.wait_prompt("Selection -=>")
            door.type(b"Q" + ENTER)
            self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
