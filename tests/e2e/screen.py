"""A terminal the door draws on: a pyte screen that keeps PC colours apart and tolerates what a
real terminal tolerates, plus every byte it received."""

import codecs
import re

import pyte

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

    def __init__(self, columns, lines, reply=None, ansi_bbs=False, fills_new_rows=False):
        super().__init__(columns, lines)
        self._reply = reply
        self._ansi_bbs = ansi_bbs
        self._fills_new_rows = fills_new_rows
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
        bottom = self.margins.bottom if self.margins else self.lines - 1
        scrolls = self.cursor.y == bottom
        if scrolls:
            self.scrolled_off.append(self.display[self.margins.top if self.margins else 0])
        super().index()
        if scrolls and self._fills_new_rows:
            # xterm, PuTTY and xterm.js paint the new row with the pen's background; pyte
            # leaves it in the default colours.
            blank = self.default_char._replace(bg=self.cursor.attrs.bg)
            row = self.buffer[bottom]
            for x in range(self.columns):
                row[x] = blank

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

    def __init__(self, name, columns=80, lines=25, encoding="utf-8", reply=None, ansi_bbs=False,
                 fills_new_rows=False):
        self.name = name
        self.raw = bytearray()
        self._screen = _PcScreen(columns, lines, reply, ansi_bbs, fills_new_rows)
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
