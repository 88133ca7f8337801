"""Start-up and closing of the real door: the local logon, a remote caller, the sysop's F10,
SIGTERM, the console and exit status the BBS gets back, and the caller's last bytes on every way
out."""

import signal
import os
import socket
import unittest

from harness import Door, DoorDir, ENTER, F7, F10

CLOSING = "Closing the Cyclescope door . . ."
RELOAD = "Please wait for the BBS to reload . . ."


class LocalStart(unittest.TestCase):
    def test_local_in_any_case_logs_on_and_f10_closes_with_status_0(self):
        for word in ("LOCAL", "local"):
            with self.subTest(word=word), DoorDir() as d, Door([word], cwd=d.path) as door:
                door.wait_for("Enter your name -=> ")
                door.type(b"jOHN   smith" + ENTER)
                door.wait_for("John Smith")  # the status line shows the proper-cased name
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)
                text = door.console.text()
                self.assertIn(CLOSING, text)
                self.assertIn("Returning to DOS.", text)
                self.assertIn(RELOAD, text)
                door.assert_console_restored()

    def test_sigterm_at_a_prompt_closes_through_the_closing_lines(self):
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path) as door:
            door.wait_for("Enter your name -=> ")
            door.type(b"Sysop" + ENTER)
            door.wait_for("Sysop")
            door.wait_quiet()
            door.signal(signal.SIGTERM)
            self.assertEqual(door.wait_exit(), 0)
            self.assertIn(CLOSING, door.console.text())
            door.assert_console_restored()

    def test_a_path_with_local_inside_is_a_drop_file(self):
        with DoorDir() as d, Door(["C:\\LOCAL\\DOOR.SYS"], cwd=d.path) as door:
            self.assertEqual(door.wait_exit(), 0)
            self.assertNotIn("Enter your name", door.console.text())
            self.assertTrue(any("Not found on" in line for line in d.error_log()))


class BbsLocalUser(unittest.TestCase):
    def test_connect_speed_0_runs_locally_on_stdio_without_chat(self):
        with DoorDir(door_time=60) as d:
            d.write_door_sys(name="JANE DOE", baud=0, minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path) as door:  # no line: the user is on stdin/stdout
                door.wait_for("Press [Enter] to continue...")
                self.assertRegex(door.row(24), r"Time left -=>[^0-9]*4[34]\b")  # the drop file's 45, counted one minute short
                door.type(F7)
                door.wait_quiet()
                self.assertNotIn("Chat Mode", door.console.text())
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)
                self.assertIn("Returning to TEST BBS.", door.console.text())
                door.assert_console_restored()


class RemoteStart(unittest.TestCase):
    def test_caller_sees_the_return_notice_and_closing_lines_after_f10(self):
        with DoorDir(bbs_name="Night Owl") as d:
            d.write_door_sys(name="JANE DOE", minutes=30)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
                door.wait_for("Press", where="caller")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)
                caller = door.caller.screen.text()
                self.assertIn("has requested that you return to NIGHT OWL . . .", caller)
                self.assertIn(CLOSING, caller)
                self.assertIn("Returning to NIGHT OWL.", caller)
                self.assertIn(RELOAD, caller)
                door.assert_console_restored()

    def test_enter_sent_with_a_line_feed_still_answers(self):
        with DoorDir() as d:
            d.write_door_sys(minutes=30)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", telnet=False) as door:
                door.wait_prompt("Press", where="caller")
                door.caller.send(b"\r\n")  # a raw line's Enter and line feed in one burst
                door.wait_for(">uit to BBS", where="caller")  # the Enter reached the main menu
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)


# What an ANSI caller's terminal gets last on every way out but a lost carrier: the reload line,
# its line break in bright white, then the door's own closing prefix and bright white again
# (the message after it is empty).
LAST_BYTES = (b"Please wait for the BBS to reload . . .\n\r\x1b[1;37;40m"
              b"\x1b[5;l\x1b[1;37;40m")


def quit_at_the_menu(door):
    door.wait_prompt("Press", where="caller")
    door.caller.enter()
    door.wait_prompt("Selection -=>", where="caller")
    door.caller.send(b"Q")
    door.caller.enter()


def sysop_presses_f10(door):
    door.wait_prompt("Press", where="caller")
    door.type(F10)


def waits_out_the_time(door):
    door.wait_for(">< Time Limit Exceeded ><", where="caller")


def waits_out_the_idle_limit(door):
    door.wait_prompt("Press", where="caller")
    door.wait_for("You are now being returned to the BBS.", where="caller", timeout=20)


class LastBytes(unittest.TestCase):
    # (way out, minutes the drop file gives, door clock)
    WAYS = [
        (quit_at_the_menu, 30, "2026-12-23T10:00:00"),
        (sysop_presses_f10, 30, "2026-12-23T10:00:00"),
        (waits_out_the_time, 1, "2026-12-23T10:00:00"),  # one minute, counted one short: now
        (waits_out_the_idle_limit, 30, "2026-12-23T10:00:00x100"),
    ]

    def test_every_way_out_ends_with_the_closing_prefix_in_bright_white(self):
        for caller in ("fd", "serial"):
            for way, minutes, clock in self.WAYS:
                with self.subTest(caller=caller, way=way.__name__), DoorDir() as d:
                    d.write_door_sys(minutes=minutes)
                    with Door(["DOOR.SYS"], cwd=d.path, caller=caller, clock=clock) as door:
                        way(door)
                        self.assertEqual(door.wait_exit(), 0)
                        raw = bytes(door.caller.screen.raw)
                        self.assertTrue(raw.endswith(LAST_BYTES), raw[-120:])
                        self.assertEqual(raw.count(b"\x1b[5;l"), 1)
                        door.assert_console_restored()

    def test_a_caller_who_hung_up_is_sent_no_closing_bytes(self):
        with DoorDir() as d:
            d.write_door_sys(minutes=30)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock="2026-12-23T10:00:00") as door:
                door.wait_prompt("Press", where="caller")
                before = len(door.caller.screen.raw)
                # The caller's side stops sending (the door reads the end of the line) but
                # still reads, so whatever the door sent after the drop would show here.
                line = socket.socket(fileno=os.dup(door.caller.fd))
                line.shutdown(socket.SHUT_WR)
                line.close()
                self.assertEqual(door.wait_exit(), 0)
                after = bytes(door.caller.screen.raw[before:])
                self.assertNotIn(b"\x1b[5;l", after)
                self.assertNotIn(b"Closing the", after)
                self.assertIn(CLOSING, door.console.text())


if __name__ == "__main__":
    unittest.main()
