"""Keys as a terminal sends them to the sysop's console, and the telnet bytes a caller's client
speaks."""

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
