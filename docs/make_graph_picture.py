#!/usr/bin/python3
"""Renders docs/graph.png: a 30-day graph exactly as the door sends it to an ANSI caller.

    python3 docs/make_graph_picture.py [--build build]

Plays a caller on a raw socket (the end-to-end harness), captures the bytes of the graph (code
page 437 and ANSI colour sequences, as a BBS terminal receives them) into docs/graph.ans, and
renders that with ansilove (Debian package ansilove) into docs/graph.png.
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

import harness  # noqa: E402
from harness import Door, DoorDir  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    args = ap.parse_args()
    harness.BINARY = os.path.join(args.build, "triwaves")
    with DoorDir(bbs_name="Example BBS") as d:
        d.write_door_sys(name="JOHN SMITH", minutes=60)
        with Door([d.file("DOOR.SYS")], cwd=d.path, caller="fd", telnet=False,
                  clock="2026-12-01T10:00:00") as door:
            door.wait_for("Press [Enter] to continue...", where="caller")
            door.caller.enter()
            door.wait_for("Selection -=>", where="caller")
            door.caller.send(b"B\r")
            door.wait_for("Use this month for start of graph (Y/n)?", where="caller")
            door.wait_quiet(0.1)
            start = len(door.caller.screen.raw)
            door.caller.send(b";8;15;1960;30;Y\r")
            door.wait_for("Do Another (y/N)", where="caller")
            graph = bytes(door.caller.screen.raw[start:])
            door.caller.send(b"\r")
            door.wait_for("Selection -=>", where="caller")
            door.wait_quiet(0.1)
            door.caller.send(b"Q\r")
            door.wait_exit()
    # From the legend on: the dialog's echo before it is not part of the picture.
    legend = re.search(rb"\x1b\[[0-9;]*mThe \x1b\[[0-9;]*mMIDDLE", graph)
    graph = graph[legend.start() if legend else 0:]
    graph = graph[:graph.rfind(b"Do Another")]
    ans = os.path.join(HERE, "graph.ans")
    with open(ans, "wb") as f:
        f.write(graph.replace(b"\n\r", b"\r\n"))
    subprocess.run(["ansilove", "-q", "-o", os.path.join(HERE, "graph.png"), ans], check=True)
    print("wrote", os.path.relpath(ans, SOURCE), "and docs/graph.png")


if __name__ == "__main__":
    main()
