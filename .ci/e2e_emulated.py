"""The end-to-end suite against a door built for another machine, run here by an emulator:

    e2e_emulated.py DOOR EMULATOR [EMULATOR ARGS ...]
    e2e_emulated.py build-arm64/triwaves qemu-aarch64 -L /usr/aarch64-linux-gnu

A small script in a temporary folder stands in for the door (it execs the emulator on it), so
every test, the recipes' wrapper included, starts it as it would start the door. Each test file
runs in a process of its own, several at once. Exits 1 when a test fails."""

import concurrent.futures
import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
E2E = os.path.join(SOURCE, "tests", "e2e")

# Left out, since under qemu-user the door's process is the emulator's, and slower:
LEFT_OUT = {
    # They measure the door's peak memory; the emulator's own (about 20 MB) is over the door's
    # limit before the door has begun.
    "test_hostile_caller.MemoryACallerCannotExhaust.test_telnet_floods_from_a_caller_who_never_reads",
    "test_hostile_caller.FilesThatAreNotFiles.test_a_huge_drop_file_costs_no_memory",
    # It asks the door to take a megabyte of a flood within 5 s; emulated, the door's every
    # instruction is translated, and it takes the bytes several times slower than that.
    "test_hostile_caller.FloodsOfBytesThatAreNoKeys.test_the_sysop_is_served_during_the_flood",
    # They find the door among the running processes by its executable, which is the emulator:
    # they would see no door and type before its prompt is ready for the keys.
    "test_recipes.Recipes.test_socat",
    "test_recipes.Recipes.test_xinetd",
    # Its address-space limits are measured on the door's own libraries; the emulator's take
    # them up before the door is loaded.
    "test_faults.TooLittleMemory.test_running_out_of_memory_ends_the_door_with_a_record",
    # The console's hang-up that follows a shell's SIGHUP counts within a quarter of a second;
    # the emulated door, slower at every step, notices it later (the row without the shell's
    # SIGHUP first is the same test, so it goes too).
    "test_console_window.TheWindowClosedOnTheShell.test_the_caller_stays_served",
}


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    door, emulator = os.path.abspath(argv[1]), argv[2:]
    work = tempfile.mkdtemp(prefix="triwaves-emulated-")
    os.chmod(work, 0o755)  # some tests start the door as another user
    stand_in = os.path.join(work, "triwaves")
    with open(stand_in, "w") as f:
        f.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (shlex.join(emulator), shlex.quote(door)))
    os.chmod(stand_in, 0o755)
    env = dict(os.environ, TRIWAVES_BIN=stand_in, TRIWAVES_SOURCE=SOURCE)

    sys.path.insert(0, E2E)
    ids = list(test_ids(unittest.defaultTestLoader.discover(E2E, "test_*.py", E2E)))
    unknown = LEFT_OUT - set(ids)
    if unknown:
        sys.exit("tests left out that the suite no longer has: %s" % ", ".join(sorted(unknown)))
    by_file = {}
    for test in ids:
        if test not in LEFT_OUT:
            by_file.setdefault(test.split(".")[0], []).append(test)

    def run(name):
        started = time.monotonic()
        done = subprocess.run(["/usr/bin/python3", "-m", "unittest"] + by_file[name], cwd=E2E,
                              env=env, capture_output=True, text=True, timeout=900)
        return name, done, time.monotonic() - started

    failed = []
    jobs = int(os.environ.get("TRIWAVES_JOBS") or os.cpu_count() or 2)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for name, done, seconds in pool.map(run, sorted(by_file)):
            print("%-32s %3d tests  %5.1fs  %s" % (name, len(by_file[name]), seconds,
                                                  "ok" if done.returncode == 0 else "FAILED"))
            if done.returncode != 0:
                print(done.stderr[-6000:])
                failed.append(name)
    os.remove(stand_in)
    os.rmdir(work)
    print("%d tests, %d left out under emulation, %s" % (
        sum(map(len, by_file.values())), len(LEFT_OUT),
        "failed: " + ", ".join(failed) if failed else "all passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
