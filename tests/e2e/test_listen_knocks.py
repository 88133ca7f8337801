"""listen: on a port anyone can reach: connections that close without a word before the title (a
port scan, a reset, a banner grab) come before the real caller, who must still be served, with no
record of a caller lost for them."""

import socket
import struct
import time
import unittest

from harness import Door, DoorDir, F10, free_port

CLOCK = "2026-12-23T10:00:00"
NOTICE = "closed without a word: no caller, still waiting"


def connect_when_listening(port, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", port))
            return s
        except ConnectionRefusedError:
            s.close()
            if time.monotonic() > deadline:
                raise AssertionError("the door never listened on %d" % port)
            time.sleep(0.02)


def read_until(sock, text, timeout=10):
    """What the door sent on the socket, up to and with `text`."""
    sock.settimeout(timeout)
    got = b""
    while text not in got:
        try:
            chunk = sock.recv(65536)
        except TimeoutError:
            raise AssertionError("no %r on the line: %r" % (text, got[-300:]))
        if not chunk:
            raise AssertionError("the line closed before %r: %r" % (text, got[-200:]))
        got += chunk
    return got


def read_until_closed(sock, timeout=10):
    sock.settimeout(timeout)
    got = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return got
        got += chunk


class KnocksBeforeTheCaller(unittest.TestCase):
    def test_knocks_that_go_without_a_word_are_no_caller_and_the_caller_is_served(self):
        with DoorDir() as d:
            d.write_door_sys(name="JOHN SMITH")
            port = free_port()
            with Door(["DOOR.SYS"], cwd=d.path, clock=CLOCK,
                      env={"TRIWAVES_LINE": "listen:127.0.0.1:%d" % port}) as door:
                door.wait_for("Waiting for a caller on 127.0.0.1:%d" % port)
                scan = connect_when_listening(port)
                scan.close()  # a connect scan: open, then closed at once
                door.wait_until(lambda: door.console.text().count(NOTICE) == 1, "the first notice")
                reset = connect_when_listening(port)
                reset.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                reset.close()  # closed with a reset
                door.wait_until(lambda: door.console.text().count(NOTICE) == 2, "the second notice")
                quiet = connect_when_listening(port)
                time.sleep(0.3)  # a knock that waits a moment in silence, then goes
                quiet.shutdown(socket.SHUT_WR)
                self.assertEqual(read_until_closed(quiet), b"", "nothing is sent to a knock")
                quiet.close()
                door.wait_until(lambda: door.console.text().count(NOTICE) == 3, "the third notice")
                grabber = connect_when_listening(port)
                read_until(grabber, bytes([255]))  # the telnet greeting, after its silent second
                grabber.close()  # what a banner grabber does, before the title comes
                door.wait_until(lambda: door.console.text().count(NOTICE) == 4, "the fourth notice")
                self.assertRegex(door.console.text(), r"127\.0\.0\.1:\d+ " + NOTICE)
                caller = connect_when_listening(port)
                self.addCleanup(caller.close)
                read_until(caller, b" to continue...")  # the title's prompt
                door.wait_until(door.waiting_for_input, "the door at the prompt", step=0.005)
                caller.sendall(b"\r")
                read_until(caller, b"Selection")  # the menu
                door.type(F10)
                self.assertEqual(door.wait_exit(), 0)
                self.assertEqual(d.error_log(), [], "no lost carrier for the knocks")


if __name__ == "__main__":
    unittest.main()
