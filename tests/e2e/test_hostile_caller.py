"""A hostile caller and a sysop's mistakes, from outside: memory a caller tries to exhaust, a
caller made deaf by XOFF and a paste, files that are not files, a console that is not a
terminal, closed descriptors, bad IRQ settings, signals, a broken error log, a hang-up in a
chat, the console going away, Alt keys, and records that say what happened."""

import os
import re
import select
import signal
import subprocess
import time
import unittest

from harness import BINARY, ESC, F7, F10, Door, DoorDir

CLOCK = "2026-12-23T10:00:00"
LOG_TIME = r"12-23-2026 at 10:\d\d:\d\d"
# Under AddressSanitizer most of the door's memory is the sanitizer's own: the figure is held
# against the plain build only, and a sanitized run checks the same floods for memory errors.
MEMORY_LIMIT_KB = float("inf") if os.environ.get("TRIWAVES_SANITIZED") == "1" else 5 * 1024


def peak_memory_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def drop_file(d, **kw):
    d.write_door_sys(name="JOHN SMITH", **kw)
    return [d.file("DOOR.SYS")]


class Call:
    """A DOOR.SYS caller on a socket, at the menu."""

    def __init__(self, test, caller="fd", **door_kw):
        self.dir = DoorDir()
        test.addCleanup(self.dir.cleanup)
        self.door = Door(drop_file(self.dir), cwd=self.dir.path, caller=caller, clock=CLOCK,
                         **door_kw)
        test.addCleanup(self.door.close)
        self.caller = self.door.caller

    def to_menu(self):
        self.door.wait_prompt("Press [Enter] to continue...", where="caller")
        self.caller.enter()
        self.door.wait_prompt("Selection -=>", where="caller")
        return self


class MemoryACallerCannotExhaust(unittest.TestCase):
    FLOODS = [
        ("refused option asked again", bytes([255, 251, 24]) * 4096),   # IAC WILL TTYPE
        ("echo toggled", bytes([255, 253, 1, 255, 254, 1]) * 2048),     # IAC DO ECHO, DONT ECHO
    ]

    def test_telnet_floods_from_a_caller_who_never_reads(self):
        for name, chunk in self.FLOODS:
            with self.subTest(name):
                c = Call(self).to_menu()
                fd = c.caller.fd
                sent, stalled_since = 0, None
                # Writes until the door stops taking the caller's bytes (or 32 MB went in).
                while sent < 32 << 20:
                    try:
                        sent += os.write(fd, chunk)
                        stalled_since = None
                    except BlockingIOError:
                        stalled_since = stalled_since or time.monotonic()
                        if time.monotonic() - stalled_since > 1.0:
                            break
                        select.select([], [fd], [], 0.1)
                self.assertTrue(c.door.running())
                self.assertLess(peak_memory_kb(c.door.pid), MEMORY_LIMIT_KB, "sent %d" % sent)
                c.door.type(F10)
                self.assertEqual(c.door.wait_exit(), 0)


class XoffThenAPaste(unittest.TestCase):
    def test_the_callers_xon_always_releases_the_output(self):
        c = Call(self).to_menu()
        c.caller.send(b"\x13I")  # XOFF, then a key: its echo is held
        c.door.wait_quiet(0.3)
        c.caller.send(b"x" * 4096)  # a paste past the ring's stop mark: RTS holds the rest back
        c.door.wait_quiet(0.3)
        start = len(c.caller.screen.raw)
        c.caller.send(b"\x11")  # XON: behind the paste on the line, and still heard
        c.caller.enter()
        c.door.wait_for_bytes(b"Selection -=>", start=start)  # the answer went, the menu again
        c.door.wait_until(c.door.waiting_for_input, "the menu prompt", step=0.005)
        c.caller.send(b"Q")
        c.caller.enter()
        c.door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(c.door.wait_exit(), 0)


class FilesThatAreNotFiles(unittest.TestCase):
    # Each stands where the door expects a text file; none may hold the door, and each is
    # reported as a file that cannot be read.
    CASES = [("DOOR.SYS", "fifo"), ("TRIWAVES.cfg", "fifo"), ("TRIWAVES.INS", "fifo"),
             ("TRIWAVES.ERR", "fifo"), ("DOOR.SYS", "/dev/zero")]

    def test_fifos_and_devices_are_never_waited_on(self):
        for name, kind in self.CASES:
            with self.subTest(name=name, kind=kind), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")
                os.remove(d.file(name)) if os.path.exists(d.file(name)) else None
                if kind == "fifo":
                    os.mkfifo(d.file(name))
                else:
                    os.symlink(kind, d.file(name))
                with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                    if name == "TRIWAVES.INS":
                        door.wait_prompt("Press [Enter] to continue...", where="caller")
                        door.caller.enter()
                        door.wait_prompt("Selection -=>", where="caller")
                        door.caller.send(b"I")
                        door.caller.enter()
                    elif name == "TRIWAVES.ERR":
                        door.wait_prompt("Press [Enter] to continue...", where="caller")
                        door.caller.hangup()  # the hang-up's record cannot go into a FIFO
                    self.assertEqual(door.wait_exit(timeout=5), 0)
                    if name != "TRIWAVES.ERR":
                        self.assertTrue(door.console.kept("Error  75 in line  0"), door.dump())
                    self.assertLess(peak_memory_kb(door.pid) if door.running() else 0,
                                    MEMORY_LIMIT_KB)
                    door.assert_console_restored()

    def test_a_huge_drop_file_costs_no_memory(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            with open(d.file("DOOR.SYS"), "ab") as f:
                f.write(b"x" * (64 << 20))  # a 64 MB last line
            door = Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK)
            self.addCleanup(door.close)
            door.wait_prompt("Press [Enter] to continue...", where="caller")
            self.assertLess(peak_memory_kb(door.pid), MEMORY_LIMIT_KB)
            door.type(F10)
            self.assertEqual(door.wait_exit(), 0)


class ConsoleThatIsNoTerminal(unittest.TestCase):
    def test_a_console_setting_that_names_no_terminal_is_refused(self):
        for kind in ("file", "/dev/full", "fifo"):
            with self.subTest(kind), DoorDir() as d:
                target = d.file("screen.txt")
                if kind == "file":
                    open(target, "w").close()
                elif kind == "fifo":
                    os.mkfifo(target)
                else:
                    target = kind
                d.write_door_sys(name="JOHN SMITH")
                with Door(["DOOR.SYS"], cwd=d.path, caller="stdio", console=False, clock=CLOCK,
                          env={"TRIWAVES_CONSOLE": target}) as door:
                    door.wait_prompt("Press [Enter] to continue...", where="caller")  # served
                    door.caller.enter()
                    door.wait_prompt("Selection -=>", where="caller")
                    door.caller.send(b"Q")
                    door.caller.enter()
                    self.assertEqual(door.wait_exit(), 0)
                    refusal = "TRIWAVES_CONSOLE=%s is not a terminal: no console" % target
                    self.assertEqual(door.stderr_text().count(refusal), 1, door.stderr_text())
                    self.assertEqual(d.error_log(), [], "a notice is no record")
                    if kind == "file":
                        self.assertEqual(os.path.getsize(target), 0, "nothing written into it")

    def test_standard_output_that_is_no_terminal_gets_no_screen(self):
        with DoorDir() as d:
            out = d.file("out.txt")
            with open(out, "wb") as f:
                done = subprocess.run([BINARY, "LOCAL"], cwd=d.path, stdin=subprocess.DEVNULL,
                                      stdout=f, stderr=subprocess.DEVNULL, timeout=10)
            self.assertEqual(done.returncode, 0)
            self.assertNotIn(b"\x1b", open(out, "rb").read())
            self.assertRegex(d.error_log()[-1], r"^Local logon: no keyboard on ")

    def test_a_drop_file_handle_that_is_the_console_is_no_caller(self):
        with DoorDir() as d:
            d.write_door32(comm_type=2, handle=0)
            with Door(["DOOR32.SYS"], cwd=d.path, clock=CLOCK,
                      env={"TRIWAVES_LINE": None}) as door:
                self.assertEqual(door.wait_exit(), 0)
                self.assertTrue(door.console.kept("fd:0 is the sysop's console"), door.dump())
                door.assert_console_restored()


    def test_a_drop_file_handle_that_is_no_socket_and_no_terminal_is_refused(self):
        # /dev/zero would be an endless flood, a file an instant hang-up: neither is a caller.
        for target, kind in (("/dev/zero", "a character device"), ("file", "a regular file")):
            for console in (True, False):
                with self.subTest(target=target, console=console), DoorDir() as d:
                    path = target
                    if target == "file":
                        path = d.file("line.txt")
                        open(path, "w").close()
                    fd = os.open(path, os.O_RDWR)
                    self.addCleanup(os.close, fd)
                    d.write_door32(comm_type=2, handle=fd)
                    door = Door(["DOOR32.SYS"], cwd=d.path, clock=CLOCK, console=console,
                                env={"TRIWAVES_LINE": None}, start=False)
                    self.addCleanup(door.close)
                    door._fds_for_child.append(fd)
                    door.start()
                    self.assertEqual(door.wait_exit(timeout=5), 0)
                    cause = "fd:%d is %s, neither a socket nor a terminal" % (fd, kind)
                    if console:
                        self.assertTrue(door.console.kept(cause), door.dump())
                    else:
                        self.assertIn(cause, door.stderr_text())
                    log = d.error_log()
                    self.assertEqual(len(log), 1, log)
                    self.assertRegex(log[0], r"^Cyclescope ERROR 57 at line 0 on %s$" % LOG_TIME)


class ClosedStandardDescriptors(unittest.TestCase):
    def test_a_door_started_with_them_closed_never_waits_on_itself(self):
        for closed in ((0,), (0, 1, 2)):
            with self.subTest(closed=closed), DoorDir() as d:
                def close_them():
                    for fd in closed:
                        os.close(fd)
                done = subprocess.run([BINARY, "LOCAL"], cwd=d.path, preexec_fn=close_them,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, timeout=10)
                self.assertEqual(done.returncode, 0)
                self.assertRegex(d.error_log()[-1], r"^Local logon: no keyboard on ")


class IrqSettings(unittest.TestCase):
    def test_an_irq_the_driver_cannot_be_served_on_still_brings_the_callers_keys(self):
        for value in ("8", "15", "-1", "65535"):
            with self.subTest(value), DoorDir() as d:
                d.write_config(BBSNAME="TEST BBS", DOORTIME=60, COM1IRQ=value)
                with Door(drop_file(d), cwd=d.path, caller="fd", clock=CLOCK) as door:
                    door.wait_prompt("Press [Enter] to continue...", where="caller")
                    door.caller.enter()
                    door.wait_prompt("Selection -=>", where="caller")  # the Enter arrived
                    door.type(F10)
                    self.assertEqual(door.wait_exit(), 0)
                    notice = "COM1IRQ=%s cannot be served: COM1 uses IRQ 4" % value
                    self.assertTrue(door.console.raw.count(notice.encode()) >= 1)
                    self.assertEqual(d.error_log(), [], "a notice is no record")


class Signals(unittest.TestCase):
    CLOSING = ["SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO",
               "SIGPWR"]
    CRASHING = ["SIGTRAP", "SIGSYS"]

    def test_signals_that_stop_a_program_close_the_door(self):
        for name in self.CLOSING:
            with self.subTest(name):
                c = Call(self).to_menu()
                c.door.signal(getattr(signal, name))
                self.assertEqual(c.door.wait_exit(), 0)
                self.assertTrue(c.door.console.kept("Closing the Cyclescope door . . ."))
                c.door.assert_console_restored()

    def test_crash_signals_restore_the_terminal_and_leave_a_record_in_the_log(self):
        for name in self.CRASHING:
            with self.subTest(name), DoorDir() as d:
                d.write_lines("triwaves.err", ["an old record"])  # the sysop's spelling
                with Door(drop_file(d), cwd=d.path, caller="fd", clock=CLOCK) as door:
                    door.wait_prompt("Press [Enter] to continue...", where="caller")
                    door.signal(getattr(signal, name))
                    self.assertEqual(door.wait_exit(), -getattr(signal, name))
                    door.assert_console_restored()
                self.assertFalse(os.path.exists(d.file("TRIWAVES.ERR")))
                with open(d.file("triwaves.err"), "rb") as f:
                    log = f.read().decode().splitlines()
                self.assertRegex(log[-1], r"^Cyclescope ERROR 51 at line 0 on %s$" % LOG_TIME)


class ErrorLogRecords(unittest.TestCase):
    def test_control_bytes_of_a_callers_name_never_reach_the_log(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN\x1b[2J\x07SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                door.caller.hangup()
                self.assertEqual(door.wait_exit(), 0)
            with open(d.file("TRIWAVES.ERR"), "rb") as f:
                raw = f.read()
            self.assertNotIn(b"\x1b", raw)
            self.assertNotIn(b"\x07", raw)
            self.assertIn(b"Dropped Carrier", raw)


class DropFileTextIsInert(unittest.TestCase):
    def test_control_bytes_of_a_name_and_a_bbs_name_reach_neither_screen_as_controls(self):
        # A name that would clear the caller's screen, set his window's title, ring and back up;
        # a board name that would blink. Each control byte shows as "?" on both screens, as the
        # log writes it.
        with DoorDir() as d:
            d.write_config(BBSNAME="BAD\x1b[5mBBS\x07", DOORTIME=60, COM1IRQ=4)
            d.write_door_sys(name="EVIL\x1b[2J\x1b]0;TITLE\x07\x08\x08 SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                door.wait_for("Press [Enter] to continue...")
                for screen in (door.caller.screen, door.console):
                    self.assertTrue(screen.contains("BAD?[5MBBS?"), door.dump())
                door.caller.enter()
                door.wait_prompt("Selection -=>", where="caller")
                door.caller.send(b"B")
                door.caller.enter()
                door.wait_prompt("Use this month for start of graph (Y/n)?", where="caller")
                door.caller.send(b";8;15;1960;3;Y")
                door.caller.enter()
                door.wait_for("Do Another", where="caller")
                door.wait_for("Do Another")
                for screen in (door.caller.screen, door.console):
                    self.assertTrue(screen.contains("Evil?[2j?]0;title??? Smith"), door.dump())
                raw = door.caller.screen.raw
                for control in (b"\x1b]0;", b"\x1b[2J\x1b]", b"\x07", b"\x08\x08", b"\x1b[5m"):
                    self.assertNotIn(control, raw)
                door.caller.hangup()
                self.assertEqual(door.wait_exit(), 0)
            self.assertEqual(d.error_log(), ["Evil?[2j?]0;title??? Smith Dropped Carrier on 12-23-2026 at "
                                             + d.error_log()[0][-8:]])


class HangUps(unittest.TestCase):
    def test_a_hang_up_during_the_closing_banner_is_noticed_within_a_second(self):
        c = Call(self).to_menu()
        c.caller.send(b"I")
        c.caller.enter()
        c.door.wait_prompt("to end.", where="caller")
        c.caller.send(b"E")
        c.caller.enter()
        c.door.wait_prompt("Press [Enter] to continue...", where="caller")  # the last pause
        c.caller.enter()
        c.door.wait_for("Watch for future Owlbright Releases", where="caller")
        c.caller.hangup()
        hung_up = time.monotonic()
        self.assertEqual(c.door.wait_exit(), 0)
        self.assertLess(time.monotonic() - hung_up, 2.0)
        self.assertRegex(c.dir.error_log()[0], r"Dropped Carrier")


class TheConsoleGoesAway(unittest.TestCase):
    def test_closing_the_sysops_terminal_leaves_the_caller_served(self):
        c = Call(self).to_menu()
        c.door.close_console()
        c.door.wait_quiet(0.3)
        self.assertTrue(c.door.running())
        c.caller.send(b"Q")
        c.caller.enter()
        c.door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(c.door.wait_exit(), 0)
        self.assertEqual(c.dir.error_log(), [], "no false Dropped Carrier")


class SysopKeys(unittest.TestCase):
    def test_alt_and_a_letter_does_not_end_a_chat(self):
        c = Call(self).to_menu()
        c.door.type(F7)
        c.door.wait_for("<Chat Mode Engaged>", where="caller")
        c.door.type(b"\x1bx")  # Alt+x from a terminal
        c.door.type(b"ok")
        c.door.wait_for("ok")
        self.assertNotIn(b"<Chat Mode Ended>", c.caller.screen.raw)
        c.door.type(ESC)
        c.door.wait_for("<Chat Mode Ended>", where="caller")
        c.door.type(F10)
        self.assertEqual(c.door.wait_exit(), 0)


class FloodsOfBytesThatAreNoKeys(unittest.TestCase):
    # A raw socket that sends nothing but NUL or 0x80 as fast as the door takes it: the sysop's
    # screen keeps being drawn and the sysop's keys keep working while it lasts.
    def test_the_sysop_is_served_during_the_flood(self):
        for byte in (0x00, 0x80):
            with self.subTest(byte=byte):
                c = Call(self, telnet=False).to_menu()
                fd = c.caller.fd
                chunk = bytes([byte]) * 65536
                flooded = [0]

                def flood():
                    try:
                        flooded[0] += os.write(fd, chunk)
                    except (BlockingIOError, BrokenPipeError, ConnectionResetError):
                        pass  # full, or the door has hung up
                    return False

                def flood_until(predicate, what):
                    c.door.wait_until(lambda: flood() or predicate(), what, timeout=5,
                                      step=0.001)

                flood_until(lambda: flooded[0] > 1 << 20, "a megabyte taken")
                c.door.type(b"Z")
                flood_until(lambda: c.door.console.contains("Selection -=> Z"),
                            "the sysop's key drawn during the flood")
                c.door.type(F10)
                flood_until(lambda: not c.door.running(), "the door ended by F10")
                self.assertEqual(c.door.wait_exit(), 0)


class Records(unittest.TestCase):
    def test_sigterm_at_the_local_logon_is_named_in_the_record(self):
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path, clock=CLOCK) as door:
            door.wait_prompt("Enter your name -=>")
            door.signal(signal.SIGTERM)
            self.assertEqual(door.wait_exit(), 0)
            self.assertRegex(d.error_log()[-1],
                             r"^Local logon: ended by a termination request on %s$" % LOG_TIME)


if __name__ == "__main__":
    unittest.main()
