"""The Debian package as a sysop gets it: cpack makes it from this build, dpkg-deb lists and
unpacks it, and the unpacked door serves a caller through the unpacked wrapper with the unpacked
samples as its door directory. `lintian` as the first argument reads the package with lintian
instead.

    TRIWAVES_BUILD   the build directory (its CPackConfig.cmake makes the package)

Exits 77 (skipped) when a tool it needs is not installed."""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import SOURCE, Door  # noqa: E402

SKIPPED = 77
BUILD = os.path.abspath(os.environ.get("TRIWAVES_BUILD") or os.path.join(SOURCE, "build"))
RECIPES = os.path.join(SOURCE, "examples", "recipes")


def run(*cmd, **kw):
    done = subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(cmd), done.returncode,
                                                         done.stdout[-3000:], done.stderr[-3000:]))
    return done.stdout


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", f.read(), re.M).group(1)


class Package:
    """One package made from this build in a temporary folder, and unpacked beside it."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="triwaves-deb-")
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB",
            "-B", self.work)
        debs = [f for f in os.listdir(self.work) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError("cpack made %r" % debs)
        self.deb = os.path.join(self.work, debs[0])
        self.root = os.path.join(self.work, "root")
        run("dpkg-deb", "-x", self.deb, self.root)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def listing(self):
        """path -> (mode, owner) of every entry dpkg-deb -c lists."""
        entries = {}
        for line in run("dpkg-deb", "-c", self.deb).splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path.split(" -> ")[0].lstrip(".").rstrip("/") or "/"] = (mode, owner)
        return entries

    def path(self, inside):
        return os.path.join(self.root, inside.lstrip("/"))

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


def setUpModule():
    global PACKAGE
    PACKAGE = Package()


def tearDownModule():
    PACKAGE.remove()


class WhatThePackageHolds(unittest.TestCase):
    def test_every_file_in_its_place_owned_by_root(self):
        entries = PACKAGE.listing()
        expected = [("/usr/bin/triwaves", "-rwxr-xr-x"),
                    ("/usr/bin/door-on-stdio", "-rwxr-xr-x"),
                    ("/usr/share/man/man1/triwaves.1.gz", "-rw-r--r--"),
                    ("/usr/share/man/man1/door-on-stdio.1.gz", "-rw-r--r--"),
                    ("/usr/share/doc/triwaves/copyright", "-rw-r--r--"),
                    ("/usr/share/doc/triwaves/changelog.gz", "-rw-r--r--"),
                    ("/usr/share/doc/triwaves/sysop-guide.md.gz", "-rw-r--r--"),
                    ("/usr/share/doc/triwaves/error-codes.md.gz", "-rw-r--r--"),
                    ("/usr/share/triwaves/TRIWAVES.cfg", "-rw-r--r--"),
                    ("/usr/share/triwaves/TRIWAVES.INS", "-rw-r--r--")]
        for folder, _, files in os.walk(RECIPES):
            for name in files:
                if name != "door-on-stdio":
                    inside = os.path.relpath(os.path.join(folder, name), RECIPES)
                    expected.append(("/usr/share/doc/triwaves/recipes/" + inside, "-rw-r--r--"))
        for path, mode in expected:
            with self.subTest(path):
                self.assertIn(path, entries)
                self.assertEqual(entries[path][0], mode)
        for path, (mode, owner) in entries.items():
            with self.subTest(path):
                self.assertEqual(owner, "root/root")
                self.assertRegex(path, r"^/usr(/(bin|share)(/|$)|$)",
                                 "outside /usr/bin and /usr/share")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")

    def test_the_recipes_name_the_packaged_wrapper_and_door(self):
        # The repository's recipes name /usr/local/bin, where `cmake --install` puts both.
        named = 0
        for folder, _, files in os.walk(RECIPES):
            for name in files:
                if name == "door-on-stdio":
                    continue
                inside = os.path.relpath(os.path.join(folder, name), RECIPES)
                with self.subTest(inside):
                    with open(os.path.join(RECIPES, inside)) as f:
                        source = f.read()
                    with open(PACKAGE.path("/usr/share/doc/triwaves/recipes/" + inside)) as f:
                        packaged = f.read()
                    self.assertEqual(packaged, source.replace("/usr/local/bin/", "/usr/bin/"))
                    named += "/usr/bin/door-on-stdio" in packaged
        self.assertGreater(named, 0, "no recipe names the packaged door-on-stdio")

    def test_control_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              text=True).stdout.strip()
        for name, want in [("Package", "triwaves"), ("Version", project_version()),
                           ("Section", "games"), ("Architecture", arch)]:
            with self.subTest(name):
                self.assertEqual(PACKAGE.field(name), want)
        depends = PACKAGE.field("Depends")
        for library in ("libc6", "libstdc++6"):  # found by dpkg-shlibdeps in the door itself
            self.assertRegex(depends, r"(^|, )%s( \(>= [^)]+\))?(,|$)" % re.escape(library))

    def test_compressed_files_are_what_they_stand_for(self):
        for page in ("triwaves.1", "door-on-stdio.1"):
            with gzip.open(PACKAGE.path("/usr/share/man/man1/%s.gz" % page), "rt") as f:
                with open(os.path.join(SOURCE, "docs", page)) as source:
                    self.assertEqual(f.read(), source.read(), page)
        with gzip.open(PACKAGE.path("/usr/share/doc/triwaves/changelog.gz"), "rt") as f:
            self.assertRegex(f.readline(), r"^triwaves \(%s\) " % re.escape(project_version()))


def answer_at(door, prompt, keys):
    """Waits for the prompt in what the caller received since the last answer and for the door
    to sleep at it (a prompt discards what came before it), then the caller types the keys. The
    door is the wrapper's child, so it is the child's sleep that is waited for."""
    door.wait_for_bytes(prompt, start=getattr(door, "answered_up_to", 0))
    with open("/proc/%d/task/%d/children" % (door.pid, door.pid)) as f:
        child = int(f.read().split()[0])

    def asleep():
        with open("/proc/%d/stat" % child) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    door.wait_until(asleep, "the door waiting at %r" % prompt, step=0.005)
    door.answered_up_to = len(door.caller.screen.raw)
    door.caller.send(keys)


class TheUnpackedDoor(unittest.TestCase):
    def test_a_call_through_the_unpacked_wrapper_with_the_unpacked_samples(self):
        # As the README has a sysop do: a door directory with copies of the samples; the
        # wrapper the recipes run writes a guest's drop file and starts the door there.
        door_dir = tempfile.mkdtemp(prefix="triwaves-deb-door-")
        self.addCleanup(shutil.rmtree, door_dir, True)
        for name in ("TRIWAVES.cfg", "TRIWAVES.INS"):
            shutil.copy(PACKAGE.path("/usr/share/triwaves/" + name), door_dir)
        nodes = tempfile.mkdtemp(prefix="triwaves-deb-nodes-")
        self.addCleanup(shutil.rmtree, nodes, True)
        env = {"TRIWAVES_DIR": door_dir, "TRIWAVES_BIN": PACKAGE.path("/usr/bin/triwaves"),
               "TMPDIR": nodes}
        with Door([], cwd=nodes, caller="stdio", env=env,
                  binary=PACKAGE.path("/usr/bin/door-on-stdio")) as door:
            answer_at(door, b" to continue...", b"\r")
            self.assertTrue(door.caller.screen.contains("Cyclescope Ver. 1.0e"))
            door.wait_for("<F10>=DOOR.SYS BBS", where="console")  # the guest's drop file
            self.assertEqual(door.status_rows()[0][1:13], "Guest Caller")
            answer_at(door, b"Selection -=>", b"I\r")
            # The packaged instructions file, paged from its first line.
            answer_at(door, b" to end.", b"E\r")
            self.assertTrue(door.caller.screen.contains("HOW TO USE THIS BIORHYTHM DOOR"))
            answer_at(door, b" to continue...", b"\r")
            answer_at(door, b"Selection -=>", b"Q\r")
            door.wait_for("Please wait for the BBS to reload . . .", where="caller")
            self.assertEqual(door.wait_exit(), 0)
            # BBSNAME of the sample configuration.
            self.assertTrue(door.console.contains("Returning to MY EXAMPLE BBS."))
        self.assertFalse(os.path.exists(os.path.join(door_dir, "TRIWAVES.ERR")))
        self.assertEqual(os.listdir(nodes), [], "the guest's node folder is left behind")


def lintian():
    """Lintian's verdict on the package: its tags printed, exit status 1 on any error."""
    package = Package()
    try:
        done = subprocess.run(["lintian", "--info", "--display-info", package.deb],
                              capture_output=True, text=True, timeout=300)
    finally:
        package.remove()
    tags = [l for l in done.stdout.splitlines() if re.match(r"^[EWIPXO]: ", l)]
    print("\n".join(tags) or "lintian: no tags")
    errors = [l for l in tags if l.startswith("E: ")]
    if done.returncode != 0 and not errors:
        print(done.stdout[-3000:] + done.stderr[-3000:])
        return 1
    return 1 if errors else 0


if __name__ == "__main__":
    wanted = ["cpack", "dpkg-deb"] + (["lintian"] if sys.argv[1:] == ["lintian"] else [])
    missing = [tool for tool in wanted if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        sys.exit(SKIPPED)
    if sys.argv[1:] == ["lintian"]:
        sys.exit(lintian())
    unittest.main()
