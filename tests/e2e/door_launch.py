"""Starting the real door as a BBS would, with a sysop's console pty and a caller on any
transport, and the temporary door directory with the drop files a BBS writes."""

import atexit
import errno
import fcntl
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import termios
import time
import tty

from caller import Caller, DEFAULT_TIMEOUT
from screen import Screen

SOURCE = os.environ.get("TRIWAVES_SOURCE") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY = os.path.abspath(os.environ.get("TRIWAVES_BIN") or os.path.join(SOURCE, "build", "triwaves"))

# The door's clock when a test names none: a fixed day, so that no test's result depends on the
# day it runs. clock="system" leaves the door on the machine's own clock.
DEFAULT_CLOCK = "2026-12-23T10:00:00"
# What a clock faked from outside (faketime's LD_PRELOAD) needs to reach the door too.
PASSED_ON = ("TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_PRELOAD",
             "FAKETIME", "FAKETIME_NO_CACHE", "FAKETIME_DONT_FAKE_MONOTONIC", "DONT_FAKE_MONOTONIC")


# The doors' register of this test run: a folder of its own (sticky and open to all, as /tmp
# is, for doors of other users), so that test files run side by side never list each other's
# doors.
REGISTER_TMPDIR = tempfile.mkdtemp(prefix="triwaves-register-")
os.chmod(REGISTER_TMPDIR, 0o1777)
atexit.register(shutil.rmtree, REGISTER_TMPDIR, True)


def _set_winsize(fd, columns, lines):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))


def free_port():
    """A loopback TCP port nothing listens on now."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Door:
    """One run of the door; see the module docstring. Use as a context manager: leaving the
    block kills whatever is still running and closes every descriptor."""

    def __init__(self, args=("LOCAL",), cwd=None, env=None, caller=None, clock=None,
                 console=True, columns=80, lines=25, telnet=None, line_env=True,
                 charset=None, binary=None, start=True, preexec=None, caller_size=(80, 25),
                 terminal=None):
        self.args = list(args)
        self.cwd = cwd or os.getcwd()
        self.kind = caller
        self.binary = os.path.abspath(binary or BINARY)
        self.proc = None
        self.status = None
        self.console = Screen("console", columns, lines, "utf-8", reply=self.type)
        self.caller = None
        self._console_fd = -1
        self._console_keep = -1   # slave kept open, as a terminal window would
        self._listener = None
        self._device_keep = -1    # serial: the pty's terminal side, see _prepare_caller
        self._listen_port = None
        self._fds_for_child = []
        self._close_after_spawn = []
        self._stdout_file = None
        self._preexec = preexec
        self._caller_size = caller_size
        self._line_env = line_env
        self.caller_fd = None     # the fd number the door inherits for fd: transports
        if telnet is None:
            telnet = caller in ("fd", "fd-tcp", "fd-tcp-connected", "tcp", "listen", "stdio-tcp")
        self.telnet = telnet
        self.env = self._base_env()
        if clock is None:
            clock = DEFAULT_CLOCK
        if clock != "system":
            self.env["TRIWAVES_CLOCK"] = clock
        if charset:
            self.env["TRIWAVES_CHARSET"] = charset
        # The caller's terminal: "bbs" (code page 437, homes on a clear, as ANSI.SYS did) or
        # "xterm" (UTF-8, leaves the cursor on a clear, paints a row it scrolls in with the
        # pen's background); "-silent" after it: it never answers
        # the cursor position request.
        self.terminal = terminal or ("xterm" if charset == "utf8" else "bbs")
        self._encoding = "utf-8" if self.terminal.startswith("xterm") else "cp437"
        if env:
            for k, v in env.items():
                if v is None:
                    self.env.pop(k, None)
                else:
                    self.env[k] = v
        self._want_console = console
        self._columns, self._lines = columns, lines
        self._prepare_caller()
        if start:
            self.start()

    # --- set-up -------------------------------------------------------------------------------
    @staticmethod
    def _base_env():
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/"),
               "LANG": "C.UTF-8", "TERM": "xterm-256color", "TRIWAVES_TMPDIR": REGISTER_TMPDIR}
        for k in PASSED_ON:
            if k in os.environ:
                env[k] = os.environ[k]
        if "FAKETIME" in os.environ:
            # faketime's own wrappers (poll) leave a clock read by the door's crash handler
            # unfaked; the door's monotonic time needs no faking to run on another day.
            env.setdefault("FAKETIME_DONT_FAKE_MONOTONIC", "1")
        return env

    def _prepare_caller(self):
        kind = self.kind
        cols, lines = self._caller_size
        if kind is None:
            return
        if kind in ("fd", "stdio"):
            ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines, terminal=self.terminal)
            self.caller._attach(ours.detach())
            self._theirs = theirs
            self.caller_fd = theirs.fileno()
            self._close_after_spawn.append(theirs)
            if kind == "fd":
                self._fds_for_child.append(theirs.fileno())
                if self._line_env:
                    self.env.setdefault("TRIWAVES_LINE", "fd:%d" % theirs.fileno())
                if not self.telnet:
                    self.env.setdefault("TRIWAVES_TELNET", "0")
            else:
                self.env.setdefault("TRIWAVES_LINE", "stdio")
        elif kind in ("fd-tcp", "fd-tcp-connected"):
            # A loopback TCP connection whose one end the door inherits: the accepted end (a BBS's
            # own bridge it listened for, or a telnet server's caller) or the connecting end (a
            # bridge that dialled the BBS).
            server = socket.socket()
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            dialled = socket.create_connection(server.getsockname())
            accepted, _ = server.accept()
            server.close()
            ours, theirs = (accepted, dialled) if kind == "fd-tcp-connected" else (dialled, accepted)
            ours.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines,
                                 terminal=self.terminal)
            self.caller._attach(ours.detach())
            self._theirs = theirs
            self.caller_fd = theirs.fileno()
            self._close_after_spawn.append(theirs)
            self._fds_for_child.append(theirs.fileno())
            if self._line_env:
                self.env.setdefault("TRIWAVES_LINE", "fd:%d" % theirs.fileno())
            if not self.telnet:
                self.env.setdefault("TRIWAVES_TELNET", "0")
        elif kind == "stdio-tcp":  # xinetd, inetd, socat's EXEC: a TCP socket on stdin/stdout
            server = socket.socket()
            server.bind(("127.0.0.1", 0))
            server.listen(1)
            ours = socket.create_connection(server.getsockname())
            theirs, _ = server.accept()
            server.close()
            ours.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines,
                                 terminal=self.terminal)
            self.caller._attach(ours.detach())
            self._theirs = theirs
            self._close_after_spawn.append(theirs)
            self.env.setdefault("TRIWAVES_LINE", "stdio")
        elif kind == "stdio-pty":
            master, slave = os.openpty()
            _set_winsize(master, cols, lines)
            self.caller = Caller(kind, -1, False, self._encoding, cols, lines, terminal=self.terminal)
            self.caller._attach(master)
            self._theirs_fd = slave
            self.env.setdefault("TRIWAVES_LINE", "stdio")
        elif kind == "tcp":
            self._listener = socket.socket()
            self._listener.bind(("127.0.0.1", 0))
            self._listener.listen(1)
            self._listener.setblocking(False)
            port = self._listener.getsockname()[1]
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines, terminal=self.terminal)
            self.env.setdefault("TRIWAVES_LINE", "tcp:127.0.0.1:%d" % port)
            if not self.telnet:
                self.env.setdefault("TRIWAVES_TELNET", "0")
        elif kind == "listen":
            self._listen_port = free_port()
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines, terminal=self.terminal)
            self.env.setdefault("TRIWAVES_LINE", "listen:127.0.0.1:%d" % self._listen_port)
            if not self.telnet:
                self.env.setdefault("TRIWAVES_TELNET", "0")
        elif kind == "serial":
            # The door's end is the terminal side of a pty, as a serial device's would be; the
            # caller reads the master itself. No relay sits between them, so what the door wrote
            # before it ended is all readable here once it has gone.
            master, slave = os.openpty()
            tty.setraw(slave)
            self.caller = Caller(kind, -1, False, self._encoding, cols, lines, terminal=self.terminal)
            self.caller._attach(master)
            # Held until the door has ended: a master whose terminal side nobody has open reads
            # EIO, and the door opens its device only once it has started.
            self._device_keep = slave
            self.serial_device = os.ttyname(slave)
            self.env.setdefault("TRIWAVES_LINE", self.serial_device)
        else:
            raise ValueError("unknown caller transport %r" % kind)
        self.caller.pump = self.pump

    def _release_device(self):
        """Lets go of the serial device's terminal side, so the master reads what the door left
        and then EIO."""
        if self._device_keep >= 0:
            os.close(self._device_keep)
            self._device_keep = -1

    def start(self):
        """Starts the door (done by the constructor unless start=False)."""
        console_is_stdio = self.kind not in ("stdio", "stdio-pty", "stdio-tcp")
        stdin = stdout = stderr = None
        ctty = None
        if self._want_console:
            master, slave = os.openpty()
            _set_winsize(master, self._columns, self._lines)
            os.set_blocking(master, False)
            self._console_fd = master
            self.console_slave_path = os.ttyname(slave)
            if console_is_stdio:
                stdin = stdout = stderr = slave
                ctty = 0
                self._close_after_spawn.append(slave)
            else:
                self.env.setdefault("TRIWAVES_CONSOLE", self.console_slave_path)
                self._console_keep = slave
        fd, self._stderr_path = tempfile.mkstemp(prefix="triwaves-e2e-", suffix=".stderr")
        os.close(fd)
        if self.kind in ("stdio", "stdio-tcp"):
            stdin = stdout = self._theirs.fileno()
        elif self.kind == "stdio-pty":
            stdin = stdout = self._theirs_fd
            ctty = 0
            self._close_after_spawn.append(self._theirs_fd)
        if stdin is None:
            stdin = subprocess.DEVNULL
        if stdout is None:
            self._stdout_file = open(self._stderr_path + ".out", "wb")
            stdout = self._stdout_file
        if stderr is None:
            self._stderr_file = open(self._stderr_path, "wb")
            stderr = self._stderr_file
        else:
            self._stderr_file = None

        extra = self._preexec

        def preexec():
            if ctty is not None:
                fcntl.ioctl(ctty, termios.TIOCSCTTY, 0)
            if extra:
                extra()

        self.proc = subprocess.Popen([self.binary] + self.args, cwd=self.cwd, env=self.env,
                                     stdin=stdin, stdout=stdout, stderr=stderr,
                                     pass_fds=self._fds_for_child, start_new_session=True,
                                     preexec_fn=preexec, close_fds=True)
        self.pid = self.proc.pid
        for f in self._close_after_spawn:
            if isinstance(f, int):
                os.close(f)
            else:
                f.close()
        self._close_after_spawn = []
        if self._stdout_file:
            self._stdout_file.close()
        if self._stderr_file:
            self._stderr_file.close()
        return self

    def reserve_fd(self):
        """The descriptor number the door inherits its socket as (for "COM0:SOCKETn" and
        DOOR32.SYS drop files written before the door starts)."""
        return self.caller_fd

    # --- the pump -----------------------------------------------------------------------------
    def _sources(self):
        r = []
        if self._console_fd >= 0:
            r.append(self._console_fd)
        c = self.caller
        if c and c.connected and not c.closed:
            r.append(c.fd)
        if self._listener is not None and c and not c.connected:
            r.append(self._listener.fileno())
        return r

    def _try_connect(self):
        if self.kind != "listen" or self.caller.connected or self.caller.hung_up:
            return
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", self._listen_port))
        except (ConnectionRefusedError, OSError):
            s.close()
            return
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.caller._attach(s.fileno(), s)
        if self.telnet:
            self.caller._write(self.caller.telnet.opening_offer())

    def pump(self, timeout, want_write=None):
        """Waits up to `timeout` seconds for output from the door and feeds it to the screens
        (or, with want_write, until that descriptor can take more). Returns True when something
        arrived."""
        self._try_connect()
        fds = self._sources()
        wait = timeout
        if self.kind == "listen" and not self.caller.connected and not self.caller.hung_up:
            wait = min(timeout, 0.02)  # the door is not listening yet; try again shortly
        if not fds:
            if wait > 0:
                time.sleep(min(wait, 0.02))
            return False
        ready, _, _ = select.select(fds, [want_write] if want_write is not None else [], [],
                                    max(0.0, wait))
        got = False
        for fd in ready:
            if fd == self._console_fd:
                try:
                    data = os.read(fd, 65536)
                except BlockingIOError:
                    continue
                except OSError as e:
                    if e.errno != errno.EIO:
                        raise
                    data = b""
                if data:
                    self.console.feed(data)
                    got = True
                else:
                    os.close(self._console_fd)
                    self._console_fd = -1
            elif self._listener is not None and fd == self._listener.fileno():
                try:
                    s, _ = self._listener.accept()
                except BlockingIOError:
                    continue
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                self.caller._attach(s.fileno(), s)
                self._listener.close()
                self._listener = None
                got = True
            elif self.caller and fd == self.caller.fd:
                self.caller._readable()
                got = True
        return got

    def _drain(self, seconds=0.2):
        """Reads what is still in flight once the door is gone."""
        self._release_device()
        deadline = time.monotonic() + seconds
        while self._sources() and time.monotonic() < deadline:
            if not self.pump(max(0.0, deadline - time.monotonic())):
                break

    # --- what tests call ----------------------------------------------------------------------
    def type(self, keys):
        """Keys typed on the sysop's keyboard (bytes as the terminal sends them)."""
        if isinstance(keys, str):
            keys = keys.encode()
        if self._console_fd < 0:
            raise AssertionError("no console to type on")
        view = memoryview(keys)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while view:
            try:
                n = os.write(self._console_fd, view)
                view = view[n:]
            except BlockingIOError:
                if time.monotonic() > deadline:
                    self.fail("the door stopped reading the console keyboard")
                self.pump(0.01)

    def screen(self, where):
        if where == "console":
            return self.console
        if where == "caller":
            if not self.caller:
                raise ValueError("this door has no caller")
            return self.caller.screen
        raise ValueError(where)

    def wait_until(self, predicate, what="condition", timeout=DEFAULT_TIMEOUT, step=0.5):
        """Pumps until predicate() is true (looking again at least every `step` seconds); fails
        with both screens at the deadline, or at once when the door has exited and nothing more
        can arrive."""
        deadline = time.monotonic() + timeout
        while True:
            if predicate():
                return
            left = deadline - time.monotonic()
            if left <= 0:
                self.fail("timed out after %.1fs waiting for %s" % (timeout, what))
            if self.proc.poll() is not None:
                self._drain()
                if predicate():
                    return
                self.fail("the door exited (status %r) while waiting for %s"
                          % (self.proc.returncode, what))
            self.pump(min(left, step))

    def wait_for(self, text, where="console", timeout=DEFAULT_TIMEOUT):
        """Waits until the text (or compiled regex) shows on that screen; returns (row, col)."""
        scr = self.screen(where)
        self.wait_until(lambda: scr.contains(text), "%r on the %s screen" % (text, where),
                        timeout)
        return scr.find(text)

    def waiting_for_input(self):
        """True while the door sleeps (in its poll): after a prompt, it has flushed the line
        and waits for the answer, so keys sent now are the answer's."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "S"
        except (OSError, IndexError):
            return False

    def wait_prompt(self, text, where="console", timeout=DEFAULT_TIMEOUT):
        """Waits for the prompt's text, then for the door to wait at it (a prompt discards what
        arrived before it)."""
        at = self.wait_for(text, where, timeout)
        self.settle("the door waiting at %r" % (text,), timeout)
        return at

    def settle(self, what="the door asleep", timeout=DEFAULT_TIMEOUT):
        """Waits for the door to sleep, then reads everything it wrote before it slept (it draws
        both screens before every sleep), so both screens show what the door showed."""
        self.wait_until(self.waiting_for_input, what, timeout, step=0.005)
        while self.pump(0):
            pass

    def wait_for_bytes(self, data, where="caller", start=0, timeout=DEFAULT_TIMEOUT):
        """Waits until the raw bytes received on that screen (from offset `start`) hold `data`;
        returns the offset just after it."""
        scr = self.screen(where)
        self.wait_until(lambda: scr.raw.find(data, start) >= 0,
                        "bytes %r on the %s line" % (data, where), timeout)
        return scr.raw.find(data, start) + len(data)

    def wait_quiet(self, quiet=0.3, timeout=DEFAULT_TIMEOUT):
        """Waits until neither screen has received anything for `quiet` seconds (for checking that
        something does NOT appear)."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() - last < quiet:
            if time.monotonic() > deadline:
                self.fail("output never settled")
            if self.pump(quiet):
                last = time.monotonic()
            elif self.proc.poll() is not None:
                break

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the door to end; returns its exit status (negative: killed by a signal)."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            left = deadline - time.monotonic()
            if left <= 0:
                self.fail("the door did not exit within %.1fs" % timeout)
            self.pump(min(left, 0.05))
        self._drain()
        self.status = self.proc.returncode
        return self.status

    def running(self):
        return self.proc.poll() is None

    def signal(self, sig):
        os.kill(self.pid, sig)

    def row(self, n):
        return self.console.row(n)

    def status_rows(self):
        """Rows 24 and 25 of the sysop's console (after the door has ended, on a terminal of 25
        rows, the two above the fresh line it left for the shell's prompt)."""
        rows = self.console.rows()
        if (self.status is not None and self.console.lines == 25 and not rows[-1].strip()
                and self.console.cursor == (25, 1)):
            return rows[-3], rows[-2]
        return self.console.row(24), self.console.row(25)

    def resize(self, columns, lines):
        """Resizes the console pty (the kernel tells the door with SIGWINCH) and its screen."""
        _set_winsize(self._console_fd, columns, lines)
        self.console.resize(columns, lines)

    def console_termios(self):
        """The console pty's terminal modes now (the master shows the slave's settings)."""
        fd = self._console_fd if self._console_fd >= 0 else self._console_keep
        return termios.tcgetattr(fd)

    def leftover_processes(self):
        """Pids still alive in the door's session (anything it started and left behind)."""
        left = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rfind(")") + 2:].split()
            state, sid = fields[0], int(fields[3])
            if sid == self.pid and state != "Z":
                left.append(int(entry))
        return left

    def stderr_text(self):
        try:
            with open(self._stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def dump(self):
        parts = [self.console.dump()]
        if self.caller:
            parts.append(self.caller.screen.dump())
        status = self.proc.poll() if self.proc else None
        parts.append("--- door %s ---" % ("running" if status is None else "exited %r" % status))
        err = self.stderr_text()
        if err:
            parts.append("--- stderr ---\n" + err[-2000:])
        return "\n".join(parts)

    def fail(self, message):
        raise AssertionError(message + "\n" + self.dump())

    def assert_console_restored(self):
        """After the exit: cursor shown, pen reset (or white on black), the pty back in the
        modes it was started with (echo and canonical input on)."""
        if self.console.cursor_hidden:
            self.fail("the console cursor was left hidden")
        if not (self.console.attrs_are_default() or self.console.pen() == (7, 0)):
            self.fail("the console colours were not reset: pen %r" % (self.console.pen(),))
        if self._console_fd >= 0 or self._console_keep >= 0:
            lflag = self.console_termios()[3]
            if not (lflag & termios.ECHO and lflag & termios.ICANON):
                self.fail("the console pty was left in raw mode")

    def close_console(self):
        """The sysop closes the console's terminal window: the pty's master side goes away, and
        the kernel hangs up its terminal (SIGHUP to a door it is the controlling terminal of)."""
        for fd in (self._console_fd, self._console_keep):
            if fd >= 0:
                os.close(fd)
        self._console_fd = self._console_keep = -1

    def close(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        if self.proc:
            for pid in self.leftover_processes():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.caller:
            self.caller._close()
        if self._listener is not None:
            self._listener.close()
            self._listener = None
        for fd in (self._console_fd, self._console_keep):
            if fd >= 0:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self._console_fd = self._console_keep = -1
        self._release_device()
        for path in (getattr(self, "_stderr_path", None),):
            if path:
                for p in (path, path + ".out"):
                    try:
                        os.unlink(p)
                    except OSError:
                        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


# --- the door's directory and the drop files a BBS writes ------------------------------------
class DoorDir:
    """A temporary door directory: TRIWAVES.cfg with three settings and the repository's
    TRIWAVES.INS (a small stand-in when the repository has none yet)."""

    def __init__(self, bbs_name="TEST BBS", door_time=60, config=True, instructions=True):
        self.path = tempfile.mkdtemp(prefix="triwaves-e2e-")
        if config:
            self.write_config(BBSNAME=bbs_name, DOORTIME=door_time, COM1IRQ=4)
        if instructions:
            src = os.path.join(SOURCE, "TRIWAVES.INS")
            if os.path.exists(src):
                shutil.copy(src, os.path.join(self.path, "TRIWAVES.INS"))
            else:
                self.write_lines("TRIWAVES.INS",
                                 ["Instructions line %d" % i for i in range(1, 31)])

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name, default=None):
        try:
            with open(self.file(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return default

    def error_log(self):
        """TRIWAVES.ERR as a list of lines (without CR LF)."""
        data = self.read("TRIWAVES.ERR", b"")
        return [l for l in data.decode("latin-1").split("\r\n") if l]

    def write_lines(self, name, lines, ending="\r\n"):
        with open(self.file(name), "wb") as f:
            f.write("".join(str(l) + ending for l in lines).encode("latin-1"))
        return self.file(name)

    def write_config(self, **settings):
        return self.write_lines("TRIWAVES.cfg", ["%s=%s" % kv for kv in settings.items()])

    def write_door_sys(self, name="JOHN SMITH", baud=2400, com="COM1:", node=1, dte=19200,
                       security=100, minutes=45, graphics="GR", filename="DOOR.SYS", **lines):
        """A 52-line DOOR.SYS; lines=... overrides by number, e.g. line_32="08/15/60"."""
        d = ["%s" % com, baud, 8, node, dte, "Y", "Y", "Y", "Y", name, "SPRINGFIELD, USA",
             "555-555-1212", "555-555-1213", "SECRET", security, 12, "12/20/26", minutes * 60,
             minutes, graphics, 23, "N", "1,2,3", 1, "12/31/99", 42, "Z", 0, 0, 0, 9999,
             "08/15/60", "C:\\BBS\\", "C:\\BBS\\GEN\\", "SYSOP NAME", name.split()[0], "00:00",
             "Y", "Y", "Y", 7, 0, "12/20/26", "23:50", "22:10", 9999, 0, 0, 0, "None", 0, 0]
        assert len(d) == 52
        for k, v in lines.items():
            d[int(k.split("_")[1]) - 1] = v
        return self.write_lines(filename, d)

    def write_callinfo(self, name="JOHN SMITH", speed_code=0, security=100, minutes=45,
                       screen="COLOR", local=False, com="COM1", dte=9600, filename="CALLINFO.BBS"):
        d = [name, speed_code, "SPRINGFIELD", security, minutes, screen, "SECRET", 1, 12,
             "23:50", "12/23/26", "N", 0, 0, 0, "555-555-1212", "12/20/26", "Y", "Z", 0, 0, 0,
             "08/15/60", "N", 0, 0, 7, "LOCAL" if local else "REMOTE", com, 0, dte, 0, 0, 0, 0]
        return self.write_lines(filename, d)

    def write_sfdoors(self, name="JOHN SMITH", baud=2400, com=1, minutes=45, ansi="TRUE",
                      security=100, dte=19200, filename="SFDOORS.DAT"):
        d = [1, name, "SECRET", name.split()[0], baud, com, minutes, "12/23/26", "23:50", ansi,
             security, 0, 0, 0, 0, 0, "08/15/60", 0, 0, dte, "N", "Y", 0, 0, 0, 0, 0, 0]
        return self.write_lines(filename, d)

    def write_door32(self, comm_type=2, handle=0, baud=38400, name="JOHN SMITH", alias="JOHNNY",
                     security=100, minutes=45, emulation=1, node=1, filename="DOOR32.SYS"):
        d = [comm_type, handle, baud, "Test BBS 1.0", 1, name, alias, security, minutes,
             emulation, node]
        return self.write_lines(filename, d)

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()
        return False


def today_title_parts(year, month, day):
    """The weekday, month name and ordinal day the title screen shows for a date, taken from
    Python's calendar (not from the door's arithmetic)."""
    import datetime
    weekday = datetime.date(year, month, day).strftime("%A")
    month_name = ["January", "February", "March", "April", "May", "Jun", "July", "August",
                  "September", "October", "November", "December"][month - 1]
    if day in (1, 21, 31):
        suffix = "st"
    elif day in (2, 22):
        suffix = "nd"
    elif day in (3, 23):
        suffix = "rd"
    else:
        suffix = "th"
    return weekday, month_name, "%d%s" % (day, suffix)
