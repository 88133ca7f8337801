"""Callers on the clients of today: an xterm-like terminal whose cursor starts anywhere, UTF-8
and code page 437 terminals told apart by asking them, Enter sent as CR LF or CR NUL, cursor and
function keys, and a TCP socket handed on stdin that needs telnet spoken to it."""

import time
import unittest

from harness import IAC, WILL, ECHO_OPT, SGA_OPT, Door, DoorDir, F10

PAUSE = b"<pause>"  # the heading's and month prompt, and the twenty-row pause
RULE = "\u2500" * 49 + "\u252c"  # the scale rule with its branch, as either terminal shows it


def door_sys(d):
    d.write_door_sys(name="JOHN SMITH", minutes=45)
    return [d.file("DOOR.SYS")]


class ScreensInPlace(unittest.TestCase):
    def test_a_cursor_that_starts_low_still_sees_the_menu_where_the_sysop_does(self):
        with DoorDir() as d:
            door = Door(door_sys(d), cwd=d.path, caller="fd", terminal="xterm", start=False)
            self.addCleanup(door.close)
            door.caller.screen.feed(b"\x1b[20;1H")  # a shell's prompt left the cursor here
            door.start()
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            door.caller.enter()
            door.wait_for("Selection -=>", where="caller")
            door.wait_for("Selection -=>")
            for text in ("Selection -=>", "Owlbright"):
                at_console = door.console.find(text)
                if at_console is None:
                    continue
                self.assertEqual(door.caller.screen.find(text), at_console, door.dump())
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)


class CharactersThatShow(unittest.TestCase):
    CASES = [
        # the caller's terminal, TRIWAVES_CHARSET, what the status line says, whether the wire
        # carries UTF-8
        ("xterm", None, "<UTF-8>", True),
        ("bbs", None, "<CP437>", False),
        ("bbs-silent", None, "<CP437>", False),  # never answers: code page 437 after the wait
        ("xterm", "utf8", "<UTF-8>", True),  # set by the sysop: not asked, shown all the same
        ("bbs", "cp437", "<CP437>", False),
    ]

    def test_the_door_asks_the_terminal_and_the_graph_lines_show(self):
        for terminal, setting, shown, utf8 in self.CASES:
            with self.subTest(terminal=terminal, setting=setting), DoorDir() as d, Door(
                    door_sys(d), cwd=d.path, caller="fd", terminal=terminal,
                    env={"TRIWAVES_CHARSET": setting}) as door:
                started = time.monotonic()
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                self.assertLess(time.monotonic() - started, 3.0)
                self.assertIn(shown, door.status_rows()[1])
                scr = door.caller.screen
                self.assertFalse(scr.contains("\u251c\u2310"), "the probe is rubbed out")
                door.caller.enter()
                door.wait_prompt("Selection -=>", where="caller")
                door.caller.send(b"B;;8;15;1960;3;Y\r")
                door.wait_for("Do Another", where="caller")
                self.assertIsNotNone(scr.find(RULE), door.dump())
                self.assertNotIn("\ufffd", scr.text(), "no undecodable bytes")
                self.assertEqual(b"\xe2\x94\x80" in scr.raw, utf8)
                self.assertEqual(scr.raw.count(b"\x1b[6n"), 0 if setting else 1, "asked once")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)

    def test_a_plain_caller_is_not_asked(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH", minutes=45, graphics="NG")
            with Door([d.file("DOOR.SYS")], cwd=d.path, caller="fd",
                      env={"TRIWAVES_CHARSET": None}) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                self.assertNotIn(b"\x1b[6n", door.caller.screen.raw)
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)


class KeysDuringTheQuestion(unittest.TestCase):
    def test_an_enter_typed_while_the_door_asks_does_not_skip_the_title(self):
        """The title's prompt, as every prompt, lets go what came before it was shown."""
        with DoorDir() as d, Door(door_sys(d), cwd=d.path, caller="fd", terminal="bbs-silent",
                                  env={"TRIWAVES_CHARSET": None}) as door:
            scr = door.caller.screen
            door.wait_until(lambda: b"\x1b[6n" in scr.raw, "the question")
            door.caller.enter()  # while the door waits for an answer that never comes
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            door.wait_quiet(0.3)
            self.assertFalse(scr.contains("Selection -=>"), door.dump())
            door.caller.enter()
            door.wait_for("Selection -=>", where="caller")
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)


class OneEnter(unittest.TestCase):
    def test_cr_lf_and_cr_nul_are_one_key_at_every_wait(self):
        for kind, enter in (("stdio", b"\r\n"), ("stdio", b"\r\x00"), ("stdio-pty", b"\r\n")):
            with self.subTest(kind=kind, enter=enter), DoorDir() as d, Door(
                    door_sys(d), cwd=d.path, caller=kind) as door:
                scr = door.caller.screen
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                door.caller.send_raw(enter)  # a single-key wait
                door.wait_prompt("Selection -=>", where="caller")
                door.caller.send_raw(b"B" + enter)  # a line prompt
                door.wait_prompt("Use this month for start of graph", where="caller")
                door.caller.send_raw(b";8;15;1960;60;N" + enter)
                door.wait_until(lambda: scr.raw.count(PAUSE) == 1, "the heading's pause")
                door.wait_until(door.waiting_for_input, "the heading's pause", step=0.005)
                door.caller.send_raw(enter)  # the heading's pause
                door.wait_until(lambda: scr.raw.count(PAUSE) == 2, "the next pause")
                door.wait_until(door.waiting_for_input, "the next pause", step=0.005)
                door.wait_quiet(0.3)
                self.assertEqual(scr.raw.count(PAUSE), 2, "the line feed was no second key")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)


class KeysThatDoNoHarm(unittest.TestCase):
    KEYS = [b"\x1b[A", b"\x1b[1;5C", b"\x1bOP", b"\x1b[15~", b"\x1bx"]

    def test_cursor_and_function_keys_are_no_answer(self):
        with DoorDir() as d, Door(door_sys(d), cwd=d.path, caller="fd") as door:
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            for key in self.KEYS:  # a single-key wait: none of them is the key it waits for
                door.caller.send_raw(key)
            door.wait_quiet(0.3)
            self.assertFalse(door.caller.screen.contains("Selection -=>"))
            door.caller.enter()
            door.wait_prompt("Selection -=>", where="caller")
            door.caller.send_raw(b"".join(self.KEYS) + b"B\r")  # a line prompt
            door.wait_for("Use this month for start of graph", where="caller")
            self.assertFalse(door.caller.screen.contains("[A"))
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)

    def test_keys_in_a_chat_show_nothing(self):
        from harness import F7, ESC
        with DoorDir() as d, Door(door_sys(d), cwd=d.path, caller="fd") as door:
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            door.type(F7)
            door.wait_for("<Chat Mode Engaged>", where="caller")
            door.wait_until(door.waiting_for_input, "the chat", step=0.005)
            door.caller.send_raw(b"a\x1b[Db\x1bOQc\r")
            door.wait_for("abc")
            self.assertFalse(door.console.contains("[D"), door.dump())
            self.assertFalse(door.console.contains("OQ"), door.dump())
            door.type(ESC)
            door.wait_for("<Chat Mode Ended>", where="caller")
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)


class TelnetWhereNobodySpeaksIt(unittest.TestCase):
    def test_a_tcp_socket_on_stdio_is_spoken_telnet_and_a_pty_is_not(self):
        will_echo = bytes([IAC, WILL, ECHO_OPT])
        for kind, telnet in (("stdio-tcp", True), ("stdio-pty", False), ("stdio", False)):
            with self.subTest(kind), DoorDir() as d, Door(door_sys(d), cwd=d.path,
                                                         caller=kind) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                if telnet:
                    self.assertTrue(door.caller.telnet.answered(WILL, ECHO_OPT))
                    self.assertTrue(door.caller.telnet.answered(WILL, SGA_OPT))
                else:
                    self.assertNotIn(will_echo, door.caller.screen.raw)
                door.caller.enter()
                door.wait_for("Selection -=>", where="caller")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)

    def test_telnet_off_keeps_a_tcp_socket_raw(self):
        with DoorDir() as d, Door(door_sys(d), cwd=d.path, caller="stdio-tcp", telnet=False,
                                  env={"TRIWAVES_TELNET": "0"}) as door:
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            self.assertNotIn(bytes([IAC]), door.caller.screen.raw)
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
