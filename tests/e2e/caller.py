"""The caller's end of the line: a telnet client (or a raw one) and the screen it renders."""

import errno
import os
import select
import time

from keys import *  # noqa: F401,F403 (telnet bytes)
from screen import Screen

DEFAULT_TIMEOUT = 10.0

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

    def __init__(self, kind, fd, telnet, encoding, columns=80, lines=25, sock=None,
                 terminal="bbs"):
        self.kind = kind
        self.fd = fd            # -1 until connected (tcp/listen)
        self.sock = sock
        self.telnet = _Telnet(self._write, columns, lines) if telnet else None
        answers = not terminal.endswith("-silent")
        self.screen = Screen("caller", columns, lines, encoding, reply=self.send if answers else None,
                             ansi_bbs=terminal.startswith("bbs"),
                             fills_new_rows=terminal.startswith("xterm"))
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
