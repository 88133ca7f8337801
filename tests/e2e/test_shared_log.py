"""TRIWAVES.ERR shared by the nodes of one board: every node's record whole, on a line of its
own, never cut off by another node's failure, whatever the nodes do at the same moment."""

import fcntl
import os
import re
import resource
import signal
import stat
import subprocess
import time
import unittest

from harness import Door, DoorDir

CLOCK = "2026-12-23T10:00:00"
RECORD = r"^%s Dropped Carrier on 12-23-2026 at 10:\d\d:\d\d$"


def node(test, d, number, name, **door_kw):
    """A node of the board: its own DOOR.SYS, the board's directory and log; its caller waits
    at the title."""
    os.makedirs(d.file("node%d" % number), exist_ok=True)
    drop = d.write_door_sys(name=name, node=number, filename="node%d/DOOR.SYS" % number)
    door = Door([drop], cwd=d.path, caller="fd", clock=CLOCK, console=False, **door_kw)
    test.addCleanup(door.close)
    door.wait_prompt("Press [Enter] to continue...", where="caller")
    return door


def blocked_on_lock(pids):
    """The pids among `pids` that wait for a file lock (the kernel's list of locks shows a
    waiter with "->")."""
    with open("/proc/locks") as f:
        waiting = {int(line.split()[5]) for line in f if " -> " in line}
    return set(pids) & waiting


class SharedLog(unittest.TestCase):
    def test_a_node_waits_for_the_log_and_a_failed_record_removes_no_other(self):
        """One process holds the log's lock in the middle of a record, as a node does while it
        appends. Meanwhile two nodes hang up, one of them allowed only a few bytes past the log's
        size (a quota). Neither may enter while the lock is held (they wait up to a second).
        Afterwards the held record is whole, the free node's record follows it on a line of its
        own, and the limited node's record is wholly absent (its stderr has it)."""
        with DoorDir() as d:
            earlier = b"".join(b"Earlier record %03d\r\n" % n for n in range(200))
            held = b"Node 9 record, half written"
            rest = b" and finished\r\n"
            log = open(d.file("TRIWAVES.ERR"), "wb")
            self.addCleanup(log.close)
            fcntl.flock(log, fcntl.LOCK_EX)
            log.write(earlier + held)
            log.flush()
            # Room for ten bytes more, not for a record (and for what the node says on stderr).
            limit = len(earlier) + len(held) + len(rest) + 10

            def small_quota():
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

            free = node(self, d, 1, "FREE NODE")
            limited = node(self, d, 2, "LIMITED NODE", preexec=small_quota)
            doors = (free, limited)
            free.caller.hangup()
            limited.caller.hangup()
            deadline = time.monotonic() + 10
            while blocked_on_lock(door.pid for door in doors) != {door.pid for door in doors}:
                for door in doors:
                    self.assertTrue(door.running(), "a node went past the held lock\n" + door.dump())
                self.assertLess(time.monotonic(), deadline, "the nodes never waited for the lock")
                time.sleep(0.02)
            self.assertEqual(d.read("TRIWAVES.ERR"), earlier + held,
                             "nobody wrote while the lock was held")
            log.write(rest)
            log.flush()
            fcntl.flock(log, fcntl.LOCK_UN)
            self.assertEqual([door.wait_exit() for door in doors], [0, 0])
            log_bytes = d.read("TRIWAVES.ERR")
            self.assertTrue(log_bytes.startswith(earlier + held + rest), log_bytes[-200:])
            lines = log_bytes[len(earlier + held + rest):].decode("latin-1").split("\r\n")
            self.assertEqual(len(lines), 2, "one record, the limited node's bytes taken back")
            self.assertEqual(lines[-1], "")
            self.assertRegex(lines[0], RECORD % "Free Node")
            self.assertRegex(limited.stderr_text(), re.compile(RECORD % "triwaves: Limited Node", re.M))

    def test_many_nodes_hanging_up_at_once_leave_whole_lines(self):
        """Records longer than a page of the file (names of a thousand characters), so a node that looked
        at a record still being written would see it cut at a page boundary."""
        with DoorDir() as d:
            names = ["CALLER %02d %s" % (n, "X" * 1000) for n in range(1, 13)]
            doors = [node(self, d, n, name) for n, name in enumerate(names, 1)]
            for door in doors:
                door.caller.hangup()
            for door in doors:
                self.assertEqual(door.wait_exit(), 0)
            lines = d.read("TRIWAVES.ERR").decode("latin-1").split("\r\n")
            self.assertEqual(lines[-1], "", "the log ends with a line end")
            expected = sorted(name.title() for name in names)
            found = sorted(line.split(" Dropped Carrier")[0] for line in lines[:-1])
            self.assertEqual(found, expected, "one whole record a node, no empty or joined lines")
            for line in lines[:-1]:
                self.assertRegex(line, RECORD % r"Caller \d\d Xx+")


def as_user(uid):
    # no preloaded library (faketime's, on another day) in another user's process: a
    # killed root process's leftovers of it could keep that process from starting
    return ["env", "-u", "LD_PRELOAD", "setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]


@unittest.skipUnless(os.geteuid() == 0, "needs root to hold the lock as another user")
class LockHeldByAnotherUser(unittest.TestCase):
    """Any local user who can open TRIWAVES.ERR can hold its lock for ever (`flock TRIWAVES.ERR
    sleep infinity`). No node may freeze on it: a hang-up waits a second and then records without
    the lock (said once on stderr), a crash does not wait at all, and a log the door creates is
    mode 0640, which another user cannot even open."""

    OTHER = 65534

    def hold_lock(self, d):
        # A group of its own, so that the end of the test ends flock's sleep too (an orphaned
        # sleep would keep the test's output open for its whole minute).
        holder = subprocess.Popen(as_user(self.OTHER) + ["flock", d.file("TRIWAVES.ERR"),
                                                          "sleep", "60"], start_new_session=True)
        self.addCleanup(holder.wait)
        self.addCleanup(kill_group, holder.pid)
        deadline = time.monotonic() + 10
        while not held_by(holder.pid + 0, d.file("TRIWAVES.ERR")):
            self.assertIsNone(holder.poll(), "the other user could not take the lock")
            self.assertLess(time.monotonic(), deadline, "the lock was never taken")
            time.sleep(0.02)
        return holder

    def test_a_hang_up_and_a_crash_go_past_a_lock_another_user_holds(self):
        for what in ("hang-up", "crash"):
            with self.subTest(what), DoorDir() as d:
                os.chmod(d.path, 0o755)  # a door folder others may enter
                d.write_lines("TRIWAVES.ERR", ["Earlier record"])
                os.chmod(d.file("TRIWAVES.ERR"), 0o644)  # a log from before, readable by all
                door = node(self, d, 1, "JOHN SMITH")
                self.hold_lock(d)
                if what == "hang-up":
                    door.caller.hangup()
                    self.assertEqual(door.wait_exit(timeout=10), 0)
                    record = RECORD % "John Smith"
                    told = "TRIWAVES.ERR: locked by another process for a second; records go in without the lock"
                    self.assertEqual(door.stderr_text().count(told), 1, door.stderr_text())
                else:
                    door.signal(signal.SIGSEGV)
                    self.assertEqual(door.wait_exit(timeout=10), -signal.SIGSEGV)
                    self.assertIn("triwaves: crashed on signal %d\n" % signal.SIGSEGV,
                                  door.stderr_text())  # the cause, beside the record
                    record = r"^Cyclescope ERROR 51 at line 0 on 12-23-2026 at 10:\d\d:\d\d$"
                self.assertEqual(d.error_log()[0], "Earlier record")
                self.assertRegex(d.error_log()[1], record)
                self.assertEqual(len(d.error_log()), 2, d.error_log())

    def test_a_log_the_door_creates_is_no_other_users_to_open(self):
        with DoorDir() as d:
            os.chmod(d.path, 0o755)  # a door folder others may enter
            door = node(self, d, 1, "JOHN SMITH")
            door.caller.hangup()
            self.assertEqual(door.wait_exit(), 0)
            self.assertEqual(stat.S_IMODE(os.stat(d.file("TRIWAVES.ERR")).st_mode), 0o640)
            tried = subprocess.run(as_user(self.OTHER) + ["flock", "-n", d.file("TRIWAVES.ERR"),
                                                          "true"], stderr=subprocess.PIPE)
            self.assertNotEqual(tried.returncode, 0, "another user opened the log")


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def held_by(pid, path):
    """Whether a process of `pid`'s (flock(1) or the command it runs) holds a lock on `path`,
    by the kernel's list of locks."""
    inode = os.stat(path).st_ino
    pids = {pid}
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            pids |= {int(p) for p in f.read().split()}
    except OSError:
        pass
    with open("/proc/locks") as f:
        for line in f:
            fields = line.split()
            if " -> " not in line and int(fields[4]) in pids and fields[5].endswith(":%d" % inode):
                return True
    return False


if __name__ == "__main__":
    unittest.main()
