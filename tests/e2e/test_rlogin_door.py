"""Callers of other boards handed over by rlogin (RLOGIN on the command line): the hand-over in
either field order, the status line it gives, window-size messages mid-call, and hand-overs
that are malformed, too long or never complete. Through systemd-socket-activate, as systemd's
Accept=yes runs the door, with Debian's rlogin client and with gateways' byte sequences."""

import os
import pwd
import pty
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from door_launch import REGISTER_TMPDIR
from harness import BINARY, DEFAULT_TIMEOUT, Caller, Door, DoorDir, free_port
from test_recipes import door_states

ACTIVATE = shutil.which("systemd-socket-activate")
RLOGIN = shutil.which("rlogin")
PLAIN_CLOCK = "2026-12-24T10:00:00"
# The door's clock a hundred times faster: a hand-over's few seconds pass in a few hundredths.
FAST_CLOCK = "2026-12-24T10:00:00x100"
WINDOW_80x25 = b"\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"


def handover(client, server, terminal):
    return b"\0" + client + b"\0" + server + b"\0" + terminal + b"\0"


class ActivatedDoors:
    """systemd-socket-activate --accept --inetd on a loopback port: one door a connection, its
    socket on stdin/stdout, as a triwaves-rlogin.socket with Accept=yes starts it."""

    def __init__(self, test, door_dir, clock=PLAIN_CLOCK, extra_env=()):
        self.port = free_port()
        self.door_dir = door_dir
        argv = [ACTIVATE, "--accept", "--inetd", "-l", "127.0.0.1:%d" % self.port,
                "-E", "TRIWAVES_CLOCK=" + clock,
                # this run's own register, so that no other door on the machine is listed
                "-E", "TRIWAVES_TMPDIR=" + REGISTER_TMPDIR]
        for setting in extra_env:
            argv += ["-E", setting]
        # The doors' stderr (what they tell the sysop beside the log), all in one file.
        self.stderr = tempfile.TemporaryFile()
        test.addCleanup(self.stderr.close)
        self.proc = subprocess.Popen(argv + [BINARY, "RLOGIN"], cwd=door_dir.path,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr, start_new_session=True)
        test.addCleanup(self.stop)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not self.listening():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise AssertionError("systemd-socket-activate never listened")
            time.sleep(0.02)  # no descriptor tells when another process starts listening

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def listening(self):
        """Whether the port is open, seen in the kernel's table: a test connection would start
        a door."""
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(":%04X" % self.port) and fields[3] == "0A":
                    return True
        return False

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(DEFAULT_TIMEOUT)

    def doors(self):
        return door_states(self.door_dir.path)


class RloginCaller:
    """A gateway's connection: the hand-over bytes, then a BBS terminal's screen."""

    def __init__(self, port, first_bytes=b"", timeout=DEFAULT_TIMEOUT):
        import socket
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise AssertionError("nothing listens on port %d" % port)
                time.sleep(0.05)  # the activator is still starting: nothing to poll yet
        self.caller = Caller("tcp", -1, False, "cp437")
        self.caller.pump = self.pump
        self.caller._attach(self.sock.fileno(), self.sock)
        if first_bytes:
            self.caller.send_raw(first_bytes)

    def pump(self, timeout, want_write=None):
        r, _, _ = select.select([self.caller.fd], [], [], timeout)
        return self.caller._readable() if r else False

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.caller.screen.contains(text):
            if self.caller.closed or time.monotonic() > deadline:
                raise AssertionError("waiting for %r:\n%s" % (text, self.caller.screen.text()))
            self.pump(0.1)

    def wait_closed(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.caller.closed:
            if time.monotonic() > deadline:
                raise AssertionError("the door never hung up:\n" + self.caller.screen.text())
            self.pump(0.1)

    def close(self):
        self.sock.close()


def rlogin_door(d, first_bytes, clock=PLAIN_CLOCK, **kw):
    """The door with a TCP socket on stdin/stdout and a console to read its status line."""
    door = Door(["RLOGIN"], cwd=d.path, caller="stdio-tcp", clock=clock, **kw)
    if first_bytes:
        door.caller.send_raw(first_bytes)
    return door


class Handover(unittest.TestCase):
    def door_dir(self):
        d = DoorDir(bbs_name="SERVER BBS", door_time=25)
        self.addCleanup(d.cleanup)
        return d

    def test_each_field_order_gives_the_caller_record(self):
        # (hand-over, name on the status line, speed, ANSI or MONO)
        cases = [
            ("RFC 1282 order, as rlogin -l sends it",
             handover(b"root", b"alice smith", b"ansi-bbs/9600"), "Alice Smith", "9600", "ANSI"),
            ("password first, as a game-server gateway sends it",
             handover(b"s3cret", b"BOB JONES", b"xtrn=BIO"), "Bob Jones", "38400", "ANSI"),
            ("a tagged name, the password first",
             handover(b"s3cret", b"[DPTAG]carol", b"ansi"), "Carol", "38400", "ANSI"),
            ("no server user: the client user is the name",
             handover(b"dave", b"", b"dumb/2400"), "Dave", "2400", "MONO"),
        ]
        for what, sent, name, speed, ansi in cases:
            with self.subTest(what):
                d = self.door_dir()
                with rlogin_door(d, sent) as door:
                    door.wait_for("Press [Enter] to continue...", where="caller")
                    self.assertTrue(door.caller.screen.raw.startswith(b"\0"),
                                    "the one NUL answer comes first")
                    door.wait_for(name, where="console")
                    top, bottom = door.status_rows()
                    self.assertIn(name, top)
                    minutes = int(re.search(r"Time left -=>\W*(\d+)", top).group(1))
                    self.assertIn(minutes, (23, 24), "DOORTIME's 25 minutes, the first begun")
                    self.assertIn("<%s> <%s>" % (speed, ansi), bottom)
                    self.assertIn("RLOGIN", bottom)
                    self.assertNotIn("s3cret", door.console.text())
                    door.caller.hangup()
                    self.assertEqual(door.wait_exit(), 0)

    def test_listed_boards_with_a_right_and_a_wrong_password(self):
        cases = [
            ("password first, the tag in the name", handover(b"s3cret", b"[DPTAG]gina", b"ansi"),
             "Gina"),
            ("RFC 1282 order", handover(b"hank", b"s3cret", b"ansi"), "Hank"),
            ("a wrong password", handover(b"wrong-pw", b"Ivan", b"ansi"), None),
            ("the right password, another board's tag",
             handover(b"s3cret", b"[OTHER]Judy", b"ansi"), None),
        ]
        for what, sent, name in cases:
            with self.subTest(what):
                d = self.door_dir()
                d.write_lines("TRIWAVES.boards", ["; who may call", "BOARD=DPTAG s3cret 12",
                                                  "BOARD=sync hunter2"])
                with rlogin_door(d, sent) as door:
                    if name:
                        door.wait_for("Press [Enter] to continue...", where="caller")
                        door.wait_for(name, where="console")
                        top = door.status_rows()[0]
                        minutes = int(re.search(r"Time left -=>\W*(\d+)", top).group(1))
                        self.assertIn(minutes, (10, 11), "the board's own 12 minutes")
                        door.caller.hangup()
                    self.assertEqual(door.wait_exit(), 0)
                    seen = (door.console.text() + door.caller.screen.text() + door.stderr_text()
                            + "\n".join(d.error_log()))
                    for secret in ("s3cret", "hunter2", "wrong-pw"):
                        self.assertNotIn(secret, seen)
                    if not name:
                        self.assertIn("Your board may not call this door.",
                                      door.caller.screen.text())
                        self.assertNotIn("Cyclescope", door.caller.screen.text())
                        self.assertEqual(d.error_log(), [], "a refused board is no record")
                        self.assertRegex(door.stderr_text(),
                                         r"(?m)^triwaves: RLOGIN: refused a caller from 127\.0\.0\.1:\d+: "
                                         r"no board of TRIWAVES.boards sent its password$")

    def test_a_door_without_its_configuration_turns_the_caller_away(self):
        d = DoorDir(config=False)
        self.addCleanup(d.cleanup)
        with rlogin_door(d, handover(b"pw", b"Lou", b"ansi")) as door:
            self.assertEqual(door.wait_exit(), 0)
            self.assertEqual(door.caller.screen.text().strip(),
                             "The door is closed just now. Please call again later.")
            self.assertRegex(door.stderr_text(), r"(?m)^triwaves: RLOGIN: a caller from "
                             r"127\.0\.0\.1:\d+ turned away: Config file TRIWAVES.cfg not found in ")
            self.assertNotIn("Enter your name", door.console.text())

    def test_window_size_messages_mid_call_are_no_keys(self):
        d = self.door_dir()
        with rlogin_door(d, handover(b"x", b"Eve", b"ansi/38400") + WINDOW_80x25) as door:
            door.wait_for("Press [Enter] to continue...", where="caller")
            door.caller.send_raw(WINDOW_80x25 + b"\r")
            door.wait_for("Selection -=>", where="caller")
            # Split across two writes, between two keys: the answer is Q alone, which quits.
            door.caller.send_raw(WINDOW_80x25[:5])
            door.wait_quiet()
            door.caller.send_raw(WINDOW_80x25[5:] + b"Q" + WINDOW_80x25 + b"\r")
            door.wait_for("Please wait for the BBS to reload", where="caller")
            self.assertEqual(door.wait_exit(), 0)
            self.assertNotIn("ss", door.caller.screen.text().split("Selection -=>")[-1])

    def test_a_hand_over_that_is_not_served_ends_with_one_line_to_each(self):
        cases = [
            ("a telnet client", b"\xff\xfd\x01\xff\xfb\x03hello\r\n",
             "no rlogin hand-over came", "did not begin with an rlogin hand-over"),
            ("too long", b"\0" + b"A" * 600, "too long", "ran past 512 bytes"),
            ("never completes", b"\0alice\0bob",
             "did not complete within 5 seconds", "did not complete within 5 seconds"),
        ]
        for what, sent, told, recorded in cases:
            with self.subTest(what):
                d = self.door_dir()
                with rlogin_door(d, sent, clock=FAST_CLOCK) as door:
                    self.assertEqual(door.wait_exit(), 0)
                    self.assertIn(told, door.caller.screen.text())
                    self.assertNotIn(b"\0", door.caller.screen.raw, "no NUL answer")
                    self.assertNotIn("Cyclescope", door.caller.screen.text())
                    self.assertEqual(d.error_log(), [], "a refused hand-over is no record")
                    self.assertRegex(door.stderr_text(), r"(?m)^triwaves: RLOGIN: .*127\.0\.0\.1:\d+ .*%s$"
                                     % recorded)


@unittest.skipUnless(ACTIVATE, "systemd-socket-activate is not installed (Debian's systemd)")
class Activated(unittest.TestCase):
    def door_dir(self):
        d = DoorDir(bbs_name="SERVER BBS", door_time=25)
        self.addCleanup(d.cleanup)
        return d

    def listed(self, d):
        """--list run by the sysop in the door directory: (node, pid, caller column) a door."""
        out = subprocess.run([BINARY, "--list"], cwd=d.path, capture_output=True, text=True,
                             env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                  "TRIWAVES_TMPDIR": REGISTER_TMPDIR},
                             timeout=DEFAULT_TIMEOUT).stdout
        rows = []
        here = "Doors of user %s in %s:" % (pwd.getpwuid(os.geteuid()).pw_name,
                                             os.path.join(os.path.realpath(d.path), "TRIWAVES.run"))
        block = None
        for line in out.splitlines():
            if line.startswith("Doors of user "):
                block = line
            elif block == here and line and not line.startswith("NODE "):
                fields = line.split(None, 5)
                rows.append((int(fields[0]), int(fields[1]), fields[5]))
        return sorted(rows)

    def wait_listed(self, d, count):
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while len(self.listed(d)) != count:
            self.assertLess(time.monotonic(), deadline, "--list: %r" % (self.listed(d),))
            time.sleep(0.05)  # the doors open their sockets as they reach the title
        return self.listed(d)

    def test_twenty_callers_at_once_on_twenty_nodes_and_the_next_one_told_busy(self):
        d = self.door_dir()
        d.write_lines("TRIWAVES.boards", ["NODES=20"])
        doors = ActivatedDoors(self, d)
        callers = [RloginCaller(doors.port, handover(b"pw", b"[BRD%d]caller %02d" % (i % 3, i),
                                                     b"ansi/38400"))
                   for i in range(1, 21)]
        for c in callers:
            c.wait_for("Press [Enter] to continue...")
        rows = self.wait_listed(d, 20)
        self.assertEqual([node for node, _, _ in rows], list(range(1, 21)))
        self.assertEqual(sorted(caller for _, _, caller in rows),
                         sorted("Caller %02d (BRD%d)" % (i, i % 3) for i in range(1, 21)))
        late = RloginCaller(doors.port, handover(b"pw", b"late comer", b"ansi"))
        late.wait_closed()
        self.assertIn("All 20 nodes are busy: please try again later.", late.caller.screen.text())
        self.assertEqual(d.error_log(), [], "a caller turned away is no record")
        self.assertRegex(doors.stderr_text(),
                         r"(?m)^triwaves: RLOGIN: all 20 nodes busy, a caller from 127\.0\.0\.1:\d+ turned away$")
        for c in callers:
            c.close()
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while doors.doors():
            self.assertLess(time.monotonic(), deadline, "the doors did not end")
            time.sleep(0.05)  # no descriptor tells when other processes end

    def test_a_killed_doors_node_is_taken_again(self):
        d = self.door_dir()
        d.write_lines("TRIWAVES.boards", ["NODES=2"])
        doors = ActivatedDoors(self, d)
        first = RloginCaller(doors.port, handover(b"", b"first", b"ansi"))
        first.wait_for("Press [Enter] to continue...")
        second = RloginCaller(doors.port, handover(b"", b"second", b"ansi"))
        second.wait_for("Press [Enter] to continue...")
        rows = self.wait_listed(d, 2)
        self.assertEqual([(node, caller) for node, _, caller in rows], [(1, "First"), (2, "Second")])
        os.kill(rows[0][1], signal.SIGKILL)
        first.wait_closed()
        third = RloginCaller(doors.port, handover(b"", b"third", b"ansi"))
        third.wait_for("Press [Enter] to continue...")
        rows = self.wait_listed(d, 2)
        self.assertEqual([(node, caller) for node, _, caller in rows], [(1, "Third"), (2, "Second")])
        self.assert_attaches_by_node(d, 1, "Third", second)

    def assert_attaches_by_node(self, d, node, name, other):
        """`triwaves --attach NODE` in a terminal of its own shows that caller's door (its status
        line names the caller and the kind of call); Ctrl-] detaches."""
        from screen import Screen
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(d.path)
            os.execve(BINARY, [BINARY, "--attach", str(node)],
                      {"PATH": "/usr/bin:/bin", "TERM": "xterm", "TRIWAVES_TMPDIR": REGISTER_TMPDIR})
        self.addCleanup(os.close, fd)
        screen = Screen("attached", 80, 25, "utf-8")
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not (screen.contains(name) and screen.contains("RLOGIN")):
            self.assertLess(time.monotonic(), deadline, "--attach %d:\n%s" % (node, screen.text()))
            if select.select([fd], [], [], 0.1)[0]:
                screen.feed(os.read(fd, 65536))
            other.pump(0)
        os.write(fd, b"\x1d")
        self.assertEqual(os.waitpid(pid, 0)[1], 0)

    @unittest.skipUnless(RLOGIN, "no rlogin client (Debian's rsh-redone-client)")
    def test_debian_rlogin_client_reaches_the_title_and_leaves(self):
        from screen import Screen
        d = self.door_dir()
        doors = ActivatedDoors(self, d)
        pid, fd = pty.fork()
        if pid == 0:
            os.environ["TERM"] = "ansi"
            os.execv(RLOGIN, [RLOGIN, "-p", str(doors.port), "-l", "Frank Miller", "127.0.0.1"])
        self.addCleanup(lambda: os.waitpid(pid, 0))
        self.addCleanup(os.close, fd)

        def answer(data):
            os.write(fd, data)
        screen = Screen("caller", 80, 25, "cp437", reply=answer, ansi_bbs=True)

        def until(text):
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not screen.contains(text):
                if time.monotonic() > deadline:
                    raise AssertionError("waiting for %r:\n%s" % (text, screen.text()))
                if select.select([fd], [], [], 0.1)[0]:
                    try:
                        screen.feed(os.read(fd, 65536))
                    except OSError:
                        raise AssertionError("rlogin ended:\n" + screen.text())
        until("Press [Enter] to continue...")
        os.write(fd, b"\r")
        until("Selection -=>")
        os.write(fd, b"Q\r")
        until("Please wait for the BBS to reload")
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while doors.doors():
            self.assertLess(time.monotonic(), deadline, "the door did not end")
            select.select([fd], [], [], 0.05)
            try:
                os.read(fd, 65536)
            except OSError:
                pass
        self.assertEqual(d.error_log(), [])


NOBODY = 65534


def recipe_text(name, port, door_dir):
    from harness import SOURCE
    with open(os.path.join(SOURCE, "examples", "recipes", name)) as f:
        text = f.read()
    return (text.replace("127.0.0.1:513", "127.0.0.1:%d" % port)
            .replace("port        = 513", "port        = %d" % port)
            .replace("/bbs/doors/triwaves", door_dir)
            .replace("/usr/local/bin/triwaves", BINARY))


def unit_settings(text):
    settings = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            settings[key] = value
    return settings


@unittest.skipUnless(os.geteuid() == 0, "not root: the recipes' user cannot be another one")
class RloginRecipes(unittest.TestCase):
    """The recipes as a sysop installs them, with only the port and the paths put in, each
    door run as a user that is not root (nobody, standing in for the BBS's user)."""

    def door_dir(self):
        d = DoorDir(bbs_name="RECIPE BBS")
        self.addCleanup(d.cleanup)
        os.chown(d.path, NOBODY, NOBODY)
        return d

    def call(self, port, d):
        caller = RloginCaller(port, handover(b"pw", b"kim recipe", b"ansi-bbs/38400"))
        caller.wait_for("Press [Enter] to continue...")
        caller.caller.send_raw(b"\r")
        caller.wait_for("Selection -=>")
        caller.caller.send_raw(b"Q\r")
        caller.wait_for("Please wait for the BBS to reload")
        caller.wait_closed()
        caller.close()
        self.assertEqual(d.error_log(), [])
        self.assertEqual(os.stat(d.file("TRIWAVES.nodes")).st_uid, NOBODY, "the door ran as nobody")

    @unittest.skipUnless(ACTIVATE, "systemd-socket-activate is not installed (Debian's systemd)")
    def test_systemd_socket_and_service(self):
        d = self.door_dir()
        port = free_port()
        socket_unit = unit_settings(recipe_text("systemd/triwaves-rlogin.socket", port, d.path))
        service = unit_settings(recipe_text("systemd/triwaves-rlogin@.service", port, d.path))
        self.assertEqual(socket_unit["Accept"], "yes")
        self.assertEqual((service["StandardInput"], service["StandardOutput"]), ("socket", "socket"))
        self.assertNotEqual(service["User"], "root")
        # What systemd does with the pair: a door per connection, in WorkingDirectory, as User.
        argv = [ACTIVATE, "--accept", "--inetd", "-l", socket_unit["ListenStream"],
                "env", "-u", "LD_PRELOAD",  # as the other tests' other users
                "setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                "--"] + service["ExecStart"].split()
        proc = subprocess.Popen(argv, cwd=service["WorkingDirectory"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.addCleanup(lambda: (os.killpg(proc.pid, signal.SIGTERM), proc.wait()))
        self.call(port, d)

    @unittest.skipUnless(shutil.which("xinetd"), "xinetd is not installed")
    def test_xinetd(self):
        d = self.door_dir()
        port = free_port()
        service = recipe_text("xinetd.triwaves-rlogin", port, d.path).replace(
            "user        = bbs", "user        = nobody")
        conf = os.path.join(d.path, "xinetd.conf")
        with open(conf, "w") as f:
            f.write("defaults\n{\n    instances = 8\n}\n" + service)
        proc = subprocess.Popen(["xinetd", "-dontfork", "-f", conf, "-pidfile",
                                 os.path.join(d.path, "xinetd.pid")],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: (os.killpg(proc.pid, signal.SIGTERM), proc.wait()))
        self.call(port, d)



if __name__ == "__main__":
    unittest.main()
