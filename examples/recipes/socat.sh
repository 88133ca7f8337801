#!/bin/sh
# One door per caller on port 2323 with nothing but socat. "nofork" makes each caller's socat
# become the door, so the door has the caller's TCP socket itself on stdin/stdout and speaks
# telnet to it; without it socat would sit between them on a socketpair. Run it as the BBS's
# user (runuser -u bbs -- sh socat.sh); door-on-stdio is where the install steps put it.
# Doors started from a login shell inherit its XDG_RUNTIME_DIR: their sysop sockets are in
# $XDG_RUNTIME_DIR/triwaves/ (triwaves --list, --attach PID), else in the door directory's
# TRIWAVES.run/.
exec socat TCP-LISTEN:2323,bind=127.0.0.1,reuseaddr,fork \
  EXEC:/usr/local/bin/door-on-stdio,nofork
