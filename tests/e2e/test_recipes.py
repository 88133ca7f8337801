"""The recipes as a sysop puts them in service: the copies `cmake --install` leaves in its
share/doc/triwaves/recipes (naming the wrapper and the door where that install put them), with
only the port, the door directory and the user put in. xinetd and socat hand each telnet caller to
the door on stdin/stdout, and a telnet client calls in; the run wrapper starts the door for a BBS;
door-on-stdio's own errors reach the sysop, not the caller. (The Debian package's copies are the
same but for /usr/bin: tests/package/test_debian_package.py.)"""

import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import (BINARY, DEFAULT_TIMEOUT, ECHO_OPT, F10, SOURCE, WILL, Caller, Door,
                     DoorDir, free_port)

BUILD = os.path.dirname(BINARY)
INSTALLED = {}  # prefix: the install of the build the door comes from, made once


def installed():
    """The prefix `cmake --install` of this build went to, or a skip where the door is no build's
    (a stand-in for an emulated door)."""
    if "prefix" not in INSTALLED:
        if not os.path.exists(os.path.join(BUILD, "cmake_install.cmake")):
            raise unittest.SkipTest("the door comes from no build folder to install")
        if not os.path.exists(os.path.join(BUILD, "triwaves.1.gz")):
            raise unittest.SkipTest("a build of the door alone (no manual pages) is not installable")
        prefix = tempfile.mkdtemp(prefix="triwaves-installed-")
        os.chmod(prefix, 0o755)  # the services run the door as another user
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stdout + done.stderr
        INSTALLED["prefix"] = prefix
    return INSTALLED["prefix"]


def tearDownModule():
    if "prefix" in INSTALLED:
        shutil.rmtree(INSTALLED["prefix"], True)


def recipes():
    return os.path.join(installed(), "share", "doc", "triwaves", "recipes")


def doors():
    """The door's executables: the build's, and the installed copy once there is one."""
    if "prefix" not in INSTALLED:
        return (BINARY,)
    return (BINARY, os.path.join(INSTALLED["prefix"], "bin", "triwaves"))


def door_states(door_dir):
    """The process state of each door running in that door directory."""
    states = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if (os.readlink("/proc/%s/exe" % pid) not in doors()
                    or os.path.realpath(os.readlink("/proc/%s/cwd" % pid))
                    != os.path.realpath(door_dir)):
                continue
            with open("/proc/%s/stat" % pid) as f:
                states.append(f.read().rsplit(")", 1)[1].split()[0])
        except OSError:
            continue
    return states


class TelnetCaller:
    """A telnet client on a port, with the screen of a BBS terminal."""

    def __init__(self, port, door_dir, timeout=DEFAULT_TIMEOUT):
        self.door_dir = door_dir
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise AssertionError("nothing listens on port %d" % port)
                time.sleep(0.05)  # the service is still starting: nothing to poll yet
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.caller = Caller("tcp", -1, True, "cp437")
        self.caller.pump = self.pump
        self.caller._attach(self.sock.fileno(), self.sock)
        self.caller._write(self.caller.telnet.opening_offer())

    def pump(self, timeout, want_write=None):
        r, _, _ = select.select([self.caller.fd], [], [], timeout)
        if r:
            return self.caller._readable()
        return False

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.caller.screen.contains(text):
            if self.caller.closed or time.monotonic() > deadline:
                raise AssertionError("waiting for %r:\n%s" % (text, self.caller.screen.text()))
            self.pump(0.1)

    def wait_door_waiting(self, timeout=DEFAULT_TIMEOUT):
        """Until every door running here sleeps: at its prompt, waiting for the answer."""
        deadline = time.monotonic() + timeout
        while not all(state == "S" for state in door_states(self.door_dir)):
            if time.monotonic() > deadline:
                raise AssertionError("the door never came to wait at its prompt")
            self.pump(0.005)

    def wait_closed(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.caller.closed:
            if time.monotonic() > deadline:
                raise AssertionError("the door never hung up")
            self.pump(0.1)

    def call(self, test):
        """A short call: the title, the menu, back to the BBS."""
        self.wait_for("Press [Enter] to continue...")
        test.assertTrue(self.caller.telnet.answered(WILL, ECHO_OPT), "the door speaks telnet")
        self.caller.enter()
        self.wait_for("Selection -=>")
        self.wait_door_waiting()  # the prompt flushes what came before it
        self.caller.send(b"Q")
        self.caller.enter()
        self.wait_for("Please wait for the BBS to reload . . .")
        self.wait_closed()
        self.sock.close()


class Recipes(unittest.TestCase):
    def service(self, argv, **kw):
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True, **kw)

        def stop():
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(DEFAULT_TIMEOUT)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            proc.stderr.close()
        self.addCleanup(stop)
        return proc

    def door_dir(self):
        d = DoorDir(bbs_name="RECIPE BBS")
        self.addCleanup(d.cleanup)
        return d

    def recipe(self, name, port, door_dir):
        """The installed recipe as the sysop puts it in service: the port and the door directory
        are the sysop's; every path the install wrote in stays."""
        with open(os.path.join(recipes(), name)) as f:
            text = f.read()
        self.assertNotIn("/usr/local/bin/", text.replace(installed(), "<prefix>"))
        return text.replace("2323", str(port)).replace("/bbs/doors/triwaves", door_dir)

    @unittest.skipUnless(shutil.which("socat"), "socat is not installed")
    def test_socat(self):
        d = self.door_dir()
        port = free_port()
        script = os.path.join(d.path, "socat.sh")
        with open(script, "w") as f:
            f.write(self.recipe("socat.sh", port, d.path))
        # A login shell of the BBS's user, whose PATH does not name this install's bin (a
        # --prefix of /opt/triwaves): the wrapper finds the door installed beside it.
        env = dict(os.environ, TRIWAVES_DIR=d.path)
        env.pop("TRIWAVES_BIN", None)
        self.service(["sh", script], env=env)
        for _ in range(2):  # one door per caller, one after the other
            TelnetCaller(port, d.path).call(self)

    @unittest.skipUnless(shutil.which("xinetd") and os.geteuid() == 0,
                         "xinetd is not installed, or this is not root")
    def test_xinetd(self):
        d = self.door_dir()
        port = free_port()
        service = self.recipe("xinetd.triwaves", port, d.path).replace("user        = bbs",
                                                                      "user        = root")
        conf = os.path.join(d.path, "xinetd.conf")
        with open(conf, "w") as f:
            f.write("defaults\n{\n    instances = 8\n}\n" + service)
        self.service(["xinetd", "-dontfork", "-f", conf, "-pidfile",
                      os.path.join(d.path, "xinetd.pid")])
        TelnetCaller(port, d.path).call(self)
        self.assertEqual(d.error_log(), [])


class TheWrappers(unittest.TestCase):
    def test_the_run_recipe_starts_the_installed_door_for_a_bbs(self):
        with DoorDir() as d:
            run = os.path.join(d.path, "run")
            with open(os.path.join(recipes(), "run")) as f:
                text = f.read()
            with open(run, "w") as f:
                f.write(text.replace("/bbs/doors/triwaves", d.path))
            os.chmod(run, 0o755)
            drop = d.write_door_sys(name="JOHN SMITH")
            with Door([drop], cwd="/", caller="fd", binary=run) as door:
                door.wait_for("Press [Enter] to continue...", where="caller")
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)

    def test_door_on_stdio_tells_the_sysop_why_it_cannot_start_the_door(self):
        wrapper = os.path.join(installed(), "bin", "door-on-stdio")
        said = tempfile.mkdtemp(prefix="triwaves-logger-")
        self.addCleanup(shutil.rmtree, said, True)
        # A logger of the test's own, first on PATH, hears what the system log would.
        with open(os.path.join(said, "logger"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/heard"\n' % said)
        os.chmod(os.path.join(said, "logger"), 0o755)
        why = "door-on-stdio: TRIWAVES_DIR=/bbs/doors/triwavs is not a directory"
        env = {"PATH": said + ":/usr/bin:/bin", "TRIWAVES_DIR": "/bbs/doors/triwavs"}
        for stderr_is_the_caller in (False, True):
            with self.subTest(stderr_is_the_caller=stderr_is_the_caller):
                ours, theirs = socket.socketpair()
                with ours, theirs, tempfile.TemporaryFile() as err:
                    done = subprocess.run([wrapper], stdin=theirs, stdout=theirs,
                                          stderr=theirs if stderr_is_the_caller else err,
                                          env=env, timeout=DEFAULT_TIMEOUT)
                    theirs.close()
                    heard_by_caller = b""
                    while chunk := ours.recv(4096):
                        heard_by_caller += chunk
                    err.seek(0)
                    on_stderr = err.read().decode()
                self.assertEqual(done.returncode, 1)
                self.assertEqual(heard_by_caller,
                                 b"The door is closed just now. Please call again later.\r\n")
                self.assertEqual(on_stderr, "" if stderr_is_the_caller else why + "\n")
                with open(os.path.join(said, "heard")) as f:
                    self.assertEqual(f.read().splitlines()[-1],
                                     "-t triwaves -p user.err -- " + why)


if __name__ == "__main__":
    unittest.main()
