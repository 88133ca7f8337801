"""The sysop's side of the door: the command-line options, a build and install without the test
tools, errors that say what went wrong on the console, in the log and on stderr, listen: while
it waits for a caller, and the shell's prompt after the door has ended."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

from harness import BINARY, SOURCE, Door, DoorDir, ENTER, free_port

CLOCK = "2026-12-23T10:00:00"
LOG_TIME = r"12-23-2026 at 10:\d\d:\d\d"


class CommandLineOptions(unittest.TestCase):
    CASES = [
        # words, exit status, what stdout starts with, what stderr holds
        (["--help"], 0, "Usage: triwaves DROPFILE", ""),
        (["--version"], 0, "Cyclescope Ver. 1.0e\n", ""),
        (["--frobnicate"], 2, "", "triwaves: unknown option --frobnicate (try triwaves --help)\n"),
        (["--help", "extra"], 0, "Usage: triwaves DROPFILE", ""),
        # Only "--" starts an option: a single dash is a mistyped one unless a file has the name.
        (["-h"], 2, "", "triwaves: unknown option -h (try triwaves --help)\n"),
        (["-", "DOOR.SYS"], 2, "", "triwaves: unknown option - (try triwaves --help)\n"),
    ]

    def test_options_answer_and_touch_no_file(self):
        for words, status, out, err in self.CASES:
            with self.subTest(words), DoorDir(config=False, instructions=False) as d:
                before = sorted(os.listdir(d.path))
                run = subprocess.run([BINARY] + words, cwd=d.path, capture_output=True,
                                     text=True, timeout=10, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, status, run)
                self.assertTrue(run.stdout.startswith(out), run.stdout)
                self.assertEqual(run.stderr, err)
                self.assertEqual(sorted(os.listdir(d.path)), before, "no file created")

    def test_a_drop_file_whose_name_starts_with_a_dash_is_read(self):
        with DoorDir() as d:
            d.write_door_sys(filename="-node1.DOOR.SYS")
            with Door(["-node1.DOOR.SYS"], cwd=d.path, caller="fd") as door:
                door.wait_for("Press", where="caller")
            self.assertEqual(d.error_log(), [])

    def test_help_names_the_environment_the_files_and_the_exit_status(self):
        text = subprocess.run([BINARY, "--help"], capture_output=True, text=True, timeout=10).stdout
        for word in ("LOCAL", "TRIWAVES_LINE", "TRIWAVES_CONSOLE", "TRIWAVES_TELNET",
                     "TRIWAVES_CHARSET", "TRIWAVES.cfg", "TRIWAVES.INS", "TRIWAVES.ERR",
                     "Exit status"):
            self.assertIn(word, text)


class BuildWithoutTests(unittest.TestCase):
    def test_the_door_builds_and_installs_without_googletest(self):
        work = tempfile.mkdtemp(prefix="triwaves-install-")
        self.addCleanup(shutil.rmtree, work, True)
        build, prefix = os.path.join(work, "build"), os.path.join(work, "prefix")

        def run(*cmd, env=None):
            done = subprocess.run(cmd, capture_output=True, text=True, timeout=600, env=env)
            self.assertEqual(done.returncode, 0, done.stdout[-2000:] + done.stderr[-2000:])
            return done

        # GoogleTest hidden: a configure that looked for it would fail here.
        run("cmake", "-S", SOURCE, "-B", build, "-DBUILD_TESTING=OFF",
            "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_BUILD_TYPE=Release")
        run("cmake", "--build", build, "-j%d" % max(2, os.cpu_count() or 2))
        self.assertFalse(os.path.exists(os.path.join(build, "tests")), "no test targets")
        run("cmake", "--install", build, "--prefix", prefix)
        for path in ("bin/triwaves", "share/man/man1/triwaves.1.gz",
                     "share/triwaves/TRIWAVES.cfg", "share/triwaves/TRIWAVES.INS",
                     "bin/door-on-stdio", "share/doc/triwaves/copyright"):
            self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
        version = run(os.path.join(prefix, "bin/triwaves"), "--version").stdout
        self.assertEqual(version, "Cyclescope Ver. 1.0e\n")
        if shutil.which("man"):
            # man's sandbox refuses a preloaded library such as faketime's
            plain = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
            page = run("man", "-l", "-P", "cat",
                       os.path.join(prefix, "share/man/man1/triwaves.1.gz"), env=plain)
            self.assertIn("TRIWAVES_LINE", page.stdout)


class ErrorsSayWhatWentWrong(unittest.TestCase):
    def test_a_missing_drop_file_shows_on_the_terminal_and_stays_there(self):
        # A sysop trying the door in a terminal: no TRIWAVES_LINE, so the terminal would be the
        # caller's line, but no caller is served before the drop file is read.
        cases = [("DOOR.SYS", re.compile(r"^ {19}DOOR\.SYS <=- Not found on %s" % LOG_TIME), 13),
                 # its folder is missing: not found all the same, named as given
                 ("NODE1/DOOR.SYS", re.compile(r"^ {19}NODE1/DOOR\.SYS <=- Not found on %s" % LOG_TIME), 13)]
        for name, notice, row in cases:
            with self.subTest(name), DoorDir() as d, Door(
                    [name], cwd=d.path, clock=CLOCK, env={"TRIWAVES_LINE": None}) as door:
                self.assertEqual(door.wait_exit(), 0)
                if row:
                    self.assertRegex(door.console.row(row), notice, door.dump())
                else:  # the top row may have gone into the scroll-back: still readable there
                    self.assertTrue(door.console.kept(notice), door.dump())
                cursor_row, column = door.console.cursor
                self.assertEqual(column, 1)
                self.assertTrue(all(not r.strip() for r in door.console.rows()[cursor_row - 1:]),
                                "the shell's prompt goes on a fresh line below the notice")
                door.assert_console_restored()

    def test_no_configuration_on_a_headless_remote_start_names_file_and_directory(self):
        with DoorDir(config=False) as d:
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK) as door:
                self.assertEqual(door.wait_exit(), 0)
                where = "Config file TRIWAVES.cfg not found in %s" % os.path.realpath(d.path)
                self.assertIn(where, door.stderr_text())
                log = d.error_log()
                self.assertEqual(len(log), 1, log)
                self.assertRegex(log[0], r"^Local logon: no keyboard on %s$" % LOG_TIME)
                self.assertEqual(door.caller.screen.text().strip(), "", "nothing to the caller")

    def test_no_configuration_with_a_console_says_where_the_door_looked(self):
        with DoorDir(config=False) as d:
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
                door.wait_for("Enter your name -=>")
                self.assertTrue(door.console.contains(
                    "Looked for TRIWAVES.cfg in %s" % os.path.realpath(d.path)), door.dump())

    def test_a_transport_that_fails_says_why(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        self.addCleanup(busy.close)
        line = "listen:127.0.0.1:%d" % busy.getsockname()[1]
        cause = "127.0.0.1:%d: Address already in use" % busy.getsockname()[1]
        for console in (True, False):
            with self.subTest(console=console), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")
                with Door(["DOOR.SYS"], cwd=d.path, console=console, clock=CLOCK,
                          env={"TRIWAVES_LINE": line}) as door:
                    self.assertEqual(door.wait_exit(), 0)
                    if console:
                        self.assertTrue(door.console.kept(cause), door.dump())
                        self.assertTrue(door.console.kept("Error  57 in line  0"))
                        self.assertEqual(door.stderr_text(), "", "stderr is the console")
                    else:
                        self.assertEqual(door.stderr_text().count(cause), 1, door.stderr_text())
                    self.assertRegex(d.error_log()[-1], r"^Cyclescope ERROR 57 at line 0 on %s$" % LOG_TIME)

    def test_a_headless_hangup_is_one_record(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=CLOCK) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.caller.hangup()
                self.assertEqual(door.wait_exit(), 0)
                log = d.error_log()
                self.assertEqual(len(log), 1, log)
                self.assertRegex(log[0], r"^John Smith Dropped Carrier on %s$" % LOG_TIME)


class ListenWaitsForItsCaller(unittest.TestCase):
    def test_the_wait_shows_its_settings_and_ends_at_a_signal(self):
        for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), DoorDir() as d:
                d.write_door_sys(name="JOHN SMITH")
                number = free_port()
                with Door(["DOOR.SYS"], cwd=d.path, clock=CLOCK,
                          env={"TRIWAVES_LINE": "listen:127.0.0.1:%d" % number}) as door:
                    door.wait_for("Waiting for a caller on 127.0.0.1:%d" % number)
                    for text in ("Drop file: DOOR.SYS", "Charset: auto",
                                 "Console: %s" % door.console_slave_path):
                        self.assertTrue(door.console.contains(text), door.dump())
                    door.signal(sig)
                    self.assertEqual(door.wait_exit(timeout=3), 0)
                    door.assert_console_restored()
                    self.assertEqual(d.error_log(), [])


class AfterTheDoorEnds(unittest.TestCase):
    def test_the_prompt_comes_below_the_last_screen(self):
        with DoorDir() as d, Door(["LOCAL"], cwd=d.path, clock=CLOCK) as door:
            door.wait_for("Enter your name -=>")
            door.type(b"Sysop" + ENTER)
            door.wait_for("Press [Enter] to continue...")
            door.type(ENTER)
            door.wait_prompt("Selection -=>")

            def less_minutes(rows):  # the minutes left may tick meanwhile
                return (rows[0][:75], rows[1])

            status = less_minutes(door.status_rows())
            door.type(b"Q" + ENTER)
            self.assertEqual(door.wait_exit(), 0)
            rows = door.console.rows()
            self.assertEqual(door.console.cursor, (25, 1))
            self.assertEqual(rows[24].strip(), "", "a fresh line for the prompt")
            self.assertEqual(less_minutes(rows[22:24]), status, "the status rows are kept")
            self.assertTrue(door.console.contains("Please wait for the BBS to reload . . ."))


if __name__ == "__main__":
    unittest.main()
