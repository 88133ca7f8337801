"""A door that runs headless, reached by its sysop: its socket (where, which modes, who may
connect), `--list`, and `--attach` making a terminal of 80 x 25 the door's console (the whole
screen at once, F7 chat, resize, the detach key, a closed window, a killed tool, the door ending),
with the caller's bytes the same as without anyone attached. A door killed with SIGKILL leaves a
socket that the next door on the node removes."""

import fcntl
import os
import pwd
import re
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from harness import BINARY, ESC, F7, F10, REGISTER_TMPDIR, Door, DoorDir
from caller import DEFAULT_TIMEOUT
from screen import Screen

CLOCK = "2026-12-23T10:00:00"
DETACH = b"\x1d"  # Ctrl-]
FOLDER = "TRIWAVES.run"


def tool_env(extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "TERM": "xterm-256color", "TRIWAVES_TMPDIR": REGISTER_TMPDIR}
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


def as_user(account, command):
    # no preloaded library (faketime's, on another day) in another user's process: a
    # killed root process's leftovers of it could keep that process from starting
    return ["env", "-u", "LD_PRELOAD", "setpriv", "--reuid", str(account.pw_uid), "--regid", str(account.pw_gid),
            "--clear-groups", "--"] + command


def run_tool(words, cwd, env=None, user=None):
    """`triwaves WORDS` without a terminal (as the account `user` when given)."""
    command = [BINARY] + list(words)
    if user:
        command = as_user(user, command)
    return subprocess.run(command, cwd=cwd, env=tool_env(env), capture_output=True, text=True,
                          timeout=DEFAULT_TIMEOUT, stdin=subprocess.DEVNULL)


HEADING = ["NODE", "PROCESS", "LEFT", "IN", "DOOR", "CONSOLE", "CALLER"]


def list_blocks(cwd, env=None, user=None):
    """--list as (user, folder, rows) for each folder it names, each row split in its columns."""
    run = run_tool(["--list"], cwd, env, user)
    assert run.returncode == 0, run
    lines = run.stdout.splitlines()
    if lines[:1] == ["No door is running."]:
        assert len(lines) == 2 and lines[1].startswith("Looked in "), lines
        return []
    blocks = []
    for line in lines:
        block = re.fullmatch(r"Doors of user (.+?) in (/.*):", line)
        if block:
            blocks.append((block.group(1), block.group(2), []))
        elif line:
            assert blocks, lines
            if line.split() != HEADING:
                blocks[-1][2].append(line.split(None, 5))
    return blocks


def listed(cwd, env=None, user=None):
    """The --list rows of every folder, each split in its columns."""
    return [row for _, _, rows in list_blocks(cwd, env, user) for row in rows]


class Attached:
    """`triwaves --attach WORDS` in a pty of its own (its controlling terminal), as in a sysop's
    terminal window, its screen rendered by pyte. The door is served meanwhile."""

    def __init__(self, door, cwd, words=(), columns=80, lines=25, env=None):
        self.door = door
        self.master, self.slave = os.openpty()
        self._size(columns, lines)
        os.set_blocking(self.master, False)
        self.screen = Screen("attached", columns, lines, "utf-8")
        self.modes_before = termios.tcgetattr(self.slave)
        slave = self.slave

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([BINARY, "--attach"] + list(words), cwd=cwd, env=tool_env(env),
                                     stdin=slave, stdout=slave, stderr=slave, close_fds=True,
                                     start_new_session=True, preexec_fn=controlling_terminal)

    def _size(self, columns, lines):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))

    def pump(self, timeout):
        """One wait on the door's descriptors and this terminal; false when nothing came."""
        fds = self.door._sources() + ([self.master] if self.master >= 0 else [])
        ready, _, _ = select.select(fds, [], [], timeout)
        if self.master in ready:
            try:
                data = os.read(self.master, 65536)
                self.screen.feed(data)
            except (BlockingIOError, OSError):
                pass
        self.door.pump(0)
        return bool(ready)

    def wait_until(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise AssertionError("attached: no %s\n%s\n%s" % (what, self.screen.dump(),
                                                                 self.door.dump()))
            self.pump(0.05)

    def wait_for(self, text):
        self.wait_until(lambda: self.screen.contains(text), repr(text))

    def type(self, keys):
        os.write(self.master, keys)

    def resize(self, columns, lines):
        self._size(columns, lines)
        self.proc.send_signal(signal.SIGWINCH)  # as the kernel does for the foreground
        self.screen.resize(columns, lines)

    def wait_exit(self):
        self.wait_until(lambda: self.proc.poll() is not None, "exit of --attach")
        while self.pump(0.05):
            pass
        return self.proc.returncode

    def raw(self):
        lflag = termios.tcgetattr(self.slave)[3]
        return not lflag & (termios.ICANON | termios.ECHO | termios.ISIG)

    def restored(self):
        return termios.tcgetattr(self.slave) == self.modes_before

    def close_window(self):
        for fd in (self.master, self.slave):
            os.close(fd)
        self.master = self.slave = -1

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master >= 0:
            self.close_window()


class HeadlessDoor:
    """A DOOR.SYS caller on a socket, no console; driven to the menu."""

    def __init__(self, test, node=1, env=None, directory=None, to_menu=True):
        self.test = test
        self.dir = directory or DoorDir()
        if directory is None:
            test.addCleanup(self.dir.cleanup)
        self.dir.write_door_sys(name="JOHN SMITH", node=node)
        self.env = env or {}
        self.door = Door(["DOOR.SYS"], cwd=self.dir.path, caller="fd", console=False,
                         clock=CLOCK, env=self.env)
        test.addCleanup(self.door.close)
        self.caller = self.door.caller
        if to_menu:
            self.door.wait_for("Press [Enter] to continue...", where="caller")
            self.caller.enter()
            self.door.wait_prompt("Selection -=>", where="caller")

    def attach(self, words=None, **kw):
        """--attach to this door (by its process, other tests' doors may run too)."""
        words = (str(self.door.pid),) if words is None else words
        attached = Attached(self.door, self.dir.path, words, env=self.env, **kw)
        self.test.addCleanup(attached.close)
        return attached

    def wait_listed(self, console):
        pid = str(self.door.pid)
        self.door.wait_until(lambda: [r[4] for r in listed(self.dir.path, self.env) if r[1] == pid] == [console],
                             "the door listed as %s" % console)

    def graph(self):
        self.door.wait_prompt("Selection -=>", where="caller")
        self.caller.send(b"B")
        self.caller.enter()
        self.door.wait_prompt("Use this month for start of graph (Y/n)?", where="caller")
        self.caller.send(b";8;15;1960;365;Y")
        self.caller.enter()
        return self.door.wait_for_bytes(b"Do Another (y/N)", start=len(self.caller.screen.raw))


def left_behind(door_dir, pid):
    """What a door of process `pid` leaves: the entries of its socket folder (which goes with
    the last door) and its entry in the register."""
    folder = os.path.join(door_dir, FOLDER)
    register = os.path.join(REGISTER_TMPDIR, "triwaves-%d" % os.geteuid())
    entries = os.listdir(folder) if os.path.isdir(folder) else []
    if os.path.isdir(register):
        entries += [name for name in os.listdir(register) if ".%d.sock" % pid in name]
    return entries


def holds_terminal(pid, terminal_fd):
    """Whether process `pid` has a descriptor of the terminal that `terminal_fd` is one of."""
    device = os.fstat(terminal_fd).st_rdev
    for name in os.listdir("/proc/%d/fd" % pid):
        try:
            st = os.stat("/proc/%d/fd/%s" % (pid, name))
        except OSError:
            continue
        if stat.S_ISCHR(st.st_mode) and st.st_rdev == device:
            return True
    return False


def cells(screen):
    return [[(screen.cell(r, c), screen.colour(r, c)) for c in range(1, 81)] for r in range(1, 26)]


class ListAndAttach(unittest.TestCase):
    def test_list_attach_chat_resize_detach_and_attach_again(self):
        # What a console from the start shows at the menu, for the comparison below.
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.caller.enter()
                door.wait_prompt("Selection -=>", where="console")
                expected, expected_cursor = cells(door.console), door.console.cursor

        h = HeadlessDoor(self)
        rows = listed(h.dir.path)
        self.assertEqual(len(rows), 1, rows)
        node, process, left, in_door, console, caller = rows[0]
        self.assertEqual((node, process, console, caller), ("1", str(h.door.pid), "headless", "John Smith"))
        self.assertRegex(left, r"^4[0-4]m$")
        self.assertRegex(in_door, r"^0:00:\d\d$")

        a = h.attach()
        a.wait_until(lambda: a.screen.contains("Selection -=>") and a.screen.contains("Time left"),
                     "the whole screen")
        a.wait_until(lambda: cells(a.screen) == expected and a.screen.cursor == expected_cursor,
                     "the screen cell for cell as a console from the start shows it")
        self.assertTrue(a.raw(), "the attached terminal is raw")
        h.wait_listed("attached")
        self.assertFalse(holds_terminal(h.door.pid, a.slave), "the door has the relay's pty, not the terminal")

        # A second --attach is refused while this one is the console.
        second = h.attach()
        self.assertEqual(second.wait_exit(), 1)
        second.wait_for("already has a console")

        # F7 from the attached terminal: chat with the caller, both ways.
        a.type(F7)
        h.door.wait_for("<Chat Mode Engaged>", where="caller")
        a.wait_for("Sysop, press ESC to exit.")
        a.type(b"hello")
        h.door.wait_for("hello", where="caller")
        h.caller.send(b"hi there")
        a.wait_for("hi there")
        a.type(ESC)
        h.door.wait_for("<Chat Mode Ended>", where="caller")

        # A resize is followed: the screen is drawn again for the new size.
        a.resize(100, 30)
        a.screen.feed(b"\x1b[2J")
        a.wait_until(lambda: a.screen.contains("Time left"), "the screen drawn again after a resize")
        self.assertIsNone(a.proc.poll(), "still attached")
        h.wait_listed("attached")

        # The detach key: terminal restored, the door headless, the caller served on.
        a.type(DETACH)
        self.assertEqual(a.wait_exit(), 0)
        self.assertTrue(a.restored(), "the terminal's modes restored")
        a.wait_for("detached from node 1")
        h.wait_listed("headless")

        again = h.attach()
        again.wait_until(lambda: again.screen.contains("Time left"), "the whole screen again")
        again.type(DETACH)
        self.assertEqual(again.wait_exit(), 0)
        h.caller.enter()  # the chat's page pause
        h.door.wait_until(h.door.waiting_for_input, "the menu's prompt again")
        h.caller.send(b"I")
        h.caller.enter()
        h.door.wait_for("HOW TO USE THIS BIORHYTHM DOOR", where="caller")

    def test_a_sysop_who_detaches_in_a_chat_ends_it(self):
        h = HeadlessDoor(self)
        a = h.attach()
        a.wait_until(lambda: a.screen.contains("Selection -=>"), "the menu")
        a.type(F7)
        h.door.wait_for("<Chat Mode Engaged>", where="caller")
        a.type(DETACH)
        self.assertEqual(a.wait_exit(), 0)
        h.caller.send(b"anyone?")  # the caller is not held in a chat nobody can end
        h.door.wait_for("<Chat Mode Ended>", where="caller")
        h.caller.enter()  # the chat's page pause
        h.door.wait_until(h.door.waiting_for_input, "the menu's prompt again")
        h.caller.send(b"I")
        h.caller.enter()
        h.door.wait_for("HOW TO USE THIS BIORHYTHM DOOR", where="caller")

    def test_a_console_that_goes_away_leaves_the_door_reachable(self):
        # The terminal the door was started in, and one named by TRIWAVES_CONSOLE (a tmux pane
        # closed), which sends the door no SIGHUP.
        for named in (False, True):
            with self.subTest(named=named):
                self.console_goes_away(named)

    def console_goes_away(self, named):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            env = {}
            if named:
                pane, pane_tty = os.openpty()
                env["TRIWAVES_CONSOLE"] = os.ttyname(pane_tty)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd", clock=CLOCK, env=env,
                      console=not named) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                if named:
                    os.set_blocking(pane, False)
                    shown = bytearray()

                    def pane_shows_the_status_line():
                        try:
                            shown.extend(os.read(pane, 65536))
                        except BlockingIOError:
                            pass
                        return b"Time left" in shown
                    door.wait_until(pane_shows_the_status_line, "the screen on the pane")
                else:
                    door.wait_for("Press [Enter] to continue...", where="console")
                self.assertEqual([r[4] for r in listed(d.path)], ["terminal"],
                                 "a door with a console of its own is listed as such")
                turned_away = Attached(door, d.path)
                self.addCleanup(turned_away.close)
                self.assertEqual(turned_away.wait_exit(), 1)
                turned_away.wait_for("already has a console")
                if named:
                    os.close(pane_tty)
                    os.close(pane)
                else:
                    door.close_console()
                door.wait_until(lambda: [r[4] for r in listed(d.path)] == ["headless"],
                                "the door listed once its console is gone")
                a = Attached(door, d.path)
                self.addCleanup(a.close)
                a.wait_until(lambda: a.screen.contains("Press [Enter] to continue...")
                             and a.screen.contains("Time left"), "the whole screen")

    def test_the_node_as_the_drop_file_names_it(self):
        cases = [
            # drop file, written with the door's line, node listed
            ("DOOR.SYS", lambda d, door: d.write_door_sys(node=7), "7"),
            ("DOOR32.SYS", lambda d, door: d.write_door32(handle=door.caller_fd, node=12), "12"),
            ("CALLINFO.BBS", lambda d, door: d.write_callinfo(), "1"),
            ("DOOR.SYS, a node that is no number", lambda d, door: d.write_door_sys(node="../x"), "0"),
        ]
        for name, write_drop, node in cases:
            with self.subTest(name), DoorDir() as d:
                door = Door([], cwd=d.path, caller="fd", console=False, clock=CLOCK, start=False,
                            line_env=not name.startswith("DOOR32"))
                with door:
                    door.args = [write_drop(d, door)]
                    door.start()
                    door.wait_until(lambda: len(listed(d.path)) == 1, "the door listed")
                    self.assertEqual(listed(d.path)[0][:2], [node, str(door.pid)])
                    self.assertEqual(os.listdir(os.path.join(d.path, FOLDER)),
                                     ["node%s.%d.sock" % (node, door.pid)])

    def test_which_door_to_attach(self):
        runtime = tempfile.mkdtemp(prefix="triwaves-xdg-")
        self.addCleanup(shutil.rmtree, runtime, True)
        env = {"XDG_RUNTIME_DIR": runtime}
        doors = {n: HeadlessDoor(self, node=n, env=env) for n in (1, 2)}
        self.assertFalse(os.path.exists(os.path.join(doors[1].dir.path, FOLDER)))
        elsewhere = tempfile.mkdtemp(prefix="triwaves-tool-")
        self.addCleanup(os.rmdir, elsewhere)
        self.assertEqual(sorted(r[0] for r in listed(elsewhere, env)), ["1", "2"])
        cases = [
            # words, exit status, on the terminal
            ((), 2, "more than one door is running"),
            (("7",), 1, "no running door is node or process 7"),
            (("x",), 2, "takes a node number or a process id"),
            (("2",), 0, "detached from node 2 (process %d)" % doors[2].door.pid),
            ((str(doors[1].door.pid),), 0, "detached from node 1 (process %d)" % doors[1].door.pid),
        ]
        for words, status, text in cases:
            with self.subTest(words):
                a = Attached(doors[1].door, elsewhere, words, env=env)
                self.addCleanup(a.close)
                if status == 0:
                    a.wait_for("Selection -=>")
                    a.type(DETACH)
                self.assertEqual(a.wait_exit(), status)
                a.wait_for(text)


class ToolsWithoutADoor(unittest.TestCase):
    CASES = [
        # words, exit status, stdout, what stderr holds
        (["--list"], 0, "No door is running.\nLooked in ", ""),
        (["--attach"], 1, "", "triwaves: no door is running\n"),
        (["--attach", "3"], 1, "", "triwaves: no door is running\n"),
        (["--attach", "1", "2"], 2, "",
         "triwaves: --attach takes one node number or process id, not 1 2 (try triwaves --help)\n"),
        (["--list", "now"], 2, "", "triwaves: --list takes no more words: now (try triwaves --help)\n"),
        (["--lsit"], 2, "", "triwaves: unknown option --lsit (try triwaves --help)\n"),
    ]

    def test_the_tools_say_so(self):
        for words, status, out, err in self.CASES:
            with self.subTest(words), DoorDir(config=False, instructions=False) as d:
                run = run_tool(words, d.path)
                self.assertEqual((run.returncode, run.stdout[:len(out)]), (status, out), run)
                self.assertIn(err, run.stderr)
                self.assertEqual(os.listdir(d.path), [], "no file created")

    def test_list_names_the_folder_it_looked_in_from_the_root_folder(self):
        run = run_tool(["--list"], "/")
        self.assertEqual(run.returncode, 0, run)
        self.assertTrue(run.stdout.rstrip().endswith(", /TRIWAVES.run."), run)

    def test_attach_needs_a_terminal(self):
        h = HeadlessDoor(self, to_menu=False)
        h.wait_listed("headless")
        run = run_tool(["--attach"], h.dir.path)
        self.assertEqual(run.returncode, 1, run)
        self.assertIn("--attach needs a terminal", run.stderr)
        h.wait_listed("headless")

    def test_help_names_the_tools(self):
        text = run_tool(["--help"], "/").stdout
        for word in ("--list", "--attach [NODE|PID]", "Ctrl-]", "TRIWAVES.run/", "XDG_RUNTIME_DIR"):
            self.assertIn(word, text)


class TheCallerNoticesNothing(unittest.TestCase):
    def test_a_graph_byte_for_byte_as_without_a_sysop_even_with_a_stalled_terminal(self):
        alone = HeadlessDoor(self)
        alone.graph()
        expected = bytes(alone.caller.screen.raw)
        alone.door.close()

        watched = HeadlessDoor(self)
        a = watched.attach()
        a.wait_for("Selection -=>")
        termios.tcflow(a.slave, termios.TCOOFF)  # the sysop's terminal stops taking output
        watched.graph()
        termios.tcflow(a.slave, termios.TCOON)
        self.assertEqual(bytes(watched.caller.screen.raw), expected)
        a.wait_until(lambda: all(a.screen.contains(t) for t in ("Do Another (y/N)", "30, 2027", "Time left")),
                     "the screen as it is now, once the terminal takes output again")

    def test_the_attached_side_killed_or_its_window_closed_leaves_the_door_headless(self):
        def kill_the_tool(a):
            a.proc.kill()

        def close_the_window(a):
            a.close_window()

        for end in (kill_the_tool, close_the_window):
            with self.subTest(end.__name__):
                h = HeadlessDoor(self)
                a = h.attach()
                a.wait_for("Selection -=>")
                self.assertFalse(holds_terminal(h.door.pid, a.slave))
                end(a)
                h.wait_listed("headless")
                h.caller.send(b"I")
                h.caller.enter()
                h.door.wait_for("HOW TO USE THIS BIORHYTHM DOOR", where="caller")
                again = h.attach()
                again.wait_for("Time left")


class TheDoorEnds(unittest.TestCase):
    def test_the_door_ending_while_attached_shows_its_closing_lines(self):
        def caller_quits(h, a):
            h.caller.send(b"Q")
            h.caller.enter()

        def sysop_presses_f10(h, a):
            a.type(F10)

        for end in (caller_quits, sysop_presses_f10):
            with self.subTest(end.__name__):
                h = HeadlessDoor(self)
                a = h.attach()
                a.wait_for("Selection -=>")
                end(h, a)
                self.assertEqual(h.door.wait_exit(), 0)
                self.assertEqual(a.wait_exit(), 0)
                a.wait_for("Returning to")
                self.assertTrue(a.restored(), "the terminal's modes restored")
                self.assertEqual(left_behind(h.dir.path, h.door.pid), [], "the socket removed")

    def test_every_other_way_out_removes_the_socket(self):
        ways = [
            ("the caller hangs up", lambda h: h.caller.hangup()),
            ("SIGTERM", lambda h: os.kill(h.door.pid, signal.SIGTERM)),
            ("SIGHUP", lambda h: os.kill(h.door.pid, signal.SIGHUP)),
            ("a crash (SIGQUIT)", lambda h: os.kill(h.door.pid, signal.SIGQUIT)),
        ]
        for name, way_out in ways:
            with self.subTest(name):
                h = HeadlessDoor(self)
                self.assertEqual(len(left_behind(h.dir.path, h.door.pid)), 2)
                way_out(h)
                h.door.wait_exit()
                self.assertEqual(left_behind(h.dir.path, h.door.pid), [])

    def test_a_door_killed_leaves_a_socket_the_next_door_on_the_node_removes(self):
        with DoorDir() as d:
            killed = HeadlessDoor(self, directory=d)
            a = killed.attach()
            a.wait_for("Selection -=>")
            os.kill(killed.door.pid, signal.SIGKILL)
            self.assertEqual(a.wait_exit(), 1)
            a.wait_for("lost node 1")
            self.assertTrue(a.restored(), "the tool gave the terminal its modes back")
            left = os.listdir(os.path.join(d.path, FOLDER))
            self.assertEqual(left, ["node1.%d.sock" % killed.door.pid])

            next_door = HeadlessDoor(self, directory=d)
            self.assertEqual(os.listdir(os.path.join(d.path, FOLDER)),
                             ["node1.%d.sock" % next_door.door.pid])
            self.assertEqual([r[1] for r in listed(d.path)], [str(next_door.door.pid)])
            b = next_door.attach(("1",))
            b.wait_for("Selection -=>")


class OnlyTheDoorsUser(unittest.TestCase):
    def test_modes_and_places_of_the_socket(self):
        runtime = tempfile.mkdtemp(prefix="triwaves-xdg-")
        self.addCleanup(shutil.rmtree, runtime, True)
        for env, folder in (({}, None), ({"XDG_RUNTIME_DIR": runtime}, os.path.join(runtime, "triwaves"))):
            with self.subTest(env):
                h = HeadlessDoor(self, env=env)
                where = folder or os.path.join(h.dir.path, FOLDER)
                self.assertEqual(stat.S_IMODE(os.lstat(where).st_mode), 0o700)
                (name,) = os.listdir(where)
                self.assertEqual(name, "node1.%d.sock" % h.door.pid)
                mode = os.lstat(os.path.join(where, name)).st_mode
                self.assertTrue(stat.S_ISSOCK(mode))
                self.assertEqual(stat.S_IMODE(mode), 0o600)

    def test_a_folder_others_can_enter_is_not_used(self):
        with DoorDir() as d:
            os.mkdir(os.path.join(d.path, FOLDER), 0o777)
            os.chmod(os.path.join(d.path, FOLDER), 0o777)
            h = HeadlessDoor(self, directory=d)
            self.assertEqual(os.listdir(os.path.join(d.path, FOLDER)), [])
            self.assertIn("can be entered by other users", h.door.stderr_text())
            self.assertEqual(d.error_log(), [], "a notice is no record")

    def test_requests_that_are_no_tools_are_closed_and_the_door_goes_on(self):
        h = HeadlessDoor(self)
        (name,) = os.listdir(os.path.join(h.dir.path, FOLDER))
        path = os.path.join(h.dir.path, FOLDER, name)
        pipe_r, pipe_w = os.pipe()
        self.addCleanup(os.close, pipe_r)
        self.addCleanup(os.close, pipe_w)
        cases = [
            # what is sent, descriptors along with it, the door's answer
            (b"HELLO\n", [], b""),
            (b"LIST" * 100, [], b""),
            (b"ATTACH\n", [], b"NOTTY\n"),
            (b"ATTACH\n", [pipe_r, pipe_w], b"NOTTY\n"),
        ]
        for data, fds, answer in cases:
            with self.subTest(data=data[:8], fds=len(fds)):
                s = socket.socket(socket.AF_UNIX)
                s.connect(path)
                s.settimeout(DEFAULT_TIMEOUT)
                got = b""
                try:
                    socket.send_fds(s, [data], fds) if fds else s.sendall(data)
                    while chunk := s.recv(100):
                        got += chunk
                except (ConnectionResetError, BrokenPipeError):
                    pass
                s.close()
                self.assertEqual(got, answer)
        self.assertEqual(listed(h.dir.path)[0][4], "headless")
        h.caller.send(b"I")
        h.caller.enter()
        h.door.wait_for("HOW TO USE THIS BIORHYTHM DOOR", where="caller")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run a client as another user")
    def test_another_user_cannot_connect(self):
        nobody = pwd.getpwnam("nobody")
        h = HeadlessDoor(self)
        os.chmod(h.dir.path, 0o755)  # the door's directory itself is open to all
        where = os.path.join(h.dir.path, FOLDER)
        (name,) = os.listdir(where)
        socket_path = os.path.join(where, name)
        # What a client gets: nothing at all, however the door's end goes away.
        connect = ("import socket\n"
                   "s = socket.socket(socket.AF_UNIX)\n"
                   "s.connect(%r)\n"
                   "try:\n"
                   "    s.sendall(b'LIST\\n')\n"
                   "    print(repr(s.recv(100)))\n"
                   "except (ConnectionResetError, BrokenPipeError):\n"
                   "    print(repr(b''))\n" % socket_path)
        as_nobody = as_user(nobody, ["/usr/bin/python3", "-c", connect])

        run = subprocess.run(as_nobody, capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("PermissionError", run.stderr)
        tool = run_tool(["--list"], h.dir.path, user=nobody)
        self.assertEqual((tool.returncode, tool.stdout), (1, ""), tool)
        self.assertIn("TRIWAVES.run: Permission denied: not looked in", tool.stderr)

        # With the folder and the socket opened to all, the peer's credentials still refuse,
        # and the door says whose process it refused, once.
        os.chmod(where, 0o755)
        os.chmod(socket_path, 0o666)
        for _ in range(2):
            run = subprocess.run(as_nobody, capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
            self.assertEqual((run.returncode, run.stdout.strip()), (0, "b''"), run)
        tool = run_tool(["--list"], h.dir.path, user=nobody)
        self.assertEqual(tool.returncode, 1, tool)
        self.assertIn("TRIWAVES.run belongs to another user: not looked in", tool.stderr)
        refused = "refused a process of uid %d" % nobody.pw_uid
        h.door.wait_until(lambda: refused in h.door.stderr_text(), "the refusal said")
        self.assertEqual(h.door.stderr_text().count(refused), 1, h.door.stderr_text())
        # Nor do root's tools use a folder others can enter.
        tool = run_tool(["--list"], h.dir.path)
        self.assertEqual(tool.returncode, 1, tool)
        self.assertIn("TRIWAVES.run can be entered by other users: not looked in", tool.stderr)
        os.chmod(where, 0o700)
        self.assertEqual(listed(h.dir.path)[0][4], "headless", "the door's own user is served")


if __name__ == "__main__":
    unittest.main()
