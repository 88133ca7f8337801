"""A short call over every way a BBS can hand the door its caller, with every kind of drop file:
the title reaches the caller, Enter brings the menu, Q hands the line back with status 0, and the
terminals are left as they were found."""

import os
import termios
import unittest

import harness
from harness import Door, DoorDir

CLOCK = "2026-12-23T10:00:00"


def device_checks_cts(path):
    """Whether the serial device's own RTS/CTS handling is on (termios CRTSCTS)."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return bool(termios.tcgetattr(fd)[2] & termios.CRTSCTS)
    finally:
        os.close(fd)


def door_sys(d, door, **kw):
    d.write_door_sys(**kw)
    return d.file("DOOR.SYS")


# name, Door keyword arguments, drop-file writer (dir, door) -> path, the caller record's kind.
CASES = [
    ("fd with telnet", dict(caller="fd"), lambda d, door: door_sys(d, door), "DOOR.SYS BBS"),
    ("fd raw", dict(caller="fd", telnet=False), lambda d, door: door_sys(d, door),
     "DOOR.SYS BBS"),
    ("stdio over a socket", dict(caller="stdio"), lambda d, door: door_sys(d, door),
     "DOOR.SYS BBS"),
    ("stdio over a pty", dict(caller="stdio-pty"), lambda d, door: door_sys(d, door),
     "DOOR.SYS BBS"),
    ("tcp", dict(caller="tcp"), lambda d, door: door_sys(d, door), "DOOR.SYS BBS"),
    ("listen", dict(caller="listen"), lambda d, door: door_sys(d, door), "DOOR.SYS BBS"),
    ("serial device", dict(caller="serial"), lambda d, door: door_sys(d, door), "DOOR.SYS BBS"),
    ("COM0:SOCKETn in DOOR.SYS", dict(caller="fd", line_env=False),
     lambda d, door: door_sys(d, door, com="COM0:SOCKET%d" % door.caller_fd), "DOOR.SYS BBS"),
    ("DOOR32.SYS socket handle", dict(caller="fd", line_env=False),
     lambda d, door: d.write_door32(comm_type=2, handle=door.caller_fd), "DOOR32.SYS BBS"),
    ("CALLINFO.BBS", dict(caller="fd"), lambda d, door: d.write_callinfo(), "WILDCAT"),
    ("SFDOORS.DAT", dict(caller="fd"), lambda d, door: d.write_sfdoors(), "SPITFIRE"),
]


class EveryTransport(unittest.TestCase):
    def test_short_call(self):
        for name, kwargs, write_drop, kind in CASES:
            with self.subTest(name), DoorDir() as d:
                door = Door([], cwd=d.path, clock=CLOCK, start=False, **kwargs)
                with door:
                    door.args = [write_drop(d, door)]
                    door.start()
                    self.call(door, kind)

    def call(self, door, kind):
        scr = door.caller.screen
        door.wait_for("Press [Enter] to continue...", where="caller")
        self.assertTrue(scr.contains("Cyclescope Ver. 1.0e"))
        self.assertTrue(scr.contains("\u2500" * 77), "the title rule in code page 437")
        door.wait_for("<F10>=" + kind, where="console")
        self.assertEqual(door.status_rows()[0][1:11], "John Smith")
        if door.kind == "serial":
            self.assertTrue(device_checks_cts(door.serial_device),
                            "the caller's line opened with hardware flow checks CTS itself")
        door.caller.enter()
        door.wait_for("Selection -=>", where="caller")
        door.caller.send(b"Q")
        door.caller.enter()
        door.wait_for("Please wait for the BBS to reload . . .", where="caller")
        self.assertEqual(door.wait_exit(), 0)
        self.assertTrue(door.console.contains("Returning to TEST BBS."))
        door.assert_console_restored()
        self.assertEqual(door.leftover_processes(), [])
        if door.kind == "serial":
            self.assertFalse(device_checks_cts(door.serial_device), "the device as it was found")
        if door.kind == "stdio-pty":
            lflag = termios.tcgetattr(door.caller.fd)[3]
            self.assertTrue(lflag & termios.ECHO and lflag & termios.ICANON,
                            "the caller's pty was left in raw mode")


class SerialDeviceSpeed(unittest.TestCase):
    """The rate a BBS's DOOR.SYS gives is the rate the serial device is set to, as `stty -F`
    would show it while the caller is at the title."""

    # DOOR.SYS line 2 (the caller's speed), line 5 (the port's locked rate), the device's speed.
    CASES = [(300, 300, termios.B300), (110, 110, termios.B110), (1200, 1200, termios.B1200),
             (2400, 19200, termios.B19200), (2400, 115200, termios.B115200)]

    def test_the_device_runs_at_the_drop_files_rate(self):
        for baud, dte, speed in self.CASES:
            with self.subTest(baud=baud, dte=dte), DoorDir() as d:
                d.write_door_sys(baud=baud, dte=dte)
                with Door(["DOOR.SYS"], cwd=d.path, caller="serial", clock=CLOCK) as door:
                    door.wait_for("Press [Enter] to continue...", where="caller")
                    device = os.open(door.serial_device, os.O_RDWR | os.O_NOCTTY)
                    try:
                        ispeed, ospeed = termios.tcgetattr(device)[4:6]
                    finally:
                        os.close(device)
                    self.assertEqual((ispeed, ospeed), (speed, speed))
                    door.caller.send(b"\r")
                    door.wait_for("Selection -=>", where="caller")
                    door.caller.send(b"Q\r")
                    self.assertEqual(door.wait_exit(), 0)


class TelnetNegotiation(unittest.TestCase):
    def test_listen_negotiates_like_a_telnet_server(self):
        with DoorDir() as d:
            d.write_door_sys()
            with Door([d.file("DOOR.SYS")], cwd=d.path, caller="listen", clock=CLOCK) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                t = door.caller.telnet
                # The door echoes and suppresses go-ahead itself, and takes 8-bit data.
                self.assertTrue(t.answered(harness.WILL, harness.ECHO_OPT), t.received)
                self.assertTrue(t.answered(harness.WILL, harness.SGA_OPT), t.received)
                self.assertIn(harness.ECHO_OPT, t.remote)
                # What the client offered and the door does not do is refused, once.
                for opt in (harness.TSPEED_OPT, harness.LFLOW_OPT, harness.LINEMODE_OPT,
                            harness.NEWENV_OPT):
                    self.assertTrue(t.answered(harness.DONT, opt) or
                                    t.answered(harness.DO, opt), (opt, t.received))
                self.assertEqual(len(t.received), len(set(map(str, t.received))),
                                 "no option negotiated twice: %r" % t.received)
                # A telnet Enter (CR LF) is one Enter; a doubled 0xFF is one data byte.
                door.caller.enter()
                door.wait_for("Selection -=>", where="caller")
                door.caller.send(b"\xffQ")
                door.caller.enter()
                door.wait_for("Please wait for the BBS to reload . . .", where="caller")
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
