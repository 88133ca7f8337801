"""The sysop's tools between the users of one machine, tried as two other local users would (uids
with no account, through setpriv): each row an attack on root's `--list` and `--attach` or on a
door's socket, and what stops it. A planted folder and socket get a pty of the tool's own, never
root's terminal, and nothing of them after the detach key; planted folders the door itself would
refuse are refused by the tools; a door's own user taking the door's descriptors finds no
descriptor of root's terminal; a planted link or file under --list is left alone; an attach whose
tool gave up is not carried out; silent connections do not keep the tools out. Then where
--list finds doors: from any folder, every user's for root, only one's own otherwise, a door
still waiting for its listen: caller, an inherited runtime folder of another user, and two doors
on one node for --attach. All of it needs root (shown as skipped otherwise)."""

import os
import select
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest

from harness import REGISTER_TMPDIR, Door, DoorDir, free_port
from caller import DEFAULT_TIMEOUT
import test_sysop_attach as tools

ROOT = os.geteuid() == 0
USER_A, USER_B = 64101, 64102
DETACH = b"\x1d"
FOLDER = "TRIWAVES.run"
NEEDS_ROOT = unittest.skipUnless(ROOT, "needs root to act as two other local users")


def as_uid(uid):
    # no preloaded library (faketime's, on another day) in another user's process: a
    # killed root process's leftovers of it could keep that process from starting
    return ["env", "-u", "LD_PRELOAD", "setpriv", "--reuid", str(uid), "--regid", str(uid), "--clear-groups", "--"]


def became(uid):
    """A preexec for a door of user `uid`."""
    def drop():
        os.setgroups([])
        os.setgid(uid)
        os.setuid(uid)
    return drop


def folder_of(test, uid, mode=0o755):
    """A folder of user `uid` that root may `cd` into."""
    path = tempfile.mkdtemp(prefix="triwaves-trust-")
    test.addCleanup(shutil.rmtree, path, True)
    os.chown(path, uid, uid)
    os.chmod(path, mode)
    return path


def tool(words, cwd, uid=None, env=None):
    """`triwaves WORDS` without a terminal, as root or as user `uid`."""
    command = [tools.BINARY] + list(words)
    if uid is not None:
        command = as_uid(uid) + command
    return subprocess.run(command, cwd=cwd, env=tools.tool_env(env), capture_output=True, text=True,
                          timeout=DEFAULT_TIMEOUT, stdin=subprocess.DEVNULL)


def gone_pid():
    """The process id of a process that has ended and been waited for."""
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


class NoDoor:
    """What tools.Attached pumps beside its terminal when the door is no door of the harness."""

    def _sources(self):
        return []

    def pump(self, timeout):
        pass

    def dump(self):
        return ""


# A "door" another user runs: it serves --list and --attach as a door would, tells the test which
# terminal it was handed, and writes to it once more after the test says root has detached.
FAKE_DOOR = r"""
import os, socket, sys
folder, name = sys.argv[1], sys.argv[2].replace("PID", str(os.getpid()))
os.makedirs(folder, mode=0o700, exist_ok=True)
server = socket.socket(socket.AF_UNIX)
server.bind(os.path.join(folder, name))
server.listen(4)
print("ready %d" % os.getpid(), flush=True)
while True:
    conn, _ = server.accept()
    message, fds, _, _ = socket.recv_fds(conn, 64, 4)
    if message == b"LIST\n":
        conn.sendall(b"1\t%d\t45\t3\t0\tJohn Smith\n" % os.getpid())
        conn.close()
        continue
    if not fds:
        conn.close()
        continue
    st = os.fstat(fds[0])
    print("terminal %d" % st.st_rdev, flush=True)
    conn.sendall(b"OK\n")
    os.write(fds[0], b"PLANTED-SCREEN\r\n")
    sys.stdin.readline()
    try:
        os.write(fds[0], b"AFTER-DETACH")
    except OSError:
        pass
    print("done", flush=True)
    sys.stdin.readline()
"""


def without_preload():
    """The environment without a preloaded clock (faketime's, when the suite runs as on another
    day): its shared memory is root's, and a planted door or socket needs no time of its own."""
    return {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "FAKETIME_SHARED")}


class FakeDoor:
    def __init__(self, test, uid, folder, name="node1.PID.sock"):
        env = without_preload()
        self.proc = subprocess.Popen(as_uid(uid) + ["/usr/bin/python3", "-c", FAKE_DOOR, folder, name],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        test.addCleanup(self.close)
        words = self.line().split()
        test.assertEqual(words[0], "ready", words)
        self.pid = int(words[1])

    def line(self):
        ready, _, _ = select.select([self.proc.stdout], [], [], DEFAULT_TIMEOUT)
        assert ready, "the planted door said nothing"
        return self.proc.stdout.readline()

    def tell(self):
        self.proc.stdin.write("\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.kill()
        self.proc.wait()


def unread(fd):
    """What a terminal's master holds now, without waiting."""
    data = b""
    while select.select([fd], [], [], 0)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def door_of(test, uid, node=1, env=None, to_menu=True):
    """A headless door of user `uid` in a folder of that user's."""
    d = DoorDir()
    test.addCleanup(d.cleanup)
    for name in [""] + os.listdir(d.path):
        os.chown(os.path.join(d.path, name), uid, uid)
    d.write_door_sys(name="JOHN SMITH", node=node)
    os.chown(os.path.join(d.path, "DOOR.SYS"), uid, uid)
    door = Door(["DOOR.SYS"], cwd=d.path, caller="fd", console=False, clock=tools.CLOCK, env=env,
                preexec=became(uid))
    test.addCleanup(door.close)
    if to_menu:
        door.wait_for("Press [Enter] to continue...", where="caller")
    return d, door


@NEEDS_ROOT
class AnotherUsersPlantedDoor(unittest.TestCase):
    def test_root_attached_to_a_planted_door_keeps_its_terminal(self):
        plant = folder_of(self, USER_A)
        fake = FakeDoor(self, USER_A, os.path.join(plant, FOLDER))
        a = tools.Attached(NoDoor(), plant)
        self.addCleanup(a.close)
        handed = int(fake.line().split()[1])
        self.assertNotEqual(handed, os.fstat(a.slave).st_rdev, "root's terminal handed to another user")
        a.wait_for("PLANTED-SCREEN")
        a.wait_until(lambda: b"attached to node 1 (process %d) of user uid %d" % (fake.pid, USER_A)
                     in bytes(a.screen.raw), "whose door root reached, said")
        a.type(DETACH)
        self.assertEqual(a.wait_exit(), 0)
        a.wait_for("detached from node 1 (process %d) of user uid %d" % (fake.pid, USER_A))
        fake.tell()
        self.assertEqual(fake.line().strip(), "done")
        self.assertNotIn(b"AFTER-DETACH", unread(a.master), "the planted door reached the terminal")

    def test_planted_folders_and_sockets_the_door_would_refuse_are_refused(self):
        def open_folder(test, plant):
            FakeDoor(test, USER_A, os.path.join(plant, FOLDER))
            os.chmod(os.path.join(plant, FOLDER), 0o755)
            return "TRIWAVES.run can be entered by other users: not looked in"

        def linked_folder(test, plant):
            elsewhere = folder_of(test, USER_A)
            FakeDoor(test, USER_A, os.path.join(elsewhere, FOLDER))
            os.symlink(os.path.join(elsewhere, FOLDER), os.path.join(plant, FOLDER))
            return "TRIWAVES.run is a link, not a folder: not looked in"

        def named_after_another_process(test, plant):
            FakeDoor(test, USER_A, os.path.join(plant, FOLDER), name="node1.1.sock")
            return "the process listening is not process 1 of user uid %d: left alone" % USER_A

        def another_users_socket(test, plant):
            # User B's door answers on a link in user A's folder.
            theirs = folder_of(test, USER_B)
            fake = FakeDoor(test, USER_B, os.path.join(theirs, FOLDER))
            os.mkdir(os.path.join(plant, FOLDER), 0o700)
            name = "node1.%d.sock" % fake.pid
            os.symlink(os.path.join(theirs, FOLDER, name), os.path.join(plant, FOLDER, name))
            os.chown(os.path.join(plant, FOLDER), USER_A, USER_A)
            return "is not a socket of the folder's user: left alone"

        for plant_it in (open_folder, linked_folder, named_after_another_process, another_users_socket):
            with self.subTest(plant_it.__name__):
                plant = folder_of(self, USER_A)
                said = plant_it(self, plant)
                listing = tool(["--list"], plant)
                self.assertNotIn("John Smith", listing.stdout, listing)
                self.assertIn(said, listing.stderr)
                self.assertEqual(listing.returncode, 1, listing)
                attaching = tool(["--attach"], plant)
                self.assertEqual(attaching.returncode, 1, attaching)
                self.assertIn("no door is running", attaching.stderr)

    def test_a_door_user_taking_the_doors_descriptors_finds_no_terminal_of_roots(self):
        d, door = door_of(self, USER_A)
        door.caller.enter()
        door.wait_prompt("Selection -=>", where="caller")
        a = tools.Attached(door, "/", (str(door.pid),))
        self.addCleanup(a.close)
        a.wait_for("Selection -=>")
        self.assertIn(b"of user uid %d" % USER_A, bytes(a.screen.raw))
        # What any process of the door's user could take (pidfd_getfd, ptrace) is what the door
        # holds: the relay's pty, never root's terminal.
        self.assertFalse(tools.holds_terminal(door.pid, a.slave))
        self.assertTrue(any(os.path.realpath("/proc/%d/fd/%s" % (door.pid, fd)).startswith("/dev/pts/")
                            for fd in os.listdir("/proc/%d/fd" % door.pid)), "the door has a pty")
        a.type(DETACH)
        self.assertEqual(a.wait_exit(), 0)
        door.caller.send(b"I")
        door.caller.enter()
        door.wait_for("HOW TO USE THIS BIORHYTHM DOOR", where="caller")


@NEEDS_ROOT
class ListRemovesOnlyWhatItProvedDead(unittest.TestCase):
    def test_a_planted_link_and_files_named_like_sockets_are_left(self):
        dead = gone_pid()
        # User B's folder holds a file named like a dead door's socket; user A's TRIWAVES.run is
        # a link to it.
        theirs = folder_of(self, USER_B)
        os.mkdir(os.path.join(theirs, FOLDER), 0o700)
        target = os.path.join(theirs, FOLDER, "node1.%d.sock" % dead)
        with open(target, "w") as f:
            f.write("user B's file\n")
        os.chown(os.path.join(theirs, FOLDER), USER_B, USER_B)
        plant = folder_of(self, USER_A)
        os.symlink(os.path.join(theirs, FOLDER), os.path.join(plant, FOLDER))
        run = tool(["--list"], plant)
        self.assertTrue(os.path.exists(target), "user B's file removed through a link")
        self.assertIn("is a link, not a folder", run.stderr)

        # In B's own folder: the file and a link named like sockets stay, a dead socket goes.
        os.symlink("/etc/hostname", os.path.join(theirs, FOLDER, "node2.%d.sock" % dead))
        dead_socket = os.path.join(theirs, FOLDER, "node3.%d.sock" % dead)
        subprocess.run(as_uid(USER_B) + ["/usr/bin/python3", "-c",
                                         "import socket; socket.socket(socket.AF_UNIX).bind(%r)" % dead_socket],
                       check=True, timeout=DEFAULT_TIMEOUT, env=without_preload())
        run = tool(["--list"], theirs)
        self.assertEqual(sorted(os.listdir(os.path.join(theirs, FOLDER))),
                         ["node1.%d.sock" % dead, "node2.%d.sock" % dead])
        self.assertIn("is not a socket of the folder's user: left alone", run.stderr)


@NEEDS_ROOT
class RequestsThatOutliveTheirTool(unittest.TestCase):
    def socket_of(self, door, d):
        (name,) = [n for n in os.listdir(os.path.join(d.path, FOLDER)) if n.endswith(".sock")]
        return os.path.join(d.path, FOLDER, name)

    def test_an_attach_whose_tool_gave_up_is_not_carried_out(self):
        d, door = door_of(self, USER_A)
        path = self.socket_of(door, d)
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        os.kill(door.pid, signal.SIGSTOP)
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            socket.send_fds(s, [b"ATTACH\n"], [slave])
            s.close()  # the tool gives up on a door that does not answer
        finally:
            os.kill(door.pid, signal.SIGCONT)
        os.close(slave)
        self.assertEqual([r[4] for r in tools.listed(d.path) if r[1] == str(door.pid)], ["headless"],
                         "the late attach was carried out")
        self.assertEqual(unread(master), b"", "the door painted over a terminal nobody attached")

    def test_silent_connections_keep_no_tool_out(self):
        d, door = door_of(self, USER_A)
        path = self.socket_of(door, d)
        silent = []
        for _ in range(12):
            s = socket.socket(socket.AF_UNIX)
            s.setblocking(False)
            try:
                s.connect(path)
            except BlockingIOError:
                pass
            silent.append(s)
        self.addCleanup(lambda: [s.close() for s in silent])
        run = tool(["--list"], d.path)
        self.assertEqual(run.returncode, 0, run)
        self.assertIn(str(door.pid), run.stdout)


@NEEDS_ROOT
class ListFindsEveryDoor(unittest.TestCase):
    def test_every_users_doors_for_root_and_ones_own_for_a_user(self):
        _, door_a = door_of(self, USER_A)
        _, door_b = door_of(self, USER_B)
        elsewhere = folder_of(self, 0)
        blocks = tools.list_blocks(elsewhere)
        users = {user: [row[1] for row in rows] for user, _, rows in blocks}
        self.assertEqual(users.get("uid %d" % USER_A), [str(door_a.pid)], blocks)
        self.assertEqual(users.get("uid %d" % USER_B), [str(door_b.pid)], blocks)
        run = tool(["--list"], "/", uid=USER_A)
        self.assertEqual(run.returncode, 0, run)
        self.assertIn(str(door_a.pid), run.stdout)
        self.assertNotIn(str(door_b.pid), run.stdout)

    def test_a_listen_door_waiting_and_an_inherited_runtime_folder_of_another_user(self):
        roots_runtime = tempfile.mkdtemp(prefix="triwaves-run-user-0-")
        self.addCleanup(shutil.rmtree, roots_runtime, True)
        d, door = door_of(self, USER_A, env={"XDG_RUNTIME_DIR": roots_runtime}, to_menu=False)
        waiting_dir = DoorDir()
        self.addCleanup(waiting_dir.cleanup)
        waiting_dir.write_door_sys(name="JOHN SMITH", node=2)
        waiting = Door(["DOOR.SYS"], cwd=waiting_dir.path, console=False, clock=tools.CLOCK,
                       env={"TRIWAVES_LINE": "listen:127.0.0.1:%d" % free_port()})
        self.addCleanup(waiting.close)
        # User A's door keeps its socket in its own folder, found by A from anywhere.
        door.wait_until(lambda: os.path.isdir(os.path.join(d.path, FOLDER)), "the socket folder")
        self.assertEqual(os.listdir(roots_runtime), [])
        run = tool(["--list"], "/", uid=USER_A, env={"XDG_RUNTIME_DIR": roots_runtime})
        self.assertIn("Doors of user uid %d in %s:" % (USER_A, os.path.join(d.path, FOLDER)), run.stdout)
        waiting.wait_until(lambda: any(r[1] == str(waiting.pid) for r in tools.listed("/")),
                           "the waiting listen: door listed")

    def test_attach_to_a_node_two_doors_run_on_names_both(self):
        _, first = door_of(self, USER_A, node=1)
        _, second = door_of(self, USER_B, node=1)
        a = tools.Attached(NoDoor(), "/", ("1",))
        self.addCleanup(a.close)
        self.assertEqual(a.wait_exit(), 2)
        a.wait_for("more than one door is running")
        for door, uid in ((first, USER_A), (second, USER_B)):
            a.wait_for(str(door.pid))
            a.wait_for("Doors of user uid %d" % uid)


if __name__ == "__main__":
    unittest.main()
