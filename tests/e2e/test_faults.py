"""What a BBS machine throws at a door: callers who hang up anywhere, signals, a directory the door
cannot write, a missing instructions file, too little memory, a 1 MB paste, garbage and broken telnet from the
caller. Each ends with the closing path or carries on, exit status 0, nothing left running, the
console restored, and TRIWAVES.ERR holding what the log should hold."""

import os
import resource
import signal
import unittest

from harness import Door, DoorDir

CLOCK = "2026-12-23T10:00:00"
LOG_TIME = r"12-23-2026 at 10:\d\d:\d\d"


class Call:
    """A DOOR.SYS caller on a socket, driven to a point of the door."""

    def __init__(self, test, caller="fd", clock=CLOCK, **dir_kw):
        self.dir = DoorDir(**dir_kw)
        test.addCleanup(self.dir.cleanup)
        self.dir.write_door_sys(name="JOHN SMITH")
        self.door = Door([self.dir.file("DOOR.SYS")], cwd=self.dir.path, caller=caller,
                         clock=clock)
        test.addCleanup(self.door.close)
        self.caller = self.door.caller

    def answer(self, prompt, text):
        self.door.wait_prompt(prompt, where="caller")
        self.caller.send(text.encode())
        self.caller.enter()

    def to_menu(self):
        self.door.wait_for("Press [Enter] to continue...", where="caller")
        self.caller.enter()
        self.door.wait_prompt("Selection -=>", where="caller")

    def graph(self, days, non_stop):
        self.to_menu()
        self.answer("Selection -=>", "B")
        self.answer("Use this month for start of graph (Y/n)?", ";8;15;1960;%d;%s"
                    % (days, "Y" if non_stop else "N"))


def to_menu_prompt(c):
    c.to_menu()


def to_month_prompt(c):
    c.graph(30, non_stop=False)
    c.door.wait_for("<pause>...<N>onstop...<Q>uit...", where="caller")


def to_twenty_row_pause(c):
    to_month_prompt(c)
    c.caller.send(b" ")
    c.door.wait_until(lambda: c.caller.screen.row(23).startswith("<pause>"), "the <pause>")


def into_non_stop_graph(c):
    c.graph(365, non_stop=True)
    c.door.wait_for(", 2027", where="caller")  # rows of the next year are streaming


def to_instructions_page(c):
    c.to_menu()
    c.answer("Selection -=>", "I")
    c.door.wait_for(" to end.", where="caller")


class CallerHangsUp(unittest.TestCase):
    POINTS = [("at the menu prompt", to_menu_prompt),
              ("at the month prompt of a graph", to_month_prompt),
              ("at a twenty-row <pause>", to_twenty_row_pause),
              ("in the middle of a non-stop graph", into_non_stop_graph),
              ("at a page of the instructions", to_instructions_page)]

    def test_hangup_anywhere_ends_the_door(self):
        for name, reach in self.POINTS:
            with self.subTest(name):
                c = Call(self)
                reach(c)
                c.caller.hangup()
                self.assert_carrier_lost(c)

    def test_sighup_is_a_lost_carrier(self):
        c = Call(self)
        c.to_menu()
        c.door.signal(signal.SIGHUP)
        self.assert_carrier_lost(c)

    def test_hangup_of_a_serial_line(self):
        c = Call(self, caller="serial")
        c.to_menu()
        c.caller.hangup()
        self.assert_carrier_lost(c)

    def assert_carrier_lost(self, c):
        door = c.door
        self.assertEqual(door.wait_exit(), 0)
        self.assertTrue(door.console.contains(" Carrier Dropped - Returning to TEST BBS "),
                        door.dump())
        self.assertTrue(door.console.contains("Closing the Cyclescope door . . ."), door.dump())
        log = c.dir.error_log()
        self.assertEqual(len(log), 1, log)
        self.assertRegex(log[0], r"^John Smith Dropped Carrier on %s$" % LOG_TIME)
        door.assert_console_restored()
        self.assertEqual(door.leftover_processes(), [])


class Signals(unittest.TestCase):
    def test_sigterm_and_sigint_close_the_door_normally(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(sig).name):
                c = Call(self)
                c.to_menu()
                c.door.signal(sig)
                self.assertEqual(c.door.wait_exit(), 0)
                for where in ("console", "caller"):
                    scr = c.door.screen(where)
                    self.assertTrue(scr.contains("Closing the Cyclescope door . . ."), where)
                    self.assertTrue(scr.contains("Please wait for the BBS to reload . . ."))
                c.door.assert_console_restored()
                self.assertEqual(c.door.leftover_processes(), [])
                self.assertEqual(c.dir.error_log(), [])


@unittest.skipIf(os.environ.get("TRIWAVES_SANITIZED") == "1",
                 "a sanitizer's shadow memory needs far more address space than any limit here")
class TooLittleMemory(unittest.TestCase):
    """An address-space limit (RLIMIT_AS) from just what the door's libraries take up to a little
    more than the door needs: whichever allocation fails, before the door's start, at start-up or
    later, the door ends with status 0 and one record, never an abort. At 6 MiB it fails before
    it starts (the record alone, made without memory); a little higher it fails at start-up and
    goes through its closing lines with the cause on the console; higher still it serves."""

    LIMITS_KIB = range(6144, 6144 + 384, 32)

    def test_running_out_of_memory_ends_the_door_with_a_record(self):
        closed_in_words = []
        for kib in self.LIMITS_KIB:
            with self.subTest(kib=kib), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")

                def limit(kib=kib):
                    resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

                # The limits are measured on the door's own libraries: a preloaded one (faketime's,
                # when the suite runs as on another day) would take the address space first.
                with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK, preexec=limit,
                          env={"LD_PRELOAD": None}) as door:
                    door.wait_until(lambda: not door.running() or door.caller.screen.contains(
                        "Press [Enter] to continue..."), "the title or the door's end")
                    if door.running():
                        door.caller.hangup()
                    self.assertEqual(door.wait_exit(), 0, door.dump())
                    self.assertNotIn(b"terminate called", door.console.raw)
                    door.assert_console_restored()
                    if door.console.kept("out of memory"):
                        self.assertTrue(door.console.kept("Closing the Cyclescope door . . ."))
                        closed_in_words.append(kib)
                log = d.error_log()
                self.assertEqual(len(log), 1, log)
                # Before the door's start its clock is the system's (the record has no memory to
                # read TRIWAVES_CLOCK with), so that record's date is any.
                if kib == 6144 or kib not in closed_in_words:
                    form = r"^(Cyclescope ERROR 7 at line 0 on \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d|" \
                           r"John Smith Dropped Carrier on %s)$" % LOG_TIME
                else:
                    form = r"^Cyclescope ERROR 7 at line 0 on %s$" % LOG_TIME
                self.assertRegex(log[0], form)
                if kib == 6144:
                    self.assertTrue(log[0].startswith("Cyclescope ERROR 7 "), log)
        self.assertTrue(closed_in_words, "no limit ended the door through its closing lines")


class BrokenSurroundings(unittest.TestCase):
    def test_missing_instructions_file_is_a_logged_fatal_error(self):
        c = Call(self, instructions=False)
        c.to_menu()
        c.answer("Selection -=>", "I")
        self.assertEqual(c.door.wait_exit(), 0)
        # File not found, on the console, and still there once the door has gone.
        self.assertTrue(c.door.console.kept("Error  53 in line  0"), c.door.dump())
        self.assertTrue(c.door.console.contains("Closing the Cyclescope door . . ."))
        self.assertFalse(c.caller.screen.contains("Closing the"),
                         "after a fatal error the closing lines stay on the console")
        self.assertTrue(c.door.console.kept("TRIWAVES.INS: No such file or directory"))
        # The notice at start-up went to the console, not the log: the log has the fatal record.
        log = c.dir.error_log()
        self.assertEqual(len(log), 1, log)
        self.assertRegex(log[0], r"^Cyclescope ERROR 53 at line 0 on %s$" % LOG_TIME)
        c.door.assert_console_restored()
        self.assertEqual(c.door.leftover_processes(), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the door as another user")
    def test_a_directory_the_door_cannot_write(self):
        d = DoorDir()
        self.addCleanup(d.cleanup)
        for name in os.listdir(d.path):
            os.chmod(d.file(name), 0o444)
        os.chmod(d.path, 0o555)

        def as_nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)

        door = Door(["LOCAL"], cwd=d.path, clock=CLOCK, preexec=as_nobody)
        self.addCleanup(door.close)
        # The files it only reads are read; the session runs as on any other evening.
        door.wait_prompt("Enter your name -=>")
        door.type(b"Sysop\r")
        door.wait_prompt("Press [Enter] to continue...")
        door.type(b"\r")
        door.wait_prompt("Selection -=>")
        door.type(b"Q\r")
        self.assertEqual(door.wait_exit(), 0)
        self.assertFalse(door.console.kept("Error "), door.dump())
        door.assert_console_restored()
        self.assertEqual(door.leftover_processes(), [])
        self.assertIsNone(d.read("TRIWAVES.ERR"))


class CallerSendsJunk(unittest.TestCase):
    def test_garbage_and_broken_telnet_at_a_prompt(self):
        c = Call(self)
        c.to_menu()
        status = c.door.status_rows()
        junk = [
            # Every byte but Enter; it ends with XON, since a caller's XOFF rightly stops output.
            bytes(range(256)).replace(b"\r", b"").replace(b"\xff", b"\xff\xff") + b"\x11",
            b"\x1b[2J\x1b[H\x1b]0;owned\x07\x1b[31m",       # terminal controls from a caller
            b"\xff",                                          # IAC split across two reads ...
            b"\xfb\x01",                                      # ... WILL ECHO
            b"\xff\xfd\xc8",                                  # DO an unknown option
            b"\xff\x01",                                      # IAC and a byte that is no command
            b"\xff\xfa\x18\x00junk\xff\xf0",                  # a subnegotiation nobody asked for
            b"\xff\xfa\x1f" + b"\x00" * 300 + b"\xff\xf0",    # an overlong one
            b"\xff\xf1\xff\xf6\xff\xf9",                      # NOP, AYT, GA
        ]
        for chunk in junk:
            c.caller.send_raw(chunk)
            c.door.pump(0.02)
        c.caller.enter()
        c.door.wait_quiet(0.5)
        self.assertTrue(c.door.running(), c.door.dump())
        self.assertEqual(c.door.status_rows(), status, "the status line is intact")
        self.assertEqual(c.door.console._screen.title, "", "no caller byte set the title")
        c.answer("Selection -=>", "Q")
        c.door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(c.door.wait_exit(), 0)
        self.assertEqual(c.dir.error_log(), [])


if __name__ == "__main__":
    unittest.main()
