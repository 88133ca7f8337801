"""TRIWAVES.ERR shared by the nodes of one board: every node's record whole, on a line of its
own, never cut off by another node's failure, whatever the nodes do at the same moment."""

import fcntl
import os
import re
import resource
import signal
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
        size (a quota), and a third crashes. None may enter while the lock is held. Afterwards
        the held record is whole, the free node's and the crashed node's records follow it on
        lines of their own, and the limited node's record is wholly absent (its stderr has it)."""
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
            crashing = node(self, d, 3, "CRASHING NODE")
            doors = (free, limited, crashing)
            free.caller.hangup()
            limited.caller.hangup()
            crashing.signal(signal.SIGQUIT)  # its crash record takes the lock like any other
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
            self.assertEqual([door.wait_exit() for door in doors], [0, 0, -signal.SIGQUIT])
            log_bytes = d.read("TRIWAVES.ERR")
            self.assertTrue(log_bytes.startswith(earlier + held + rest), log_bytes[-200:])
            lines = log_bytes[len(earlier + held + rest):].decode("latin-1").split("\r\n")
            self.assertEqual(len(lines), 3, "two records, the limited node's bytes taken back")
            self.assertEqual(lines[-1], "")
            crash = [line for line in lines if line.startswith("Cyclescope ERROR 51 ")]
            self.assertEqual(len(crash), 1, lines)
            self.assertRegex(crash[0], r"^Cyclescope ERROR 51 at line 0 on 12-23-2026 at 10:\d\d:\d\d$")
            self.assertRegex(lines[1 - lines.index(crash[0])], RECORD % "Free Node")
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


if __name__ == "__main__":
    unittest.main()
