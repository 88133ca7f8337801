"""Runs the real triwaves binary the way a BBS and a sysop would, and reads both screens.

The sysop's console is a pty of 80 x 25 whose output a real terminal emulator (pyte) renders; the
caller, when there is one, is the far end of the transport the door was given, rendered by a
second pyte screen that behaves as a BBS terminal (code page 437 bytes, or UTF-8 with
charset="utf8"; ESC [2J also homes the cursor, as ANSI.SYS did). Everything waits
with a deadline by polling the descriptors (select); nothing sleeps a fixed time. A wait that
fails raises AssertionError with both screens printed.

    from harness import Door, DoorDir, ENTER, F10

    with DoorDir() as d:                        # temp dir: TRIWAVES.cfg (3 settings) + .INS
        d.write_door_sys(name="JOHN SMITH", minutes=45)
        with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
            door.wait_for("Press", where="caller")
            door.caller.send(b"\\r")              # the caller presses Enter
            door.type(F10)                      # the sysop sends the caller back
            assert door.wait_exit() == 0
            door.assert_console_restored()

Door(args, cwd, env=None, caller=None, clock=None, ...):
    args     the command line, e.g. ["LOCAL"] or [path of the drop file]
    caller   None (no line: stdin/stdout are the console), or a transport:
             "fd"        a socketpair; the door's end is inherited as fd N, TRIWAVES_LINE=fd:N
                         (line_env=False leaves TRIWAVES_LINE unset, for "COM0:SOCKETn" and
                         DOOR32.SYS; the fd number is door.caller_fd before the door starts,
                         see Door.reserve_fd)
             "stdio"     the door's stdin/stdout are a socket; the console is a pty named by
                         TRIWAVES_CONSOLE
             "stdio-pty" the same with a pty as the caller's line (its controlling terminal)
             "tcp"       the harness listens on 127.0.0.1, TRIWAVES_LINE=tcp:127.0.0.1:PORT
             "listen"    the door listens, TRIWAVES_LINE=listen:127.0.0.1:PORT; the harness
                         connects as a telnet client and negotiates as one
             "serial"    a socat pty pair; the door gets one end as its device path
    telnet   whether the caller end speaks telnet (default: on for fd, tcp and listen, as the door
             does); TRIWAVES_TELNET=0 is passed when it is off for fd/tcp
    clock    TRIWAVES_CLOCK, e.g. "2026-12-23T23:50:00x60" (the door's clocks and idle sleeps run
             60 times faster)
    console  True (a pty), or False (no terminal at all: stdin /dev/null, stdout to a file)

door.console / door.caller.screen are Screen objects: .text(), .row(n) (1-based), .cursor
(row, column 1-based), .colour(row, col) -> (fg, bg) as PC colour indices, .raw (every byte
received). door.caller.send(bytes) (0xFF doubled under telnet), .send_raw(bytes), .enter(),
.hangup(). door.type(keys) types on the sysop's keyboard (F7, F10, ENTER, ESC ... below).
door.wait_for(text_or_regex, where="console"|"caller", timeout=10), door.wait_until(pred, what),
door.wait_exit(timeout) -> exit status, door.signal(sig), door.row(n), door.status_rows().

Environment: TRIWAVES_BIN is the binary (default build/triwaves under TRIWAVES_SOURCE),
TRIWAVES_SOURCE the repository root (default: two folders up from this file).
"""

import codecs
import errno
import fcntl
import os
import re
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

import pyte

SOURCE = os.environ.get("TRIWAVES_SOURCE") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY = os.path.abspath(os.environ.get("TRIWAVES_BIN") or os.path.join(SOURCE, "build", "triwaves"))

# Keys as an xterm-like terminal sends them to the sysop's console.
ENTER = b"\r"
ESC = b"\x1b"
BACKSPACE = b"\x7f"
F1, F2, F3, F4 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1bOS"
F5, F6, F7, F8 = b"\x1b[15~", b"\x1b[17~", b"\x1b[18~", b"\x1b[19~"
F9, F10 = b"\x1b[20~", b"\x1b[21~"
UP, DOWN, RIGHT, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"
HOME, END, PGUP, PGDN, INS, DEL = (b"\x1b[H", b"\x1b[F", b"\x1b[5~", b"\x1b[6~", b"\x1b[2~",
                                   b"\x1b[3~")

# Telnet bytes.
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY_OPT, ECHO_OPT, SGA_OPT, TTYPE_OPT, NAWS_OPT = 0, 1, 3, 24, 31
TSPEED_OPT, LFLOW_OPT, LINEMODE_OPT, NEWENV_OPT, STATUS_OPT = 32, 33, 34, 39, 5

DEFAULT_TIMEOUT = 10.0

# PC colour index of each colour pyte names (bright variants are our own names, see Screen).
_PC_INDEX = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
             "white": 7}
_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
_XTERM16 = {h: i for i, h in enumerate(pyte.graphics.FG_BG_256[:16])}


def _name_to_pc(name, default):
    if name == "default":
        return default
    bright = name.startswith("bright")
    base = name[len("bright"):] if bright else name
    if base in _PC_INDEX:
        return _PC_INDEX[base] + (8 if bright else 0)
    if name in _XTERM16:  # a 256-colour index below 16: xterm order is ANSI order
        i = _XTERM16[name]
        return _PC_INDEX[_ANSI_NAMES[i % 8]] + (8 if i >= 8 else 0)
    return None  # a true colour that is not one of the 16


class _PcScreen(pyte.Screen):
    """pyte's screen with bright colours kept apart from bold, and tolerant of extra CSI
    parameters (a real terminal ignores them; pyte would raise)."""

    def __init__(self, columns, lines, reply=None, ansi_bbs=False):
        super().__init__(columns, lines)
        self._reply = reply
        self._ansi_bbs = ansi_bbs
        self.scrolled_off = []
        for name in set(pyte.Stream.csi.values()):
            method = getattr(self, name, None)
            if method is not None and name != "select_graphic_rendition":
                setattr(self, name, self._tolerant(method))

    @staticmethod
    def _tolerant(method):
        def call(*args, **kwargs):
            while True:
                try:
                    return method(*args, **kwargs)
                except TypeError:
                    if not args:
                        raise
                    args = args[:-1]
        return call

    def index(self):
        # Rows scrolled off the top stay in the terminal's scroll-back, as on a real terminal.
        if self.cursor.y == (self.margins.bottom if self.margins else self.lines - 1):
            self.scrolled_off.append(self.display[self.margins.top if self.margins else 0])
        super().index()

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if self._ansi_bbs and how == 2:
            self.cursor_position()  # BBS terminals home the cursor on a clear, as ANSI.SYS did

    def write_process_input(self, data):
        if self._reply:
            self._reply(data.encode())

    def select_graphic_rendition(self, *attrs, **_):
        if not attrs or attrs == (0,):
            self.cursor.attrs = self.default_char
            return
        replace = {}
        attrs = list(attrs)
        while attrs:
            a = attrs.pop(0)
            if a == 0:
                replace.update(self.default_char._asdict())
            elif 30 <= a <= 37:
                replace["fg"] = _ANSI_NAMES[a - 30]
            elif a == 39:
                replace["fg"] = "default"
            elif 40 <= a <= 47:
                replace["bg"] = _ANSI_NAMES[a - 40]
            elif a == 49:
                replace["bg"] = "default"
            elif 90 <= a <= 97:
                replace["fg"] = "bright" + _ANSI_NAMES[a - 90]
            elif 100 <= a <= 107:
                replace["bg"] = "bright" + _ANSI_NAMES[a - 100]
            elif a in (38, 48) and attrs:
                key = "fg" if a == 38 else "bg"
                kind = attrs.pop(0)
                if kind == 5 and attrs:
                    n = attrs.pop(0)
                    if n < 16:
                        replace[key] = ("bright" if n >= 8 else "") + _ANSI_NAMES[n % 8]
                    elif n < 256:
                        replace[key] = pyte.graphics.FG_BG_256[n]
                elif kind == 2 and len(attrs) >= 3:
                    r, g, b = attrs[:3]
                    del attrs[:3]
                    replace[key] = "{0:02x}{1:02x}{2:02x}".format(r, g, b)
            elif a in pyte.graphics.TEXT:
                t = pyte.graphics.TEXT[a]
                replace[t[1:]] = t.startswith("+")
        self.cursor.attrs = self.cursor.attrs._replace(**replace)


class Screen:
    """One terminal: a pyte screen fed with what the door sends it, plus the raw bytes."""

    def __init__(self, name, columns=80, lines=25, encoding="utf-8", reply=None, ansi_bbs=False):
        self.name = name
        self.raw = bytearray()
        self._screen = _PcScreen(columns, lines, reply, ansi_bbs)
        self._stream = pyte.Stream(self._screen)
        self._decoder = codecs.getincrementaldecoder(encoding)("replace")

    def feed(self, data):
        self.raw += data
        self._stream.feed(self._decoder.decode(data))

    def resize(self, columns, lines):
        self._screen.resize(lines, columns)

    @property
    def columns(self):
        return self._screen.columns

    @property
    def lines(self):
        return self._screen.lines

    def row(self, n):
        """Row n (1-based) as text, padded to the screen width."""
        return self._screen.display[n - 1]

    def rows(self):
        return list(self._screen.display)

    def text(self):
        return "\n".join(self._screen.display)

    @property
    def cursor(self):
        """(row, column), 1-based."""
        return self._screen.cursor.y + 1, self._screen.cursor.x + 1

    @property
    def cursor_hidden(self):
        return self._screen.cursor.hidden

    def cell(self, row, column):
        """The pyte Char at (row, column), 1-based."""
        return self._screen.buffer[row - 1][column - 1]

    def colour(self, row, column):
        """(foreground, background) of a cell as PC colour indices 0..15. A bold standard
        foreground counts as the bright one, as terminals show it; reverse video is applied."""
        return self._colour_of(self.cell(row, column))

    def pen(self):
        """(foreground, background) the next character would be drawn in."""
        return self._colour_of(self._screen.cursor.attrs)

    @staticmethod
    def _colour_of(ch):
        fg = _name_to_pc(ch.fg, 7)
        bg = _name_to_pc(ch.bg, 0)
        if fg is not None and ch.bold and fg < 8:
            fg += 8
        if ch.reverse:
            fg, bg = bg, fg
        return fg, bg

    def attrs_are_default(self):
        """True when the pen is the terminal's default (SGR reset)."""
        a = self._screen.cursor.attrs
        return (a.fg == "default" and a.bg == "default" and not a.bold and not a.reverse
                and not a.underscore and not a.italics)

    def find(self, pattern):
        """(row, column) of the first match of a text or compiled regex, or None."""
        for i, line in enumerate(self._screen.display):
            if isinstance(pattern, re.Pattern):
                m = pattern.search(line)
                col = m.start() if m else -1
            else:
                col = line.find(pattern)
            if col >= 0:
                return i + 1, col + 1
        return None

    def contains(self, pattern):
        return self.find(pattern) is not None

    def kept(self, pattern):
        """Whether the text is on the screen or in the scroll-back above it (the door leaves the
        shell's prompt a fresh line below its screen, which may scroll its top row away)."""
        if self.contains(pattern):
            return True
        rx = pattern if isinstance(pattern, re.Pattern) else None
        for line in self._screen.scrolled_off:
            if (rx.search(line) if rx else pattern in line):
                return True
        return False

    def dump(self):
        r, c = self.cursor
        out = ["--- %s screen (cursor %d,%d%s) ---" % (self.name, r, c,
                                                        ", hidden" if self.cursor_hidden else "")]
        for i, line in enumerate(self._screen.display):
            out.append("%2d|%s|" % (i + 1, line))
        return "\n".join(out)


class _Telnet:
    """The caller's side of telnet: strips commands from what the door sends and answers
    negotiation as a plain client does (accepts binary, echo and suppress-go-ahead; refuses the
    rest; never answers a request for the state it is already in)."""

    ACCEPT_DO = {BINARY_OPT, SGA_OPT, NAWS_OPT, TTYPE_OPT}    # door asks us to do these
    ACCEPT_WILL = {BINARY_OPT, ECHO_OPT, SGA_OPT}             # door offers to do these

    def __init__(self, send, columns=80, lines=25):
        self._send = send
        self._state = 0
        self._cmd = None
        self._sb = bytearray()
        self.received = []     # (command, option) or ("SB", bytes) the door sent, in order
        self.local = set()     # options we do
        self.remote = set()    # options the door does
        self.size = (columns, lines)

    def decode(self, data):
        out = bytearray()
        for b in data:
            if self._state == 0:
                if b == IAC:
                    self._state = 1
                else:
                    out.append(b)
            elif self._state == 1:
                if b == IAC:
                    out.append(IAC)
                    self._state = 0
                elif b in (DO, DONT, WILL, WONT):
                    self._cmd = b
                    self._state = 2
                elif b == SB:
                    self._sb = bytearray()
                    self._state = 3
                else:
                    self.received.append((b, None))
                    self._state = 0
            elif self._state == 2:
                self.received.append((self._cmd, b))
                self._negotiate(self._cmd, b)
                self._state = 0
            elif self._state == 3:
                if b == IAC:
                    self._state = 4
                else:
                    self._sb.append(b)
            elif self._state == 4:
                if b == SE:
                    self.received.append(("SB", bytes(self._sb)))
                    self._subnegotiation(bytes(self._sb))
                    self._state = 0
                else:
                    self._sb.append(b)
                    self._state = 3
        return bytes(out)

    def _negotiate(self, cmd, opt):
        if cmd == DO:
            if opt in self.ACCEPT_DO:
                if opt not in self.local:
                    self.local.add(opt)
                    self._send(bytes([IAC, WILL, opt]))
                    if opt == NAWS_OPT:
                        self._send_naws()
            else:
                self._send(bytes([IAC, WONT, opt]))
        elif cmd == DONT:
            if opt in self.local:
                self.local.discard(opt)
                self._send(bytes([IAC, WONT, opt]))
        elif cmd == WILL:
            if opt in self.ACCEPT_WILL:
                if opt not in self.remote:
                    self.remote.add(opt)
                    self._send(bytes([IAC, DO, opt]))
            else:
                self._send(bytes([IAC, DONT, opt]))
        elif cmd == WONT:
            if opt in self.remote:
                self.remote.discard(opt)
                self._send(bytes([IAC, DONT, opt]))

    def _send_naws(self):
        c, l = self.size
        body = struct.pack(">HH", c, l).replace(b"\xff", b"\xff\xff")
        self._send(bytes([IAC, SB, NAWS_OPT]) + body + bytes([IAC, SE]))

    def _subnegotiation(self, body):
        if body[:2] == bytes([TTYPE_OPT, 1]):  # SEND
            self._send(bytes([IAC, SB, TTYPE_OPT, 0]) + b"ANSI" + bytes([IAC, SE]))

    def opening_offer(self):
        """What a telnet client sends when it connects to a telnet port."""
        offer = [(DO, SGA_OPT), (WILL, TTYPE_OPT), (WILL, NAWS_OPT), (WILL, TSPEED_OPT),
                 (WILL, LFLOW_OPT), (WILL, LINEMODE_OPT), (WILL, NEWENV_OPT), (DO, STATUS_OPT)]
        for cmd, opt in offer:
            (self.local if cmd == WILL else self.remote).add(opt)
        return b"".join(bytes([IAC, c, o]) for c, o in offer)

    def answered(self, cmd, opt):
        return (cmd, opt) in self.received


class Caller:
    """The caller's end of the line: a terminal screen and the means to type and hang up."""

    def __init__(self, kind, fd, telnet, encoding, columns=80, lines=25, sock=None):
        self.kind = kind
        self.fd = fd            # -1 until connected (tcp/listen)
        self.sock = sock
        self.telnet = _Telnet(self._write, columns, lines) if telnet else None
        self.screen = Screen("caller", columns, lines, encoding, reply=self.send, ansi_bbs=True)
        self.closed = False     # the door's side went away (EOF, EIO, reset)
        self.hung_up = False    # we hung up
        self._pending = bytearray()  # queued for the door (also before the line is up)
        self._flushing = False
        self.pump = None             # Door.pump, so a full line never blocks both sides
        self._on_hangup = None

    @property
    def connected(self):
        return self.fd >= 0

    def _write(self, data):
        """Queues bytes for the door and sends what the line takes. While the line is full the
        door's output keeps being read (through `pump`), so neither side can block the other;
        a write made from inside that reading (a telnet answer) only joins the queue."""
        if self.hung_up or self.closed:
            return
        self._pending += data
        if self.fd < 0 or self._flushing:
            return
        self._flushing = True
        try:
            deadline = time.monotonic() + 60
            while self._pending and self.fd >= 0 and not self.closed:
                try:
                    n = os.write(self.fd, self._pending[:65536])
                    del self._pending[:n]
                    deadline = time.monotonic() + 60
                except BlockingIOError:
                    if time.monotonic() > deadline:
                        raise AssertionError("the door stopped reading the caller's line")
                    if self.pump:
                        self.pump(0.05, want_write=self.fd)
                    else:
                        select.select([], [self.fd], [], 0.05)
                except OSError as e:
                    if e.errno not in (errno.EPIPE, errno.ECONNRESET, errno.EIO, errno.EBADF):
                        raise
                    self.closed = True
        finally:
            self._flushing = False

    def _attach(self, fd, sock=None):
        self.fd = fd
        self.sock = sock
        os.set_blocking(fd, False)
        if self._pending:
            self._write(b"")

    def send(self, data):
        """Bytes the caller types; under telnet 0xFF goes out doubled."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        if self.telnet:
            data = data.replace(b"\xff", b"\xff\xff")
        self._write(data)

    def send_raw(self, data):
        """Bytes exactly as given (broken telnet sequences, garbage)."""
        self._write(data)

    def enter(self):
        """Enter as the caller's terminal sends it (telnet clients send CR LF)."""
        self._write(b"\r\n" if self.telnet else b"\r")

    def hangup(self):
        """The caller goes away: the connection closes (for serial, the modem pair vanishes)."""
        if self.hung_up:
            return
        self.hung_up = True
        if self._on_hangup:
            self._on_hangup()
        self._close()

    def _close(self):
        if self.sock is not None:
            try:
                self.sock.close()
            except OSError:
                pass
            self.sock = None
        elif self.fd >= 0:
            try:
                os.close(self.fd)
            except OSError:
                pass
        self.fd = -1

    def _readable(self):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return True
        except OSError as e:
            if e.errno in (errno.EIO, errno.ECONNRESET, errno.EBADF):
                data = b""
            else:
                raise
        if not data:
            self.closed = True
            return False
        if self.telnet:
            data = self.telnet.decode(data)
        self.screen.feed(data)
        return True


def _set_winsize(fd, columns, lines):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))


def _free_port():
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
                 charset=None, binary=None, start=True, preexec=None, caller_size=(80, 25)):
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
        self._socat = None
        self._listen_port = None
        self._fds_for_child = []
        self._close_after_spawn = []
        self._stdout_file = None
        self._preexec = preexec
        self._caller_size = caller_size
        self._line_env = line_env
        self.caller_fd = None     # the fd number the door inherits for fd: transports
        if telnet is None:
            telnet = caller in ("fd", "tcp", "listen")
        self.telnet = telnet
        self.env = self._base_env()
        if clock:
            self.env["TRIWAVES_CLOCK"] = clock
        if charset:
            self.env["TRIWAVES_CHARSET"] = charset
        self._encoding = "utf-8" if charset == "utf8" else "cp437"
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
               "LANG": "C.UTF-8", "TERM": "xterm-256color"}
        for k in ("TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        return env

    def _prepare_caller(self):
        kind = self.kind
        cols, lines = self._caller_size
        if kind is None:
            return
        if kind in ("fd", "stdio"):
            ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines)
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
        elif kind == "stdio-pty":
            master, slave = os.openpty()
            _set_winsize(master, cols, lines)
            self.caller = Caller(kind, -1, False, self._encoding, cols, lines)
            self.caller._attach(master)
            self._theirs_fd = slave
            self.env.setdefault("TRIWAVES_LINE", "stdio")
        elif kind == "tcp":
            self._listener = socket.socket()
            self._listener.bind(("127.0.0.1", 0))
            self._listener.listen(1)
            self._listener.setblocking(False)
            port = self._listener.getsockname()[1]
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines)
            self.env.setdefault("TRIWAVES_LINE", "tcp:127.0.0.1:%d" % port)
            if not self.telnet:
                self.env.setdefault("TRIWAVES_TELNET", "0")
        elif kind == "listen":
            self._listen_port = _free_port()
            self.caller = Caller(kind, -1, self.telnet, self._encoding, cols, lines)
            self.env.setdefault("TRIWAVES_LINE", "listen:127.0.0.1:%d" % self._listen_port)
            if not self.telnet:
                self.env.setdefault("TRIWAVES_TELNET", "0")
        elif kind == "serial":
            door_end, our_end = self._start_socat()
            fd = os.open(our_end, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            tty.setraw(fd)
            self.caller = Caller(kind, -1, False, self._encoding, cols, lines)
            self.caller._attach(fd)
            self.caller._on_hangup = self._stop_socat
            self.serial_device = door_end
            self.env.setdefault("TRIWAVES_LINE", door_end)
        else:
            raise ValueError("unknown caller transport %r" % kind)
        self.caller.pump = self.pump

    def _start_socat(self):
        self._socat = subprocess.Popen(
            ["socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        fd = self._socat.stderr.fileno()
        os.set_blocking(fd, False)
        text = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while text.count(b"PTY is") < 2 or b"starting data transfer" not in text:
            left = deadline - time.monotonic()
            if left <= 0 or self._socat.poll() is not None:
                raise AssertionError("socat did not set up its pty pair: %r" % text)
            select.select([fd], [], [], left)
            try:
                text += os.read(fd, 4096)
            except BlockingIOError:
                pass
        paths = re.findall(rb"PTY is (\S+)", text)
        return paths[0].decode(), paths[1].decode()

    def _stop_socat(self):
        if self._socat and self._socat.poll() is None:
            self._socat.terminate()
            try:
                self._socat.wait(DEFAULT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._socat.kill()
                self._socat.wait()

    def start(self):
        """Starts the door (done by the constructor unless start=False)."""
        console_is_stdio = self.kind not in ("stdio", "stdio-pty")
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
        if self.kind in ("stdio",):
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

    def wait_until(self, predicate, what="condition", timeout=DEFAULT_TIMEOUT):
        """Pumps until predicate() is true; fails with both screens at the deadline, or at once
        when the door has exited and nothing more can arrive."""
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
            self.pump(min(left, 0.5))

    def wait_for(self, text, where="console", timeout=DEFAULT_TIMEOUT):
        """Waits until the text (or compiled regex) shows on that screen; returns (row, col)."""
        scr = self.screen(where)
        self.wait_until(lambda: scr.contains(text), "%r on the %s screen" % (text, where),
                        timeout)
        return scr.find(text)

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
        self._stop_socat()
        if self._socat:
            self._socat.stderr.close()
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
