"""What a sysop gets wrong on the first evening, each tried on the real binary as the BBS would
start it: the door names the mistake once, with the path as given and the system's reason, on
stderr (headless), with its record of the kind alone in TRIWAVES.ERR, and neither creates nor loses a file in the door folder
or the BBS's node folder."""

import errno
import os
import socket
import threading
import time
import unittest

from harness import Door, DoorDir, ENTER, ESC, F10, free_port

CLOCK = "2026-12-23T10:00:00"
STAMP = "12-23-2026 at 10:00:00"


def snapshot(*folders):
    """Every file below the folders with its bytes (TRIWAVES.ERR aside: the door writes it)."""
    files = {}
    for folder in folders:
        for root, dirs, names in os.walk(folder):
            for name in dirs + names:
                path = os.path.join(root, name)
                if name != "TRIWAVES.ERR":
                    files[path] = None if os.path.isdir(path) else open(path, "rb").read()
    return files


def refused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]  # closed again: nobody listens there


def no_doortime(d):
    d.write_config(BBSNAME="TEST BBS", DOORTIM=30, COM1IRQ=4)


def config_of(**settings):
    return lambda d: d.write_config(BBSNAME="TEST BBS", **settings)


def empty_config(d):
    d.write_lines("TRIWAVES.cfg", [])


def config_folder(d):
    os.remove(d.file("TRIWAVES.cfg"))
    os.mkdir(d.file("TRIWAVES.cfg"))


def no_instructions(d):
    os.remove(d.file("TRIWAVES.INS"))


def log_folder(d):
    os.mkdir(d.file("TRIWAVES.ERR"))


def door32(handle):
    return lambda d: d.write_door32(handle=handle)


# (what, set-up of the door folder, command line ({node} is the BBS's node folder), environment,
#  exit status, what stderr says (each once), the log's bytes as records (in order, each ended by
#  CR LF; None: the log cannot be read back)). A record is of its kind alone, to its last byte:
#  its cause and the notices of mistakes the door goes on after are on stderr, never in the log.
CASES = [
    ("a mistyped drop-file path", None, ["{node}/DOR.SYS"], {}, 0,
     ["{node}/DOR.SYS <=- Not found on %s ({node}/DOR.SYS: No such file or directory)" % STAMP],
     ["{node}/DOR.SYS <=- Not found on " + STAMP]),
    ("a drop file of a kind the door does not read", lambda d: d.write_door_sys(filename="DORINFO1.DEF"),
     ["DORINFO1.DEF"], {}, 0,
     ["Proper Door File Not Found On %s (DORINFO1.DEF is none of DOOR.SYS, DOOR32.SYS, "
      "CALLINFO.BBS or SFDOORS.DAT)" % STAMP],
     ["Proper Door File Not Found On " + STAMP]),
    ("a mistyped key, so no DOORTIME", no_doortime, ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.cfg: unknown key DOORTIM ignored",
      "TRIWAVES.cfg has no DOORTIME: every caller gets 0 minutes"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    # Values the door reads as the file defines them (the leading number; an IRQ that is no
    # line at all is the port's usual one), and says how it took them.
    ("a DOORTIME written 1e3", config_of(DOORTIME="1e3", COM1IRQ=4), ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.cfg sets DOORTIME=1E3, read as 1 minute: every call ends at its first prompt"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    ("a DOORTIME written 3e9", config_of(DOORTIME="3e9", COM1IRQ=4), ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.cfg sets DOORTIME=3E9, read as 3 minutes: write the minutes as digits, such as 60"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    ("a DOORTIME of -30", config_of(DOORTIME="-30", COM1IRQ=4), ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.cfg sets DOORTIME=-30: every caller gets 0 minutes"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    ("IRQs that are no line", config_of(DOORTIME=30, COM1IRQ="9999999999", COM2IRQ="nan"),
     ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.cfg: COM1IRQ=9999999999 is no IRQ line: COM1 uses IRQ 4",
      "TRIWAVES.cfg: COM2IRQ=NAN is no number: COM2 uses IRQ 3"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    ("an empty configuration", empty_config, ["DOOR.SYS"], {}, 0,
     ["Config file TRIWAVES.cfg in {dir} has fewer than three settings"],
     ["Local logon: no keyboard on " + STAMP]),
    ("a configuration that is a folder", config_folder, ["DOOR.SYS"], {}, 0,
     ["TRIWAVES.cfg: is a directory"],
     ["Cyclescope ERROR 75 at line 0 on " + STAMP]),
    ("no instructions file", no_instructions, ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.INS: No such file or directory: the I menu item will end the call"],
     ["NOSUCH.SYS <=- Not found on " + STAMP]),
    ("a socket handle the BBS did not pass", door32(99), ["DOOR32.SYS"], {"TRIWAVES_LINE": None}, 0,
     ["no open descriptor 99"],
     ["Cyclescope ERROR 57 at line 0 on " + STAMP]),
    ("a negative socket handle", door32(-5), ["DOOR32.SYS"], {"TRIWAVES_LINE": None}, 0,
     ["not a descriptor number: fd:-5"],
     ["Cyclescope ERROR 57 at line 0 on " + STAMP]),
    ("a socket handle that is a word", door32("abc"), ["DOOR32.SYS"], {"TRIWAVES_LINE": None}, 0,
     ["not a descriptor number: fd:abc"],
     ["Cyclescope ERROR 57 at line 0 on " + STAMP]),
    ("a socket handle past the range", door32(2147483648), ["DOOR32.SYS"], {"TRIWAVES_LINE": None},
     0, ["not a descriptor number: fd:2147483648"],
     ["Cyclescope ERROR 57 at line 0 on " + STAMP]),
    ("a port past 65535", lambda d: d.write_door_sys(), ["DOOR.SYS"],
     {"TRIWAVES_LINE": "listen:127.0.0.1:99999"}, 2,
     ["TRIWAVES_LINE=listen:127.0.0.1:99999: port 99999 is outside 1-65535"], []),
    ("a line setting in none of the forms", lambda d: d.write_door_sys(), ["DOOR.SYS"],
     {"TRIWAVES_LINE": "stdin"}, 2,
     ["TRIWAVES_LINE=stdin: not a line: stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device "
      "path such as /dev/ttyS0"], []),
    ("a BBS that refuses the connection", lambda d: d.write_door_sys(), ["DOOR.SYS"],
     {"TRIWAVES_LINE": "tcp:127.0.0.1:{refused}"}, 0,
     ["127.0.0.1:{refused}: Connection refused"],
     ["Cyclescope ERROR 57 at line 0 on " + STAMP]),
    ("a log that cannot take records", log_folder, ["NOSUCH.SYS"], {}, 0,
     ["TRIWAVES.ERR: is a directory (the log's records go to stderr and the system log)",
      "NOSUCH.SYS <=- Not found on %s (NOSUCH.SYS: No such file or directory)" % STAMP], None),
    ("an option with one dash", None, ["-h"], {}, 2,
     ["unknown option -h (try triwaves --help)"], []),
]


class SysopMistakes(unittest.TestCase):
    def test_each_mistake_is_named_once_and_nothing_is_created_or_lost(self):
        refused = refused_port()
        for what, setup, args, env, status, told, records in CASES:
            with self.subTest(what), DoorDir() as d, DoorDir(config=False, instructions=False) as n:
                if setup:
                    setup(d)
                before = snapshot(d.path, n.path)

                def filled(text):
                    return text.format(node=n.path, dir=os.path.realpath(d.path), refused=refused)

                with Door([filled(a) for a in args], cwd=d.path, console=False, clock=CLOCK,
                          env={k: v and filled(v) for k, v in env.items()}) as door:
                    self.assertEqual(door.wait_exit(timeout=30), status)
                    stderr = door.stderr_text()
                for words in told:
                    self.assertEqual(stderr.count(filled(words)), 1, stderr)
                if records is not None:
                    self.assertEqual(d.read("TRIWAVES.ERR", b"").decode("latin-1"),
                                     "".join(filled(r) + "\r\n" for r in records))
                self.assertEqual(snapshot(d.path, n.path), before, "a file created or changed")


class NoticesUnderTheTitle(unittest.TestCase):
    def test_start_up_notices_stay_on_the_console_until_the_caller_leaves_the_title(self):
        # The title clears the screen that start-up printed on: a sysop watching a remote start
        # reads the notices under the title on the console, and the caller never sees them.
        notices = ["TRIWAVES.INS: No such file or directory: the I menu item will end the call",
                   "TRIWAVES.cfg: unknown key DOORTIM ignored",
                   "COM1IRQ=8 cannot be served: COM1 uses IRQ 4"]
        with DoorDir() as d:
            d.write_config(BBSNAME="TEST BBS", DOORTIM=30, DOORTIME=30, COM1IRQ=8)
            no_instructions(d)
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                door.wait_for("Press [Enter] to continue...")
                door.wait_quiet(0.2)
                rows = [door.row(n).rstrip() for n in range(21, 24)]
                self.assertEqual(rows, notices, door.dump())
                for notice in notices:
                    self.assertFalse(door.caller.screen.contains(notice), "the caller sees none")
                door.caller.enter()
                door.wait_prompt("Selection -=>", where="caller")
                door.wait_for("Selection -=>")
                self.assertFalse(door.console.contains("unknown key"), "gone with the title")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)

    def test_a_call_that_ends_at_the_title_closes_on_rows_the_notices_left(self):
        # F10 (or the time limit, or the idle warning) at the title prints its lines over the
        # notices' rows: they show alone, never with the ends of longer notices behind them.
        with DoorDir() as d:
            d.write_config(BBSNAME="TEST BBS", DOORTIM=30, DOORTIME=30, COM1IRQ=8)
            no_instructions(d)
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                door.wait_for("COM1IRQ=8 cannot be served")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)
                rows = [door.row(n).rstrip() for n in range(1, 24)]
                self.assertIn("Please wait for the BBS to reload . . .", rows, door.dump())
                for row in rows:
                    for piece in ("ignored", "IRQ 4", "end the call"):
                        self.assertNotIn(piece, row, door.dump())


class SystemLog(unittest.TestCase):
    """What the log leaves out is in the system log, as `journalctl -t triwaves` shows it: each
    cause and notice once, with the door's pid and a priority (LOG_USER: 11 an error the door
    ends on, 12 a warning it goes on after). The test listens where syslog(3) writes."""

    @unittest.skipUnless(os.geteuid() == 0 and not os.path.exists("/dev/log"),
                         "needs root and no system logger on /dev/log to listen in its place")
    def test_causes_and_notices_reach_the_system_log_with_a_priority(self):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.addCleanup(listener.close)
        try:
            listener.bind("/dev/log")
        except OSError as e:
            if e.errno != errno.EADDRINUSE:
                raise
            self.skipTest("another test run listens on /dev/log just now")
        self.addCleanup(os.remove, "/dev/log")
        # Read as it comes: a logger that stops reading holds up every sender (the doors of the
        # tests running beside this one too) once a few messages wait.
        heard = []
        listener.settimeout(0.2)
        done = threading.Event()

        def listen():
            while not done.is_set():
                try:
                    heard.append(listener.recv(4096).decode("utf-8", "replace"))
                except socket.timeout:
                    pass
                except OSError:
                    return

        reader = threading.Thread(target=listen, daemon=True)
        reader.start()
        with DoorDir() as d:
            no_doortime(d)
            with Door(["NOSUCH.SYS"], cwd=d.path, console=False, clock=CLOCK) as door:
                self.assertEqual(door.wait_exit(timeout=30), 0)
                pid = door.pid
        time.sleep(0.3)  # what the door sent before it ended is all read by now
        done.set()
        reader.join()
        ours = [m for m in heard if " triwaves[%d]: " % pid in m]
        said = [(m[:m.index(">") + 1], m.split(": ", 1)[1]) for m in ours]
        self.assertEqual(said, [
            ("<12>", "TRIWAVES.cfg: unknown key DOORTIM ignored"),
            ("<12>", "TRIWAVES.cfg has no DOORTIME: every caller gets 0 minutes"),
            ("<11>", "NOSUCH.SYS <=- Not found on %s (NOSUCH.SYS: No such file or directory)" % STAMP),
        ], heard)


class FilesTheDoorMayOnlyRead(unittest.TestCase):
    """The README's steps leave the files root's; the recipes run the door as the BBS's user."""

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the door as another user")
    def test_a_caller_is_served_from_files_owned_by_root(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            os.chmod(d.path, 0o755)
            before = snapshot(d.path)

            def as_nobody():
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)

            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK,
                      preexec=as_nobody) as door:
                door.wait_for("Press", where="caller")
                door.caller.enter()
                door.wait_for("Selection -=>", where="caller")
                door.caller.send(b"Q\r")
                self.assertEqual(door.wait_exit(), 0)
                self.assertNotIn("ERROR", door.stderr_text())
            self.assertEqual(snapshot(d.path), before)


@unittest.skipUnless(os.geteuid() == 0, "needs root to start the door as root in another's folder")
class RootInAUsersFolder(unittest.TestCase):
    """A door run as root (by hand, or a recipe) in the BBS user's folder runs as that user, so
    that what it makes there is the user's; a folder of a uid that names no user is refused."""

    def test_the_door_runs_as_the_owner_of_its_folder(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            os.chown(d.path, 65534, 65534)
            os.chmod(d.path, 0o755)
            before = set(snapshot(d.path))
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK,
                      env={"XDG_RUNTIME_DIR": "/run/user/0"}) as door:
                door.wait_prompt("Press [Enter] to continue...", where="caller")
                with open("/proc/%d/status" % door.pid) as f:
                    ids = {line.split(":")[0]: line.split()[1:] for line in f
                           if line.startswith(("Uid:", "Gid:", "Groups:"))}
                self.assertEqual(ids["Uid"], ["65534"] * 4)
                self.assertEqual(ids["Gid"], ["65534"] * 4)
                self.assertNotIn("0", ids["Groups"])
                door.caller.hangup()
                self.assertEqual(door.wait_exit(), 0)
            made = set(snapshot(d.path)) - before | {d.file("TRIWAVES.ERR")}
            for path in made:
                st = os.lstat(path)
                self.assertEqual((st.st_uid, st.st_gid), (65534, 65534), path)
            self.assertRegex(d.error_log()[0], r"^John Smith Dropped Carrier on ")

    def test_a_folder_of_no_user_is_refused_in_words(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            os.chown(d.path, 54321, 54321)  # no user has this uid
            before = snapshot(d.path)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK) as door:
                self.assertEqual(door.wait_exit(), 2)
                self.assertIn("triwaves: started as root in a door folder of uid 54321, which names "
                              "no user: run the door as the folder's owner", door.stderr_text())
            self.assertEqual(snapshot(d.path), before, "nothing made in the folder")
            self.assertFalse(os.path.exists(d.file("TRIWAVES.ERR")))


class TheConsoleCanStopTheDoor(unittest.TestCase):
    def test_the_local_logon_ends_at_f10_ctrl_c_and_its_idle_limit(self):
        # A remote start with no configuration waits at the sysop's name prompt: the keys a sysop
        # tries end it (no record), and so does the idle limit of every prompt (one record).
        for key in (F10, b"\x03", None):
            with self.subTest(key=key), DoorDir(config=False) as d:
                d.write_door_sys(name="JOHN SMITH")
                with Door(["DOOR.SYS"], cwd=d.path, caller="fd",
                          clock=CLOCK + ("x60" if key is None else "")) as door:
                    door.wait_prompt("Enter your name -=>")
                    if key is not None:
                        door.type(ENTER)  # an empty name asks again
                        door.wait_until(lambda: door.console.text().count("Enter your name") == 2,
                                        "the prompt again")
                        door.type(key)
                    self.assertEqual(door.wait_exit(), 0)
                    door.assert_console_restored()
                log = d.error_log()
                if key is None:
                    self.assertEqual(len(log), 1, log)
                    self.assertRegex(log[0], r"^Local logon: no name typed in 3 minutes on "
                                             r"12-23-2026 at 10:0\d:\d\d$")
                else:
                    self.assertEqual(log, [])

    def test_the_wait_for_a_caller_ends_at_ctrl_c_esc_and_f10(self):
        for key in (b"\x03", ESC, F10):
            with self.subTest(key=key), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")
                line = "listen:127.0.0.1:%d" % free_port()
                with Door(["DOOR.SYS"], cwd=d.path, env={"TRIWAVES_LINE": line}) as door:
                    door.wait_for("Ctrl-C, Esc or F10 ends the wait")
                    door.type(key)
                    self.assertEqual(door.wait_exit(), 0)
                    door.assert_console_restored()
                    self.assertEqual(door.leftover_processes(), [])
                self.assertEqual(d.error_log(), [])


if __name__ == "__main__":
    unittest.main()
