"""`triwaves --check [DROPFILE]` in a door folder, as a sysop runs it before the first call: each
mistake named on a line of its own (the file or setting, its value, the reason) and exit status
1; a good folder says so with 0; and neither writes a byte, makes a file or touches a time."""

import os
import subprocess
import tempfile
import unittest

from harness import BINARY, DoorDir

NOBODY = 65534
FORMS = "stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device path such as /dev/ttyS0"


def snapshot(folder):
    """Every entry below the folder with its kind, mode, owner, bytes and times."""
    entries = {}
    for root, dirs, names in os.walk(folder):
        for name in [""] + dirs + names:
            path = os.path.join(root, name)
            st = os.lstat(path)
            data = open(path, "rb").read() if os.path.isfile(path) else None
            entries[path] = (st.st_mode, st.st_uid, st.st_size, st.st_mtime_ns, st.st_ctime_ns, data)
    return entries


def check(folder, words=(), env=None, as_nobody=False):
    full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    full.update(env or {})
    command = [BINARY, "--check"] + list(words)
    if as_nobody:
        # no preloaded library (faketime's, on another day) in another user's process: a
        # killed root process's leftovers of it could keep that process from starting
        command = ["env", "-u", "LD_PRELOAD", "setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                   "--"] + command
    return subprocess.run(command, cwd=folder, env={k: v for k, v in full.items() if v is not None},
                          capture_output=True, text=True, timeout=10, stdin=subprocess.DEVNULL)


def config(**settings):
    def write(d):
        values = {"BBSNAME": "TEST BBS", "DOORTIME": 60, "COM1IRQ": 4}
        values.update(settings)
        d.write_config(**{k: v for k, v in values.items() if v is not None})
    return write


def config_lines(*lines):
    return lambda d: d.write_lines("TRIWAVES.cfg", list(lines))


def remove(name):
    return lambda d: os.remove(d.file(name))


def folder_named(name):
    return lambda d: os.mkdir(d.file(name))


def boards(mode, *lines):
    def write(d):
        d.write_lines("TRIWAVES.boards", list(lines))
        os.chmod(d.file("TRIWAVES.boards"), mode)
    return write


def root_owned_folder(d):
    os.chmod(d.path, 0o755)  # root's, as a sysop leaves it after `sudo cp`


def foreign_runtime_folder(d):
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root to make a folder of another user")
    os.mkdir(d.file("runtime"), 0o700)
    os.chown(d.file("runtime"), NOBODY, NOBODY)


def give_to_nobody(d):
    for root, dirs, names in os.walk(d.path):
        for name in [""] + dirs + names:
            os.chown(os.path.join(root, name), NOBODY, NOBODY)


def read_only_runtime_folder(d):
    os.mkdir(d.file("runtime"), 0o500)
    give_to_nobody(d)


# (what, set-up, the drop file named, environment, the problems it prints ({dir}: the folder),
#  whether it runs as nobody)
CASES = [
    ("DOORTIME=1e3", config(DOORTIME="1e3"), None, {},
     ["TRIWAVES.cfg sets DOORTIME=1E3, read as 1 minute: every call ends at its first prompt"]),
    ("DOORTIME=1e30", config(DOORTIME="1e30"), None, {},
     ["TRIWAVES.cfg sets DOORTIME=1E30, read as 1 minute: every call ends at its first prompt"]),
    ("DOORTIME=3e9", config(DOORTIME="3e9"), None, {},
     ["TRIWAVES.cfg sets DOORTIME=3E9, read as 3 minutes: write the minutes as digits, such as 60"]),
    ("DOORTIME=-30", config(DOORTIME="-30"), None, {},
     ["TRIWAVES.cfg sets DOORTIME=-30: every caller gets 0 minutes"]),
    ("DOORTIME=1", config(DOORTIME="1"), None, {},
     ["TRIWAVES.cfg sets DOORTIME=1: a call gets a minute less, so every call ends at its first "
      "prompt"]),
    ("no DOORTIME", config(DOORTIME=None, SLAST="X"), None, {},
     ["TRIWAVES.cfg has no DOORTIME: every caller gets 0 minutes"]),
    ("IRQs", config(COM1IRQ="9999999999", COM2IRQ="nan", COM3IRQ="9", COM4IRQ="4e1"), None, {},
     ["TRIWAVES.cfg: COM1IRQ=9999999999 is no IRQ line: COM1 uses IRQ 4",
      "TRIWAVES.cfg: COM2IRQ=NAN is no number: COM2 uses IRQ 3",
      "TRIWAVES.cfg: COM3IRQ=9 cannot be served: COM3 uses IRQ 4",
      "TRIWAVES.cfg: COM4IRQ=4E1 is read as 4"]),
    ("a line without = and a mistyped key",
     config_lines("BBSNAME=TEST BBS", "; a comment", "", "DOORTIME 60", "DOORTIM=60", "COM1IRQ=4",
                  "DOORTIME=60"), None, {},
     ["TRIWAVES.cfg: line 4 (DOORTIME 60) has no \"=\": ignored",
      "TRIWAVES.cfg: line 5: unknown key DOORTIM: ignored"]),
    ("no configuration", remove("TRIWAVES.cfg"), None, {},
     ["TRIWAVES.cfg: not found in {dir}: every start would be a local session (copy the sample "
      "TRIWAVES.cfg here)"]),
    ("a configuration of two settings", config_lines("BBSNAME=X", "DOORTIME=60"), None, {},
     ["TRIWAVES.cfg: has fewer than three settings: every start would be a local session"]),
    ("no instructions", remove("TRIWAVES.INS"), None, {},
     ["TRIWAVES.INS: No such file or directory: the I menu item would end the call"]),
    ("a log that is a folder", folder_named("TRIWAVES.ERR"), None, {},
     ["TRIWAVES.ERR: not a regular file: the door's records would go to stderr and the system "
      "log"]),
    ("an XDG_RUNTIME_DIR of this user it cannot write in", read_only_runtime_folder, None,
     {"XDG_RUNTIME_DIR": "{dir}/runtime"},
     ["XDG_RUNTIME_DIR={dir}/runtime: Permission denied: a door without a console could offer no "
      "socket"], True),
    ("a folder the BBS's user cannot write in", root_owned_folder, None, {"XDG_RUNTIME_DIR": None},
     ["{dir}: Permission denied: TRIWAVES.ERR cannot be made there, so the door's records would "
      "go to stderr and the system log",
      "TRIWAVES.run: cannot be made: Permission denied: a door without a console could offer no "
      "socket"], True),
    ("an XDG_RUNTIME_DIR of another user", foreign_runtime_folder, None,
     {"XDG_RUNTIME_DIR": "{dir}/runtime"},
     ["XDG_RUNTIME_DIR={dir}/runtime: not this user's folder: the sockets go to TRIWAVES.run in "
      "the door folder instead"]),
    ("TRIWAVES.boards with lines the door cannot use", boards(0o600, "NODES=0", "BOARD=X s3cret",
                                                              "BOARD=Y", "PASSWORD=s3cret"),
     None, {},
     ["TRIWAVES.boards line 1: NODES takes a number from 1 to 9999, ignored",
      "TRIWAVES.boards line 3: BOARD takes a name, a password and minutes, ignored",
      "TRIWAVES.boards line 4: unknown key, ignored"]),
    ("TRIWAVES.boards readable by every user", boards(0o644, "BOARD=X s3cret 30"), None, {},
     ["TRIWAVES.boards: every user of this machine may read the boards' passwords in it "
      "(chmod 600)"]),
    ("a drop file that is not there", None, "NOSUCH.SYS", {},
     ["NOSUCH.SYS: No such file or directory"]),
    # A name or a setting with control bytes reaches the sysop's terminal as the log keeps it.
    ("names and settings with control bytes", None, "NO\x1b]0;T\x07NE.SYS",
     {"TRIWAVES_LINE": "/dev/tty\x1b[2J", "TRIWAVES_CHARSET": "\x1b[31m"},
     ["NO?]0;T?NE.SYS: No such file or directory",
      "TRIWAVES_LINE=/dev/tty?[2J: No such file or directory",
      "TRIWAVES_CHARSET=?[31m: none of auto, cp437 or utf8: taken as auto"]),
    ("a drop file of another kind", lambda d: d.write_door_sys(filename="DORINFO1.DEF"),
     "DORINFO1.DEF", {},
     ["DORINFO1.DEF is none of DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or SFDOORS.DAT"]),
    ("a DOOR.SYS without a name or minutes", lambda d: d.write_door_sys(minutes=0, line_10=""),
     "DOOR.SYS", {},
     ["DOOR.SYS: no caller name: the door would call the caller No Name",
      "DOOR.SYS: the caller has 0 minutes left: the call would end at its first prompt"]),
    ("a short DOOR.SYS", lambda d: d.write_lines("DOOR.SYS", ["COM1:", 2400, 8, 1]), "DOOR.SYS",
     {}, ["DOOR.SYS: has 4 lines: DOOR.SYS has 31 or 52",
          "DOOR.SYS: no caller name: the door would call the caller No Name",
          "DOOR.SYS: the caller has no minutes left: the call would end at its first prompt"]),
    ("a DOOR32.SYS of comm type 5", lambda d: d.write_door32(comm_type=5), "DOOR32.SYS", {},
     ["DOOR32.SYS: comm type 5 (line 1) is none of 0 (local), 1 (serial), 2 (telnet)"]),
    ("a DOOR32.SYS handle that is a word", lambda d: d.write_door32(handle="abc"), "DOOR32.SYS",
     {"TRIWAVES_LINE": None}, ["DOOR32.SYS: socket handle abc is no descriptor number"]),
    ("TRIWAVES_LINE=stdin", None, None, {"TRIWAVES_LINE": "stdin"},
     ["TRIWAVES_LINE=stdin: not a line: " + FORMS]),
    ("TRIWAVES_LINE=TCP:bbs:23", None, None, {"TRIWAVES_LINE": "TCP:bbs:23"},
     ["TRIWAVES_LINE=TCP:bbs:23: not a line: " + FORMS]),
    ("TRIWAVES_LINE=Listen:...", None, None, {"TRIWAVES_LINE": "Listen:127.0.0.1:2323"},
     ["TRIWAVES_LINE=Listen:127.0.0.1:2323: not a line: " + FORMS]),
    ("a port past 65535", None, None, {"TRIWAVES_LINE": "listen:127.0.0.1:99999"},
     ["TRIWAVES_LINE=listen:127.0.0.1:99999: port 99999 is outside 1-65535"]),
    ("a serial device that is not there", None, None, {"TRIWAVES_LINE": "/dev/ttyNOSUCH"},
     ["TRIWAVES_LINE=/dev/ttyNOSUCH: No such file or directory"]),
    ("a serial device that is a file", None, None, {"TRIWAVES_LINE": "{dir}/TRIWAVES.INS"},
     ["TRIWAVES_LINE={dir}/TRIWAVES.INS: not a terminal device"]),
    ("a console that is no terminal", None, None, {"TRIWAVES_CONSOLE": "/dev/null"},
     ["TRIWAVES_CONSOLE=/dev/null: not a terminal: the door would run without a console"]),
    ("a console that is not there", None, None, {"TRIWAVES_CONSOLE": "/dev/pts/999999"},
     ["TRIWAVES_CONSOLE=/dev/pts/999999: No such file or directory"]),
    ("a charset the door does not know", None, None, {"TRIWAVES_CHARSET": "latin1"},
     ["TRIWAVES_CHARSET=latin1: none of auto, cp437 or utf8: taken as auto"]),
    ("telnet turned off in words", None, None, {"TRIWAVES_TELNET": "off"},
     ["TRIWAVES_TELNET=off: only 0 turns telnet off"]),
]


class SetupCheck(unittest.TestCase):
    def test_a_good_folder_is_all_well(self):
        # As the BBS's user in a folder of its own, with and without a drop file of each kind,
        # and with the environment a BBS or the README's trial gives.
        drops = [None, ("DOOR.SYS", lambda d: d.write_door_sys()),
                 ("DOOR32.SYS", lambda d: d.write_door32(handle=5)),
                 # telnet without a socket: the caller on stdin/stdout, as ENiGMA hands it over
                 ("DOOR32.SYS", lambda d: d.write_door32(handle=-1)),
                 ("CALLINFO.BBS", lambda d: d.write_callinfo()),
                 ("SFDOORS.DAT", lambda d: d.write_sfdoors()),
                 # the door's own words in place of a drop file, as the recipes start it
                 ("RLOGIN", lambda d: None), ("local", lambda d: None)]
        envs = [{}, {"TRIWAVES_LINE": "listen:127.0.0.1:2323", "TRIWAVES_CHARSET": "utf8",
                     "TRIWAVES_TELNET": "0"}]
        for drop in drops:
            for env in envs:
                with self.subTest(drop=drop and drop[0], env=env), DoorDir() as d:
                    if drop:
                        drop[1](d)
                    as_nobody = os.geteuid() == 0
                    if as_nobody:
                        give_to_nobody(d)
                    before = snapshot(d.path)
                    done = check(d.path, [drop[0]] if drop else [], env, as_nobody=as_nobody)
                    self.assertEqual(done.stdout, "triwaves --check: all is well in %s\n"
                                     % os.path.realpath(d.path), done)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(done.stderr, "")
                    self.assertEqual(snapshot(d.path), before, "a file created or changed")

    def test_each_mistake_is_named_and_nothing_is_written(self):
        for case in CASES:
            what, setup, drop, env, told = case[:5]
            as_nobody = len(case) > 5 and case[5]
            with self.subTest(what), DoorDir() as d:
                if as_nobody and os.geteuid() != 0:
                    self.skipTest("needs root to check as another user")
                if setup:
                    setup(d)
                here = os.path.realpath(d.path)
                fill = lambda text: text.replace("{dir}", here)
                before = snapshot(d.path)
                done = check(d.path, [drop] if drop else [],
                             {k: v and fill(v) for k, v in env.items()}, as_nobody=as_nobody)
                lines = done.stdout.splitlines()
                self.assertEqual(lines[:-1], [fill(t) for t in told], done)
                self.assertEqual(lines[-1], "triwaves --check: %d problem%s in %s"
                                 % (len(told), "" if len(told) == 1 else "s", here))
                self.assertEqual(done.returncode, 1)
                self.assertEqual(snapshot(d.path), before, "a file created or changed")

    def test_root_is_told_to_check_as_the_bbs_user(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        with DoorDir() as d:
            done = check(d.path)
            self.assertEqual(done.returncode, 0, done)
            self.assertIn("run it as that user (sudo -u bbs triwaves --check)", done.stderr)


if __name__ == "__main__":
    unittest.main()
