"""The sysop's chat with a caller on a socket, and a caller who hangs up (or whose line gets
SIGHUP) at a prompt, at the graph's "<pause>" and during a chat."""

import re
import signal
import unittest

from harness import BACKSPACE, ENTER, ESC, F1, F7, LEFT, UP, Door, DoorDir

DROP_LINE = re.compile(r"^John Smith Dropped Carrier on \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d$")


class DoorWithCaller:
    """A DOOR.SYS caller on a socket pair, the sysop on the console pty."""

    def __init__(self, test, charset=None):
        self.dir = DoorDir(bbs_name="TEST BBS")
        test.addCleanup(self.dir.cleanup)
        self.dir.write_door_sys(name="JOHN SMITH", minutes=45)
        self.door = Door(["DOOR.SYS"], cwd=self.dir.path, caller="fd", charset=charset)
        test.addCleanup(self.door.close)
        self.door.wait_for("Press", where="caller")

    def caller_answers(self, prompt, answer):
        """Waits for the prompt on the caller's screen (the prompt discards earlier bytes), then
        the caller types the answer and Enter."""
        self.door.wait_prompt(prompt, where="caller")
        self.door.caller.send(answer)
        self.door.caller.enter()

    def assert_dropped_and_gone(self, test):
        test.assertEqual(self.door.wait_exit(timeout=5), 0)
        test.assertTrue(self.door.console.contains("Carrier Dropped - Returning to TEST BBS"),
                        self.door.dump())
        log = self.dir.error_log()
        test.assertEqual(len(log), 1, log)
        test.assertRegex(log[0], DROP_LINE)
        self.door.assert_console_restored()


class ChatTest(unittest.TestCase):
    def test_chat_both_ways(self):
        d = DoorWithCaller(self)
        door = d.door
        door.type(F7)
        door.wait_for("<Chat Mode Engaged>", where="caller")
        door.wait_for("Sysop, press ESC to exit.")
        self.assertFalse(door.caller.screen.contains("Sysop, press"))  # the sysop's alone

        door.caller.send(b"hi")
        door.caller.enter()
        door.wait_for("hi")
        row, _ = door.console.find("hi")
        self.assertEqual(door.console.colour(row, 1), (11, 0))  # the caller in bright cyan

        # A lone Esc (nothing follows it for longer than a key's bytes take) is swallowed: the
        # caller cannot end the chat.
        start = len(door.caller.screen.raw)
        door.caller.send(b"k\x1b")
        door.wait_for_bytes(b"k", start=start)  # the echo: the door has read both
        door.wait_quiet(0.2)
        door.caller.send(b"jx\x08")
        door.wait_until(lambda: door.console.contains("kj") and not door.console.contains("kjx"),
                        "the caller's erased character")
        door.type(b"vw")
        door.type(BACKSPACE)
        door.type(LEFT)
        door.wait_for_bytes(b"K")  # the arrow key's scan code reaches the caller, its NUL does not
        door.wait_quiet(0.2)
        self.assertTrue(door.console.contains("kjv"), door.dump())
        self.assertFalse(door.console.contains("kjvw"), door.dump())
        self.assertTrue(door.caller.screen.contains("kjv"), door.dump())
        self.assertNotIn(b"<Chat Mode Ended>", door.caller.screen.raw)

        door.type(ESC)
        ended = door.wait_for_bytes(b"<Chat Mode Ended>")
        door.wait_for_bytes(b" to continue...", start=ended)
        door.wait_until(door.waiting_for_input, "the chat's page pause", step=0.005)
        door.caller.enter()  # the chat's page pause
        door.wait_quiet(0.2)
        door.wait_until(door.waiting_for_input, "the title prompt", step=0.005)
        door.caller.enter()  # the title prompt it interrupted
        d.caller_answers("Selection -=>", b"Q")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(d.dir.error_log(), [])

    def test_the_sysops_keys_send_the_caller_no_control_bytes(self):
        # Arrows, function keys and Alt give NUL and a scan code; Ctrl-S, Ctrl-G, Ctrl-A and Tab
        # are control bytes of their own. The caller's terminal gets only what it can show: the
        # scan codes' letters, and CR, LF and BS of the chat's own line breaks and erasing.
        d = DoorWithCaller(self)
        door = d.door
        door.type(F7)
        door.wait_for("Sysop, press ESC to exit.")
        start = len(door.caller.screen.raw)
        for key in (b"a", UP, F1, b"\x1bq", b"\x1bx", b"\x13", b"\x07", b"\x01", b"\t", b"b",
                    BACKSPACE, ENTER, b"z"):
            door.type(key)
        door.wait_for_bytes(b"z", start=start)
        door.wait_quiet(0.2)
        sent = door.caller.screen.raw[start:]
        plain = re.sub(rb"\x1b\[[0-9;]*m", b"", sent)  # the colour codes
        self.assertEqual(plain, b"aH;-b\x08 \x08\n\r\n\rz", sent)
        self.assertEqual(re.findall(rb"[\x00-\x07\x09\x0b\x0c\x0e-\x1f\x7f]", plain), [])
        # The sysop's own screen shows every key, the control bytes as their glyphs.
        self.assertTrue(door.console.contains("a H ; \u25ba -\u203c\u2022\u263a\u25cb"), door.dump())
        door.type(ESC)
        door.wait_for("<Chat Mode Ended>", where="caller")

    def test_space_beyond_column_72_breaks_the_line(self):
        # Whoever types, the space ends the line on both screens. The sysop's screen shows it at
        # the end of the line; the caller gets the line break first and the space behind it, so
        # there the next line starts with it, one column in.
        for who in ("caller", "sysop"):
            with self.subTest(who=who):
                d = DoorWithCaller(self)
                door = d.door
                door.type(F7)
                door.wait_for("Sysop, press ESC to exit.")
                text = b"far away " * 8 + b"into the night"
                door.caller.send(text) if who == "caller" else door.type(text)
                for where, column in (("console", 1), ("caller", 2)):
                    row, found = door.wait_for("the night", where=where)
                    self.assertEqual(found, column, door.dump())
                    self.assertEqual(door.screen(where).row(row - 1).rstrip(),
                                     ("far away " * 8 + "into").rstrip(), door.dump())
                # The break as the door's new line always sends it: LF CR, white, then the text.
                self.assertRegex(bytes(door.caller.screen.raw),
                                 rb"o\n\r\x1b\[1;37;40m \x1b\[1;3[67];40mt\x1b")
                door.type(ESC)
                door.wait_for("<Chat Mode Ended>", where="caller")


class ChatBurstTest(unittest.TestCase):
    # Two- and three-byte characters in UTF-8: accents, "\u2265", shades, box drawing.
    TEXT = "caf\u00e9 ol\u00e9, \u00e7a va? \u2265\u00bd \u2591\u2592\u2593 \u250c\u2500\u253c\u2524\u256c"

    def assert_line_on_both_screens(self, door, text):
        for where in ("console", "caller"):
            row, _ = door.wait_for(text, where=where)
            self.assertEqual(door.screen(where).row(row).rstrip(), text, door.dump())

    def test_every_key_of_a_burst_shows_on_both_screens(self):
        # A code page 437 caller and a UTF-8 one; the text in one burst and key by key.
        for charset, encoding in ((None, "cp437"), ("utf8", "utf-8")):
            for keywise in (False, True):
                with self.subTest(charset=encoding, keywise=keywise):
                    door = DoorWithCaller(self, charset=charset).door
                    door.type(F7)
                    door.wait_for("Sysop, press ESC to exit.")
                    if keywise:
                        for i, ch in enumerate(self.TEXT):
                            door.caller.send(ch.encode(encoding))
                            door.wait_for(self.TEXT[:i + 1], where="caller")
                    else:
                        door.caller.send(self.TEXT.encode(encoding))
                    self.assert_line_on_both_screens(door, self.TEXT)
                    # Four BS in one burst erase four characters, and the rest still shows.
                    door.caller.send(b"\rtypo" + b"\b" * 4 + b"hello there")
                    self.assert_line_on_both_screens(door, "hello there")
                    door.type(ESC)
                    door.wait_for("<Chat Mode Ended>", where="caller")


class CarrierTest(unittest.TestCase):
    def test_hang_up_at_a_prompt(self):
        d = DoorWithCaller(self)
        d.door.caller.hangup()
        d.assert_dropped_and_gone(self)

    def test_sighup_is_a_lost_carrier(self):
        d = DoorWithCaller(self)
        d.door.signal(signal.SIGHUP)
        d.assert_dropped_and_gone(self)

    def test_hang_up_at_the_graph_pause(self):
        d = DoorWithCaller(self)
        d.caller_answers("Press", b"")
        d.caller_answers("Selection -=>", b"B")
        d.caller_answers("Use this month for start of graph", b"")
        d.caller_answers("Month (1 - 12)", b"8;15;1960")
        d.caller_answers("How many days", b"60")
        d.caller_answers("non-stop", b"")
        d.door.wait_for("<pause>", where="caller")
        d.door.caller.hangup()
        d.assert_dropped_and_gone(self)

    def test_hang_up_in_chat_ends_it_and_the_door(self):
        # The sysop has walked away: nobody presses Esc, and the node is free all the same.
        d = DoorWithCaller(self)
        door = d.door
        door.type(F7)
        door.wait_for("Sysop, press ESC to exit.")
        door.caller.hangup()
        d.assert_dropped_and_gone(self)


if __name__ == "__main__":
    unittest.main()
