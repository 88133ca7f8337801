"""The recipes of examples/recipes/ as a sysop would use them: xinetd and socat hand each
telnet caller to the door on stdin/stdout, and a telnet client calls in. The recipe files are
used as they are, with only the port, the paths and the user put in."""

import os
import select
import shutil
import signal
import socket
import subprocess
import time
import unittest

from harness import BINARY, DEFAULT_TIMEOUT, ECHO_OPT, SOURCE, WILL, Caller, DoorDir, free_port

RECIPES = os.path.join(SOURCE, "examples", "recipes")
WRAPPER = os.path.join(RECIPES, "door-on-stdio")


def door_states(door_dir):
    """The process state of each door running in that door directory."""
    states = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if (os.readlink("/proc/%s/exe" % pid) != BINARY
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
        with open(os.path.join(RECIPES, name)) as f:
            text = f.read()
        return (text.replace("2323", str(port))
                .replace("/usr/local/bin/door-on-stdio", WRAPPER)
                .replace("/bbs/doors/triwaves", door_dir)
                .replace("/usr/local/bin/triwaves", BINARY))

    @unittest.skipUnless(shutil.which("socat"), "socat is not installed")
    def test_socat(self):
        d = self.door_dir()
        port = free_port()
        script = os.path.join(d.path, "socat.sh")
        with open(script, "w") as f:
            f.write(self.recipe("socat.sh", port, d.path))
        env = dict(os.environ, TRIWAVES_DIR=d.path, TRIWAVES_BIN=BINARY)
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


if __name__ == "__main__":
    unittest.main()
