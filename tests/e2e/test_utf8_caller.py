"""A caller on a UTF-8 terminal: the graph's lines arrive as box-drawing characters, and a
non-ASCII character typed at a prompt is ignored rather than spoiling the answer, even one whose
code page 437 byte is a control byte or an overlong form of an ASCII one."""

import unittest

from harness import Door, DoorDir


class Utf8Caller(unittest.TestCase):
    def test_graph_lines_and_typed_accents(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH", minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", charset="utf8") as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.caller.send(b"\r")
                door.wait_for("Selection -=>", where="caller")
                # "é", "b", "⌂": the accent and the house are one ignored key each (the house
                # is DEL's glyph, yet erases nothing), so the answer is "b".
                door.caller.send("\u00e9b\u2302\r".encode("utf-8"))
                door.wait_for("Use this month for start of graph", where="caller")
                door.caller.send(b"\r")
                door.wait_for("Month (1 - 12)", where="caller")
                # ";" written in two bytes is no ";": it ends no answer, so the day is 15.
                door.caller.send(b"8;1\xc0\xbb5;1960\r")
                door.wait_for("Using Date -=>  8 15 1960", where="caller")
                door.wait_for("How many days", where="caller")
                door.caller.send(b"3\r")
                door.wait_for("non-stop", where="caller")
                door.caller.send(b"y\r")
                door.wait_for("Do Another", where="caller")

                screen = door.caller.screen
                rule = screen.find("\u2500" * 49 + "\u252c")
                self.assertIsNotNone(rule, "the scale rule with its branch")
                self.assertEqual(rule[1], 1)
                bars = [screen.row(r)[49] for r in range(rule[0] + 1, rule[0] + 4)]
                self.assertTrue(any(b == "\u2502" for b in bars),
                                "the middle line shows as a vertical line: %r" % bars)
                self.assertNotIn("\ufffd", screen.text(), "no undecodable bytes")
                # The sysop's console is unchanged: the same glyphs, drawn by the console.
                door.wait_for("\u2500" * 49 + "\u252c", where="console")
                door.caller.send(b"\r")
                door.wait_for("Selection -=>", where="caller")
                door.caller.send(b"q\r")
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
