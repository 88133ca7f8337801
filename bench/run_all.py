#!/usr/bin/python3
"""Prints one table of the door's figures beside their targets.

    /usr/bin/python3 bench/run_all.py [--build build] [--quick]

Runs the real binary as a BBS would (the end-to-end harness of tests/e2e) and measures:
start-up to the title's first bytes, CPU and wake-ups while a door waits at a prompt (local and
with a remote caller), key-to-echo latency over loopback TCP, the door's CPU per byte of a 365-day
non-stop graph beside a plain writer on the same kind of socket (the first graph of a fresh door,
and the same graph drawn again in one door), peak resident memory, and the total CPU of 100 and
1000 doors whose callers sit idle at once, and the CPU a caller's flood of NUL bytes costs the
door a byte (as fast as it takes them, and at 10 KB/s). With valgrind installed it also counts
the user-space instructions of the same graph (a figure that does not swing with the machine's
load). Then it runs the component benchmarks build/bench/bench_* when they exist. Benchmarks
are never part of the test run.

CPU is read from /proc/PID/task/*/schedstat (nanoseconds on a CPU) and wake-ups from the
context-switch counts in /proc/PID/task/*/status, so nothing here depends on timer ticks.
"""

import argparse
import glob
import os
import resource
import shutil
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

import door_launch  # noqa: E402
import harness  # noqa: E402
from harness import Door, DoorDir  # noqa: E402


def cpu_ns(pid):
    total = 0
    for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def wakeups(pid):
    total = 0
    for path in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1])
    return 0


def remote_door(d, kind="fd", **kw):
    d.write_door_sys(name="BENCH CALLER", minutes=120)
    return Door([d.file("DOOR.SYS")], cwd=d.path, caller=kind, **kw)


def to_menu(door, where):
    door.wait_for("Press", where=where, timeout=20)
    if where == "caller":
        door.caller.send(b"\r")
    else:
        door.type(b"\r")
    door.wait_for("Selection -=>", where=where, timeout=20)


def local_door(d):
    door = Door(["LOCAL"], cwd=d.path)
    # The local logon asks for a name first.
    door.wait_until(lambda: door.console.contains("Enter your name") or
                    door.console.contains("Press"), "the logon or the title", 20)
    if door.console.contains("Enter your name"):
        door.type(b"Bench Sysop\r")
    return door


# --- the measurements ----------------------------------------------------------------------------
def startup(runs):
    """Milliseconds from starting the process to the title's first bytes on the caller's line."""
    times = []
    with DoorDir() as d:
        d.write_door_sys(name="BENCH CALLER", minutes=120)
        for _ in range(runs):
            door = Door([d.file("DOOR.SYS")], cwd=d.path, caller="fd", start=False)
            try:
                t0 = time.perf_counter()
                door.start()
                door.wait_until(lambda: len(door.caller.screen.raw) > 0, "the first byte", 20)
                times.append((time.perf_counter() - t0) * 1000)
            finally:
                door.close()
    # What the same launch costs for a program that only writes one byte to the same socket:
    # the harness's own share of the figure above.
    base = []
    for _ in range(runs):
        door = Door([], caller="fd", telnet=False, start=False, binary="/bin/sh")
        try:
            door.args = ["-c", "printf x >&%d; sleep 1" % door.caller_fd]
            t0 = time.perf_counter()
            door.start()
            door.wait_until(lambda: len(door.caller.screen.raw) > 0, "the first byte", 20)
            base.append((time.perf_counter() - t0) * 1000)
        finally:
            door.close()
    return statistics.median(times), statistics.median(base)


def idle(seconds, remote):
    """CPU % of one core and wake-ups per 10 seconds while the door waits at the menu prompt."""
    with DoorDir() as d:
        door = remote_door(d) if remote else local_door(d)
        with door:
            to_menu(door, "caller" if remote else "console")
            door.wait_quiet(0.5)
            c0, w0, t0 = cpu_ns(door.pid), wakeups(door.pid), time.monotonic()
            end = t0 + seconds
            while time.monotonic() < end:  # keep the console drained, as a terminal would
                door.pump(end - time.monotonic())
            c1, w1, t1 = cpu_ns(door.pid), wakeups(door.pid), time.monotonic()
            return (c1 - c0) / 1e9 / (t1 - t0) * 100, (w1 - w0) / (t1 - t0) * 10


def echo_latency(samples):
    """Key-to-echo latency over loopback TCP with telnet, at the menu prompt: median and 99th
    percentile in milliseconds. Keys alternate between a letter and Backspace."""
    with DoorDir() as d:
        with remote_door(d, "tcp") as door:
            to_menu(door, "caller")
            door.wait_quiet(0.3)
            fd = door.caller.fd
            lat = []
            buf = bytearray()
            for i in range(samples):
                key, echo = (b"x", b"x") if i % 2 == 0 else (b"\x08", b"\x08 \x08")
                buf.clear()
                t0 = time.perf_counter()
                os.write(fd, key)
                deadline = t0 + 5
                while echo not in buf:
                    r, _, _ = select.select([fd], [], [], max(0, deadline - time.perf_counter()))
                    if not r:
                        raise RuntimeError("no echo within 5 s")
                    buf += os.read(fd, 4096)
                lat.append((time.perf_counter() - t0) * 1000)
            lat.sort()
            return statistics.median(lat), lat[min(len(lat) - 1, int(len(lat) * 0.99))]


def draw_graph(door):
    """Answers the graph dialog for a 365-day non-stop graph (the door at its first question) and
    reads the caller's bytes straight from the socket until the next question; returns them and
    the door's CPU nanoseconds from the answer until it sleeps at that question."""
    fd = door.caller.fd
    got = bytearray()
    c0 = cpu_ns(door.pid)
    os.write(fd, b";8;15;1960;365;Y\r")
    deadline = time.monotonic() + 60
    while b"Do Another" not in got[-4096:]:
        r, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        if not r:
            raise RuntimeError("the graph did not finish")
        got += os.read(fd, 65536)
    door.settle()  # asleep at the next prompt: its CPU time is booked
    return got, cpu_ns(door.pid) - c0


def graph_cost(build):
    """The door's CPU per byte sent while a 365-day non-stop graph goes to a caller on a socket,
    its peak resident memory, and a plain writer's CPU per byte on the same kind of socket."""
    with DoorDir() as d:
        with remote_door(d, "fd", env={"TRIWAVES_TELNET": "0"}) as door:
            to_menu(door, "caller")
            door.caller.send(b"B\r")
            door.wait_for("Use this month", where="caller", timeout=20)
            door.wait_quiet(0.3)
            got, used = draw_graph(door)
            rss = peak_rss_kb(door.pid)
    raw = None
    writer = os.path.join(build, "bench", "raw_writer")
    if os.path.exists(writer):
        with tempfile.NamedTemporaryFile() as f:
            f.write(got)
            f.flush()
            a, b = socket.socketpair()
            p = subprocess.Popen([writer, f.name, str(b.fileno())], pass_fds=[b.fileno()],
                                 stdout=subprocess.PIPE)
            b.close()
            while a.recv(65536):
                pass
            out = p.communicate()[0].split()
            a.close()
            raw = int(out[1]) / max(1, int(out[0]))
    return used / len(got), len(got), rss, raw


def graph_again(count):
    """The door's CPU per byte for the same graph drawn again and again in one door (the first
    one, which also pays for pages and caches a fresh process has not touched yet, left out)."""
    per_byte = []
    with DoorDir() as d:
        with remote_door(d, "fd", env={"TRIWAVES_TELNET": "0"}) as door:
            to_menu(door, "caller")
            door.caller.send(b"B\r")
            for graph in range(count + 1):
                door.wait_for("Use this month", where="caller", timeout=20)
                door.settle()
                got, used = draw_graph(door)
                if graph:
                    per_byte.append(used / len(got))
                os.write(door.caller.fd, b"Y\r")
    return statistics.median(per_byte)


def graph_instructions():
    """User-space instructions the door runs for the same 365-day graph and its dialog, counted by
    callgrind: a figure that does not swing with the machine's load. None without valgrind."""
    valgrind = shutil.which("valgrind")
    if not valgrind:
        return None
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        wrapper = os.path.join(scratch, "door")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec %s --tool=callgrind --callgrind-out-file=%s "
                    "--toggle-collect='BiorhythmGraph*' %s \"$@\"\n" % (valgrind, out, harness.BINARY))
        os.chmod(wrapper, 0o755)
        with DoorDir() as d:
            d.write_door_sys(name="BENCH CALLER", minutes=120)
            with Door([d.file("DOOR.SYS")], cwd=d.path, caller="fd", binary=wrapper,
                      env={"TRIWAVES_TELNET": "0"}) as door:
                to_menu(door, "caller")
                door.caller.send(b"B\r")
                door.wait_for("Use this month", where="caller", timeout=60)
                door.wait_quiet(0.5)
                start = len(door.caller.screen.raw)
                door.caller.send(b";8;15;1960;365;Y\r")
                door.wait_for("Do Another", where="caller", timeout=120)
                door.wait_quiet(0.5)
                sent = len(door.caller.screen.raw) - start
                door.caller.send(b"N\r")
                door.wait_for("Selection -=>", where="caller", timeout=60)
                door.caller.send(b"Q\r")
                door.wait_exit(timeout=60)
        with open(out) as f:
            for line in f:
                if line.startswith("totals:") or line.startswith("summary:"):
                    return int(line.split()[1]), sent
    return None


def flood_cost(seconds, chunk):
    """A raw-socket caller at the menu sending NUL bytes, `chunk` bytes every 10 ms (or as fast
    as the door takes them when chunk is 0): the door's CPU per byte taken and in % of a core."""
    with DoorDir() as d:
        with remote_door(d, telnet=False) as door:
            to_menu(door, "caller")
            fd = door.caller.fd
            data = b"\0" * (chunk or 65536)
            sent, c0, t0 = 0, cpu_ns(door.pid), time.monotonic()
            while time.monotonic() - t0 < seconds:
                try:
                    sent += os.write(fd, data)
                except BlockingIOError:
                    pass
                door.pump(0.01 if chunk else 0.001)
            c1, t1 = cpu_ns(door.pid), time.monotonic()
            return (c1 - c0) / 1e3 / max(sent, 1), (c1 - c0) / 1e9 / (t1 - t0) * 100


# Connects to a socket and closes again, as fast as it can, for a number of seconds; prints how
# many times.
SOCKET_FLOOD = r"""
import errno, socket, sys, time
path, seconds = sys.argv[1], float(sys.argv[2])
tried, end = 0, time.monotonic() + seconds
while time.monotonic() < end:
    s = socket.socket(socket.AF_UNIX)
    s.setblocking(False)
    try:
        s.connect(path)
    except OSError:
        pass
    s.close()
    tried += 1
print(tried)
"""


def socket_flood_cost(seconds):
    """Another process of the door's user connecting to a headless door's socket and closing at
    once, in a loop: the door's CPU in % of a core, and the connections tried a second."""
    with DoorDir() as d:
        with remote_door(d, console=False) as door:
            to_menu(door, "caller")
            folder = os.path.join(d.path, "TRIWAVES.run")
            (name,) = [n for n in os.listdir(folder) if n.endswith(".sock")]
            c0, t0 = cpu_ns(door.pid), time.monotonic()
            flood = subprocess.run(["/usr/bin/python3", "-c", SOCKET_FLOOD, os.path.join(folder, name),
                                    str(seconds)], capture_output=True, text=True)
            c1, t1 = cpu_ns(door.pid), time.monotonic()
            return (c1 - c0) / 1e9 / (t1 - t0) * 100, int(flood.stdout or 0) / (t1 - t0)


def raise_open_file_limit(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard), hard))


def many_idle(count, seconds):
    """Total CPU % of one core of `count` doors whose callers sit at the menu prompt. The doors
    run without a console (no pty each), so a thousand fit the machine's pty and file limits."""
    raise_open_file_limit(8 * count + 256)
    doors, dirs = [], []
    try:
        for _ in range(count):
            d = DoorDir()
            dirs.append(d)
            doors.append(remote_door(d, console=False))
        for door in doors:
            to_menu(door, "caller")
        for door in doors:
            door.wait_quiet(0.05)
        c0 = sum(cpu_ns(x.pid) for x in doors)
        t0 = time.monotonic()
        end = t0 + seconds
        fds = {}
        for x in doors:
            for fd in x._sources():
                fds[fd] = x
        while time.monotonic() < end:
            r, _, _ = select.select(list(fds), [], [], max(0, end - time.monotonic()))
            for fd in r:
                fds[fd].pump(0)
        c1 = sum(cpu_ns(x.pid) for x in doors)
        return (c1 - c0) / 1e9 / (time.monotonic() - t0) * 100
    finally:
        for x in doors:
            x.close()
        for d in dirs:
            d.cleanup()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--quick", action="store_true", help="shorter windows, fewer samples")
    args = ap.parse_args()
    # Door() starts door_launch.BINARY: setting only harness's copy would time build/ whatever
    # --build says.
    harness.BINARY = door_launch.BINARY = os.path.abspath(
        os.environ.get("TRIWAVES_BIN") or os.path.join(args.build, "triwaves"))
    q = args.quick

    rows = []

    def row(name, value, target, ok):
        rows.append((name, value, target, "yes" if ok else "NO"))
        print("  measured: %-46s %s" % (name, value), file=sys.stderr)

    s, base = startup(5 if q else 20)
    row("start-up to the title's first bytes", "%.2f ms (%.2f ms less a shell's)" % (s, s - base),
        "10 ms", s - base <= 10)
    for remote in (False, True):
        cpu, wk = idle(10 if q else 60, remote)
        where = "remote caller" if remote else "local"
        row("idle at a prompt, %s: CPU" % where, "%.4f %% of a core" % cpu, "0.1 %", cpu <= 0.1)
        row("idle at a prompt, %s: wake-ups" % where, "%.2f per 10 s" % wk, "1 per 10 s",
            wk <= 1)
    med, p99 = echo_latency(200 if q else 1000)
    row("echo over loopback TCP, median", "%.3f ms" % med, "0.5 ms", med <= 0.5)
    row("echo over loopback TCP, 99th percentile", "%.3f ms" % p99, "2 ms", p99 <= 2)
    # Medians of alternating runs, the door and the plain writer side by side in one run.
    runs = [r for r in (graph_cost(args.build) for _ in range(3 if q else 11)) if r[0] > 0]
    per_byte = statistics.median(r[0] for r in runs)
    best = min(r[0] for r in runs)
    nbytes, rss = runs[0][1], max(r[2] for r in runs)
    raws = [r[3] for r in runs if r[3] is not None]
    raw = statistics.median(raws) if raws else None
    row("CPU per byte, 365-day non-stop graph (%d bytes)" % nbytes,
        "%.1f ns, best %.1f (plain writer: %s, %s times)" % (
            per_byte, best, "%.2f ns" % raw if raw else "n/a",
            "%.0f" % (per_byte / raw) if raw else "?"),
        "10 times the plain writer", raw is not None and per_byte <= 10 * raw)
    again = graph_again(3 if q else 10)
    row("peak resident memory", "%.2f MB" % (rss / 1024), "4 MB", rss <= 4096)
    for count in ((20,) if q else (100, 1000)):
        total = many_idle(count, 10 if q else 120)  # two minute changes of every door
        row("%d doors with idle callers, total CPU" % count, "%.3f %% of a core" % total,
            "1 %", total <= 1)

    w = [max(len(r[i]) for r in rows + [("figure", "measured", "target", "met")])
         for i in range(4)]
    line = "| %s | %s | %s | %s |"
    print(line % tuple(h.ljust(w[i]) for i, h in enumerate(("figure", "measured", "target",
                                                             "met"))))
    print("|%s|" % "|".join("-" * (x + 2) for x in w))
    for r in rows:
        print(line % tuple(c.ljust(w[i]) for i, c in enumerate(r)))

    print("\nthe same graph drawn again in one door: %.1f ns a byte (median of %d), %s times the "
          "plain writer" % (again, 3 if q else 10, "%.0f" % (again / raw) if raw else "?"))
    for chunk in (0, 100):
        per, share = flood_cost(3 if q else 10, chunk)
        print("a caller flooding NUL bytes %s: %.2f us of CPU a byte, %.1f %% of a core"
              % ("as fast as the door takes them" if not chunk else "at 10 KB/s", per, share))
    share, rate = socket_flood_cost(3 if q else 10)
    print("a connect/close flood on a headless door's socket (%.0f tries a second): %.1f %% of a "
          "core" % (rate, share))
    counted = graph_instructions()
    if counted:
        print("the 365-day graph and its dialog: %.1f million user-space instructions, %.0f a byte "
              "(callgrind)" % (counted[0] / 1e6, counted[0] / counted[1]))
    else:
        print("\n(valgrind not installed: no instruction count)")

    for exe in sorted(glob.glob(os.path.join(args.build, "bench", "bench_*"))):
        if os.access(exe, os.X_OK) and not exe.endswith(".py"):
            print("\n$ %s" % os.path.relpath(exe, SOURCE))
            sys.stdout.flush()
            subprocess.run([exe], timeout=600)


if __name__ == "__main__":
    main()
