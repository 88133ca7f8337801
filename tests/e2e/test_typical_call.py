"""The typical call: a BBS writes DOOR.SYS and hands the door a caller's socket; the caller walks
the title, a paged 30-day graph, a compatibility analysis and the instructions, then quits. Both
screens are checked as the caller and the sysop see them."""

import datetime
import re
import unittest

from harness import Door, DoorDir

CLOCK = "2026-12-23T10:00:00x10"   # ten times faster: the 5-second banner takes half a second
BAR = "\u2502"                     # code page 437 byte 179 as both terminals show it

# Physical cycle positions by phase day, from the graph's description (columns 1-based).
PHYSICAL = [50, 56, 63, 68, 72, 74, 75, 73, 70, 65, 60, 53, 46, 39, 34, 29, 26, 24, 25, 27, 31,
            36, 43]


class TypicalCall(unittest.TestCase):
    def setUp(self):
        self.dir = DoorDir(bbs_name="Test BBS", door_time=60)
        self.addCleanup(self.dir.cleanup)
        self.dir.write_door_sys(name="JOHN SMITH", baud=2400, dte=2400, security=100, minutes=45)
        self.door = Door([self.dir.file("DOOR.SYS")], cwd=self.dir.path, caller="fd",
                         clock=CLOCK)
        self.addCleanup(self.door.close)
        self.caller = self.door.caller

    def answer(self, prompt, text):
        self.door.wait_for(prompt, where="caller")
        self.caller.send(text.encode())
        self.caller.enter()

    def both_show(self, text):
        self.door.wait_for(text, where="caller")
        self.door.wait_for(text, where="console")

    def test_typical_call(self):
        door, caller, scr = self.door, self.caller, self.caller.screen

        # Title: today's date, the title centred, the BBS name as configured (upper-cased).
        door.wait_for("Press [Enter] to continue...", where="caller")
        self.assertRegex(scr.row(8), r"Wednesday    December     23rd     2026")
        self.assertEqual(scr.find("Cyclescope Ver. 1.0e")[1], 30)
        self.assertEqual(scr.find("TEST BBS")[1], 36)
        self.assertEqual(scr.colour(*scr.find("Cyclescope")), (12, 0))
        door.wait_for("Press [Enter] to continue...", where="console")
        self.assertEqual(door.console.row(8), scr.row(8))

        # The sysop's status line for this caller.
        row24, row25 = door.status_rows()
        self.assertEqual(row24[1:11], "John Smith")
        self.assertEqual(row24[59:72], "Time left -=>")
        self.assertRegex(row24[75:79], r"^ 4[0-4] $")
        self.assertEqual(row25[1:46], "<2400> <ANSI>  Sec<100>   <F7>=Chat (ESC end)")
        self.assertEqual(row25[59:77], "<F10>=DOOR.SYS BBS")
        self.assertFalse(scr.contains("Time left"), "the status line stays on the console")

        # Menu, then the graph: this month, the birth date as one type-ahead answer, 30 days.
        caller.enter()
        self.both_show("Selection -=>")
        self.answer("Selection -=>", "b")
        self.answer("Use this month for start of graph (Y/n)?", "")
        self.both_show("Using Date -=>  12 1 2026")
        self.answer("Month (1 - 12)", "8;15;1960")
        door.wait_for("Using Date -=>  8 15 1960", where="caller")
        self.answer("How many days do you want Graphed (0 - 365)?", "30")
        self.answer("Do you want this display to be non-stop (y/N)?", "")

        # Legend and heading, then the month prompt.
        door.wait_for("<pause>...<N>onstop...<Q>uit...", where="caller")
        self.assertTrue(scr.contains("Symbols Used in the Graph:"))
        self.assertTrue(scr.contains("Birth / Reference Date -=> Monday  August 15, 1960"))
        age = (datetime.date(2026, 12, 1) - datetime.date(1960, 8, 15)).days
        years = ("%.2f" % (int(age * 100 / 365) / 100)).rstrip("0").rstrip(".")
        self.assertTrue(scr.contains("Date Statistics -=> %s Years or %d days ago."
                                     % (years, age)), scr.text())
        self.assertTrue(scr.contains("Here is the graph for John Smith"))
        self.assertTrue(scr.contains("Starting on ---=> December 1 2026"))
        self.assertTrue(scr.contains("And ending on -=> December 30 2026"))
        caller.send(b" ")

        # The first page: scale header, twenty rows, "<pause>".
        door.wait_until(lambda: scr.row(23).startswith("<pause>"), "the twenty-row <pause>")
        self.assertFalse(scr.contains("<N>onstop"), "the month prompt was erased")
        self.assertEqual(scr.row(1).rstrip(), " " * 7 + "DATE" + " " * 11 + "(-)" + " " * 23
                         + "(0)" + " " * 22 + "(+)")
        self.assertEqual(scr.row(2).rstrip(), "\u2500" * 49 + "\u252c" + "\u2500" * 26)
        first = scr.row(3)
        self.assertEqual(first[:18], "Dec   1, 2026  Tue")
        # Phase day of the physical cycle on the first row, from a calendar; the intellectual
        # cycle is at its lowest (column 24) on phase day 25.
        p = PHYSICAL[age % 23]
        self.assertEqual(age % 33, 25)
        self.assertEqual(first[23], "I")
        self.assertIn(first[p - 1], "P*")
        self.assertEqual(scr.colour(3, p), (9, 0), "physical is bright blue")
        self.assertEqual(scr.colour(3, 24), (10, 0), "intellectual is bright green")
        self.assertEqual(first[49], BAR)
        self.assertEqual(first.rstrip()[-1], BAR, "nothing is drawn after the last symbol")
        self.assertEqual(scr.row(22)[:18], "     20, 2026  Sun")
        self.assertIn("<pause>", scr.row(23))
        # The sysop sees the same rows.
        door.wait_until(lambda: door.console.row(23).startswith("<pause>"), "<pause> locally")
        self.assertEqual(door.console.row(3)[:50], first[:50])
        caller.send(b" ")

        # The rest of the month, with the Christmas banner above the 25th.
        door.wait_for("Do Another (y/N)", where="caller")
        text = scr.text()
        self.assertIn(" Merry Christmas To You And Yours! ", text)
        xmas = scr.find("Merry Christmas")[0]
        self.assertTrue(scr.row(xmas + 1).startswith("     25, 2026  Fri"), scr.text())
        self.assertIn("     30, 2026  Wed", text)
        self.assertNotIn("31, 2026", text)
        caller.enter()

        # Compatibility of two dates five days apart (figures from the analysis' own table).
        self.answer("Selection -=>", "C")
        self.answer("Month (1 - 12)", "8;15;1994")
        door.wait_for("Birth Date Of Person #2:", where="caller")
        self.answer("Month (1 - 12)", "8;20;1994")
        door.wait_for("Do Another (y/N)", where="caller")
        text = scr.text()
        self.assertIn("Analysis Of Compatability For:", text)
        self.assertIn("Date -=> Monday August 15, 1994", text)
        self.assertIn("Date -=> Saturday August 20, 1994", text)
        self.assertIn("Physical     (23 - Day) 56.521%", text)
        self.assertIn("Emotional    (28 - Day) 64.285%", text)
        self.assertIn("Intellectual (33 - Day) 69.696%", text)
        self.assertIn("            Average -=> 63.50067%", text)
        door.wait_for("63.50067%", where="console")
        caller.enter()

        # Instructions, paged: 20 lines on the first page, 22 on each later one, then the
        # generic pause (unless exactly two lines followed the last page prompt).
        start = len(scr.raw)
        self.answer("Selection -=>", "i")
        page_end = re.compile(rb" to end\.")
        pause = re.compile(rb"\](?:\x1b\[[0-9;]*m)? to continue\.\.\.")
        pages = 0
        while True:
            found = {}

            def prompt():
                tail = bytes(scr.raw[start:])
                for name, rx in (("page", page_end), ("pause", pause)):
                    m = rx.search(tail)
                    if m:
                        found[name] = m.end()
                return bool(found)

            door.wait_until(prompt, "a page prompt of the instructions")
            name = min(found, key=found.get)
            start += found[name]
            if name == "page" and pages == 0:
                instructions = self.dir.read("TRIWAVES.INS").decode("cp437").split("\r\n")
                shown = [r.rstrip() for r in scr.rows()]
                self.assertIn(instructions[0].rstrip(), shown)
                self.assertIn(instructions[19].rstrip(), shown)
                if instructions[20].strip():
                    self.assertNotIn(instructions[20].rstrip(), shown)
            pages += 1
            caller.enter()
            if name == "pause":
                break
        door.wait_for("Watch for future Owlbright Releases", where="caller")
        self.both_show("Selection -=>")

        # Quit: the closing lines on both screens, the line handed back, status 0.
        self.answer("Selection -=>", "Q")
        door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(door.wait_exit(), 0)
        for s in (scr, door.console):
            self.assertTrue(s.contains("Closing the Cyclescope door . . ."), s.dump())
            self.assertTrue(s.contains("Returning to TEST BBS."), s.dump())
        door.assert_console_restored()
        self.assertEqual(door.leftover_processes(), [])
        self.assertEqual(self.dir.error_log(), [])


if __name__ == "__main__":
    unittest.main()
