"""A caller's keys as today's terminals send them and real lines bring them: Backspace as DEL,
cursor and function keys in pieces (a serial line's pacing, a link that splits a segment) or
bundled with the next key, XON behind an Esc while output is held, a cursor report byte by byte;
and the colours of rows an xterm-like terminal scrolls in. Both screens are checked."""

import time
import unittest

from harness import Door, DoorDir, F10

PAUSE = b"<pause>"
RULE = "\u2500" * 49 + "\u252c"  # the scale rule under a month's heading
MENU = "Selection -=>"
GRAPH_DIALOG = "Use this month for start of graph"
DAYS = "How many days do you want Graphed (0 - 365)?"
BAUD_2400 = 0.0042        # seconds a byte takes at 2400 baud
SOON = 0.01               # a split write's gap, well inside the wait for a sequence's rest
LATE = 0.3                # far past it: what comes then is typed on its own


def door_sys(d, **kw):
    d.write_door_sys(name="JOHN SMITH", minutes=45, **kw)
    return [d.file("DOOR.SYS")]


def write_paced(door, pieces, gap):
    """Each piece a write of its own, `gap` seconds after the one before (the door's output is
    read meanwhile)."""
    for i, piece in enumerate(pieces):
        if i:
            end = time.monotonic() + gap
            while end - time.monotonic() > 0:
                door.pump(end - time.monotonic())
        door.caller.send_raw(piece)


def row_with(screen, text):
    at = screen.find(text)
    return screen.row(at[0]).strip() if at else None


class Call:
    def __init__(self, test, **door_kw):
        self.dir = DoorDir()
        test.addCleanup(self.dir.cleanup)
        self.door = Door(door_sys(self.dir), cwd=self.dir.path, caller="fd", **door_kw)
        test.addCleanup(self.door.close)
        self.scr = self.door.caller.screen

    def to_menu(self):
        self.door.wait_prompt("Press [Enter] to continue...", where="caller")
        self.door.caller.enter()
        self.door.wait_prompt(MENU, where="caller")
        return self

    def both_rows(self, text):
        return row_with(self.scr, text), row_with(self.door.console, text)

    def answers_menu_with_b(self, test):
        """The answer typed so far is B on both screens, and Enter takes it."""
        self.door.wait_until(lambda: (self.scr.contains(MENU + " B")
                                      and self.door.console.contains(MENU + " B")), "the echo")
        self.door.wait_quiet(0.2)
        test.assertEqual(self.both_rows(MENU), (MENU + " B",) * 2, self.door.dump())
        self.door.caller.send_raw(b"\r")
        self.door.wait_prompt(GRAPH_DIALOG, where="caller")

    def end(self, test):
        self.door.type(F10)
        test.assertEqual(self.door.wait_exit(), 0)


class BackspaceAsDel(unittest.TestCase):
    # xterm, PuTTY, tmux and xterm.js send DEL for Backspace (more cases at the menu below).
    def test_36_backspace_draws_3_days(self):
        c = Call(self, clock="2026-12-23T10:00:00").to_menu()  # the graph starts in this month
        c.door.caller.send(b"B;;8;15;1960\r")
        c.door.wait_prompt(DAYS, where="caller")
        write_paced(c.door, [b"36", b"\x7f", b"\r"], SOON)
        c.door.wait_prompt("non-stop", where="caller")
        self.assertEqual(c.both_rows(DAYS), (DAYS + " 3", DAYS + " 3"), c.door.dump())
        c.door.caller.send(b"Y\r")
        c.door.wait_for("Do Another", where="caller")
        self.assertTrue(c.scr.contains("3, 2026"))
        self.assertFalse(c.scr.contains("4, 2026"), "three days, not thirty-six")
        c.end(self)


class KeysInPieces(unittest.TestCase):
    # What the caller sends at the menu, and the gap between its writes. Each answers B.
    CASES = [
        ("DEL typed, then rubbed out", [b"x", b"\x7f", b"B"], SOON),
        ("DEL in one bundle", [b"x\x7fB"], 0),
        ("DEL on an empty answer", [b"\x7f", b"B"], SOON),
        ("Up split after its Esc", [b"\x1b", b"[A", b"B"], SOON),
        ("Up split inside", [b"\x1b[", b"A", b"B"], SOON),
        ("Up then F1 at 2400 baud", [bytes([b]) for b in b"\x1b[A\x1bOPB"], BAUD_2400),
        ("Up and F5 bundled with the answer", [b"\x1b[A\x1b[15~B"], 0),
        ("a stray Esc [ and typing long after", [b"\x1b[", b"B"], LATE),
        ("a lone Esc and typing long after", [b"\x1b", b"B"], LATE),
    ]

    def test_the_answer_on_both_screens_however_the_line_brings_the_keys(self):
        for what, pieces, gap in self.CASES:
            with self.subTest(what):
                c = Call(self).to_menu()
                write_paced(c.door, pieces, gap)
                c.answers_menu_with_b(self)
                c.end(self)

    def test_a_cursor_report_byte_by_byte_still_tells_utf8(self):
        c = Call(self, terminal="xterm-silent", env={"TRIWAVES_CHARSET": None})
        c.door.wait_for_bytes(b"\x1b[6n")
        write_paced(c.door, [bytes([b]) for b in b"\x1b[7;2R"], BAUD_2400)
        c.door.wait_prompt("Press [Enter] to continue...", where="caller")
        self.assertIn("<UTF-8>", c.door.status_rows()[1])
        c.end(self)


class KeysAtASingleKeyWait(unittest.TestCase):
    def test_an_arrow_key_is_one_key_at_a_month_prompt_and_at_pause(self):
        c = Call(self).to_menu()
        c.door.caller.send(b"B;;8;15;1960;60;N\r")
        # The first wait is the month prompt, the second the twenty-row pause.
        for count, pieces in ((1, [b"\x1b[A"]), (2, [b"\x1b", b"[B"])):
            c.door.wait_until(lambda: c.scr.raw.count(PAUSE) == count, "wait %d" % count)
            c.door.settle()
            write_paced(c.door, pieces, SOON)
            c.door.wait_until(lambda: c.scr.raw.count(PAUSE) == count + 1, "the next wait")
            c.door.settle()
            c.door.wait_quiet(0.3)
            self.assertEqual(c.scr.raw.count(PAUSE), count + 1, "one key, one wait passed")
        c.end(self)


class XonBehindAnEsc(unittest.TestCase):
    # The caller holds the graph with XOFF, then lets it go with XON behind an Esc.
    CASES = [
        ("Esc and XON in one write", [b"\x1b\x11"]),
        ("Esc O, then XON a moment later", [b"\x1bO", b"\x11"]),
    ]

    def test_the_xon_releases_the_output(self):
        for what, pieces in self.CASES:
            with self.subTest(what):
                c = Call(self, telnet=False).to_menu()
                c.door.caller.send(b"B;;8;15;1960;365\r")
                c.door.wait_prompt("non-stop", where="caller")
                c.door.caller.send(b"Y\r\x13")
                c.door.wait_quiet(0.3)
                self.assertFalse(c.scr.contains("Do Another"), "XOFF holds the graph")
                write_paced(c.door, pieces, SOON)
                c.door.wait_for("Do Another", where="caller")
                c.end(self)


class TheProbeLeavesNoTrace(unittest.TestCase):
    def test_nothing_of_the_probe_shows_while_the_door_waits_for_its_answer(self):
        for terminal, glyph in (("bbs-silent", "\u251c\u2310"), ("xterm-silent", "\u00e9")):
            with self.subTest(terminal):
                c = Call(self, terminal=terminal, env={"TRIWAVES_CHARSET": None})
                c.door.wait_for_bytes(b"\x1b[6n")
                c.door.settle("the door waiting for the answer")
                self.assertFalse(c.scr.contains(glyph), c.door.dump())
                c.door.wait_prompt("Press [Enter] to continue...", where="caller")
                c.end(self)


class RowsScrolledIn(unittest.TestCase):
    # An xterm-like terminal paints a row it scrolls in with the background of the moment.
    def test_the_callers_new_rows_have_the_sysops_colours(self):
        c = Call(self, terminal="xterm").to_menu()
        c.door.caller.send(b"B;;8;15;1960;60;N\r")
        # At the third wait the graph has scrolled past a month's heading (white on blue).
        for count in (1, 2, 3):
            c.door.wait_until(lambda: c.scr.raw.count(PAUSE) == count, "wait %d" % count)
            c.door.settle()
            c.door.caller.send(b"\r")
        c.door.wait_until(lambda: c.scr.raw.count(PAUSE) == 4, "the next pause")
        c.door.settle()
        console_rows = {c.door.console.row(r): r for r in range(1, 24)}
        compared = []
        for r in range(1, c.scr.lines + 1):
            text = c.scr.row(r)
            if not text.strip() or text not in console_rows:
                continue
            compared.append(text)
            at = console_rows[text]
            caller_bg = [c.scr.colour(r, col)[1] for col in range(1, 81)]
            console_bg = [c.door.console.colour(at, col)[1] for col in range(1, 81)]
            self.assertEqual(caller_bg, console_bg, "row %d: %r\n%s" % (r, text, c.door.dump()))
        self.assertTrue(any(RULE in text for text in compared), "the row below the heading")
        c.end(self)


if __name__ == "__main__":
    unittest.main()
