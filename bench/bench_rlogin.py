#!/usr/bin/python3
"""The rlogin door server at scale: how many connections a second reach the title, and what a
caller waiting at the title costs with 100 and 1000 rlogin callers at once.

    /usr/bin/python3 bench/bench_rlogin.py [--build build] [--quick] [--callers 100,1000]

Each door runs as the socket engines run it: systemd-socket-activate --accept --inetd (what a
triwaves-rlogin.socket with Accept=yes does) starts one `triwaves RLOGIN` per connection in a
door directory whose TRIWAVES.boards allows enough nodes. A caller is a plain socket that sends
the hand-over ("\\0pw\\0name\\0ansi-bbs/38400\\0"), answers the door's cursor position request as
a code page 437 terminal does, and reads until the title's "Press [Enter] to continue...".

- Connections a second: N callers, C of them connecting at a time, each closing once it has the
  title, timed from the first connect to the last title; and the median and 99th percentile of
  one connection's time to its title. The door's start-up, its hand-over, its node lock, the
  charset question and the title are all inside it; so is the activator's fork and exec.
- A waiting caller: N callers at the title at once; over a window, the CPU all their doors use
  (/proc/PID/task/*/schedstat), their wake-ups (context switches), and memory: the resident set
  of one door (VmRSS) and the proportional share (Pss from smaps_rollup, the libraries' pages
  shared out among the doors), summed over all and per door.

Needs systemd-socket-activate (Debian's systemd). Never part of the test run.
"""

import argparse
import glob
import os
import resource
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TITLE = b"to continue..."
CURSOR_REQUEST = b"\x1b[6n"
CP437_ANSWER = b"\x1b[1;3R"  # two columns for the probe's two bytes: a code page 437 terminal


def cpu_ns(pid):
    total = 0
    for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def status_field(pid, names):
    values = {}
    for name in names:
        values[name] = 0
    for path in glob.glob("/proc/%d/task/*/status" % pid) + ["/proc/%d/status" % pid]:
        try:
            with open(path) as f:
                for line in f:
                    key = line.split(":", 1)[0]
                    if key in names:
                        values[key] += int(line.split()[1])
        except OSError:
            pass
    return values


def wakeups(pid):
    counts = status_field(pid, ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
    return sum(counts.values())


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kb(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def raise_open_file_limit(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))


class Server:
    """systemd-socket-activate on a loopback port in a fresh door directory."""

    def __init__(self, binary, nodes):
        self.binary = binary
        self.dir = tempfile.mkdtemp(prefix="triwaves-bench-rlogin-")
        for name in ("TRIWAVES.INS",):
            shutil.copy(os.path.join(SOURCE, name), self.dir)
        with open(os.path.join(self.dir, "TRIWAVES.cfg"), "w") as f:
            f.write("BBSNAME=BENCH BBS\r\nDOORTIME=60\r\nCOM1IRQ=4\r\n")
        with open(os.path.join(self.dir, "TRIWAVES.boards"), "w") as f:
            f.write("NODES=%d\r\n" % nodes)
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.port = s.getsockname()[1]
        s.close()
        self.proc = subprocess.Popen(
            [shutil.which("systemd-socket-activate"), "--accept", "--inetd",
             "-l", "127.0.0.1:%d" % self.port, binary, "RLOGIN"],
            cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 10
        while not self.listening():
            if time.monotonic() > deadline:
                raise SystemExit("systemd-socket-activate never listened")
            time.sleep(0.01)

    def listening(self):
        with open("/proc/net/tcp") as f:
            return any(line.split()[1].endswith(":%04X" % self.port) and line.split()[3] == "0A"
                       for line in f.readlines()[1:])

    def doors(self):
        pids = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if (os.readlink("/proc/%s/exe" % pid) == self.binary
                        and os.path.realpath(os.readlink("/proc/%s/cwd" % pid)) == os.path.realpath(self.dir)):
                    pids.append(int(pid))
            except OSError:
                continue
        return pids

    def wait_doors(self, count, timeout=60):
        deadline = time.monotonic() + timeout
        while len(self.doors()) != count:
            if time.monotonic() > deadline:
                raise SystemExit("%d doors running, not %d" % (len(self.doors()), count))
            time.sleep(0.05)

    def close(self):
        os.killpg(self.proc.pid, 15)
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Caller:
    def __init__(self, port, number):
        self.sock = socket.socket()
        self.sock.setblocking(False)
        self.sock.connect_ex(("127.0.0.1", port))
        self.handover = b"\0pw\0caller %d\0ansi-bbs/38400\0" % number
        self.sent = False
        self.data = b""
        self.started = time.perf_counter()
        self.at_title = None

    def ready(self):
        """Reads what came; True once the title is there."""
        try:
            chunk = self.sock.recv(65536)
        except BlockingIOError:
            return False
        except OSError:
            chunk = b""
        if not chunk:
            raise SystemExit("a door hung up before its title: %r" % self.data[-200:])
        self.data += chunk
        if CURSOR_REQUEST in chunk:
            self.sock.send(CP437_ANSWER)
        if TITLE in self.data:
            self.at_title = time.perf_counter()
            return True
        return False


def reach_titles(port, count, at_once, first=0):
    """Connects `count` callers, `at_once` under way at a time; returns them at the title (each
    with its time to the title)."""
    sel = selectors.DefaultSelector()
    done, under_way, started = [], 0, 0
    while len(done) < count:
        while under_way < at_once and started < count:
            c = Caller(port, first + started)
            sel.register(c.sock, selectors.EVENT_WRITE, c)
            started += 1
            under_way += 1
        for key, events in sel.select(10):
            c = key.data
            if not c.sent:
                c.sock.send(c.handover)
                c.sent = True
                sel.modify(c.sock, selectors.EVENT_READ, c)
            elif c.ready():
                sel.unregister(c.sock)
                done.append(c)
                under_way -= 1
    sel.close()
    return done


def connection_rate(binary, count, at_once):
    server = Server(binary, max(count, 2 * at_once))
    try:
        t0 = time.perf_counter()
        callers = []
        # Each caller hangs up at its title, so its node is free again for those after it.
        while len(callers) < count:
            batch = reach_titles(server.port, min(at_once, count - len(callers)), at_once,
                                 len(callers))
            for c in batch:
                c.sock.close()
            callers += batch
        elapsed = time.perf_counter() - t0
        times = sorted((c.at_title - c.started) * 1000 for c in callers)
        return count / elapsed, statistics.median(times), times[int(len(times) * 0.99) - 1]
    finally:
        server.close()


def waiting_callers(binary, count, seconds):
    raise_open_file_limit(2 * count + 256)
    server = Server(binary, count)
    callers = []
    try:
        callers = reach_titles(server.port, count, 50)
        server.wait_doors(count)
        pids = server.doors()
        time.sleep(2)  # the doors settle at their prompt: nothing to wait on for that
        c0 = sum(cpu_ns(p) for p in pids)
        w0 = sum(wakeups(p) for p in pids)
        t0 = time.monotonic()
        time.sleep(seconds)  # the window itself: the doors are measured, not waited for
        elapsed = time.monotonic() - t0
        c1 = sum(cpu_ns(p) for p in pids)
        w1 = sum(wakeups(p) for p in pids)
        rss = [rss_kb(p) for p in pids]
        pss = [pss_kb(p) for p in pids]
        return {
            "cpu_total": (c1 - c0) / 1e9 / elapsed * 100,
            "wakeups_per_caller_minute": (w1 - w0) / count / elapsed * 60,
            "rss_median_kb": statistics.median(rss),
            "pss_total_kb": sum(pss),
            "pss_median_kb": statistics.median(pss),
        }
    finally:
        for c in callers:
            c.sock.close()
        server.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--quick", action="store_true", help="fewer connections, shorter windows")
    ap.add_argument("--callers", default="100,1000", help="waiting callers at once, comma-separated (\"\": none)")
    args = ap.parse_args()
    if not shutil.which("systemd-socket-activate"):
        raise SystemExit("systemd-socket-activate is not installed (Debian's systemd)")
    binary = os.path.abspath(os.environ.get("TRIWAVES_BIN") or os.path.join(args.build, "triwaves"))
    q = args.quick

    print("rlogin connections to the title (each hangs up there):")
    for at_once in (1, 8, 32):
        rate, median, p99 = connection_rate(binary, 100 if q else 500, at_once)
        print("  %2d at a time: %6.0f connections a second; one connection %.2f ms to its title "
              "(median), %.2f ms (99th percentile)" % (at_once, rate, median, p99))
        sys.stdout.flush()

    window = 10 if q else 120  # two minute changes of every door's status line
    if not args.callers:
        return
    print("callers waiting at the title, over %d s:" % window)
    for count in (int(x) for x in args.callers.split(",") if x):
        r = waiting_callers(binary, count, window)
        print("  %4d callers: %.3f %% of a core for all (%.5f %% a caller), %.2f wake-ups a caller "
              "a minute; a door's RSS %.2f MB, its proportional share (Pss) %.2f MB, %.0f MB "
              "for all" % (count, r["cpu_total"], r["cpu_total"] / count,
                           r["wakeups_per_caller_minute"], r["rss_median_kb"] / 1024,
                           r["pss_median_kb"] / 1024, r["pss_total_kb"] / 1024))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
