#!/usr/bin/env bash
# The unit and end-to-end tests as they would run on other days: under faketime, on days that
# catch a test tied to the day it runs (a leap day, a year's end, DST changes, a weekday, a time
# just before midnight). Run from a build folder: ../tests/on_other_days.sh [ctest options].
# Needs Debian's faketime (its library). The door's clock is faked with the rest (the e2e harness passes
# faketime's variables on to it); only its monotonic clock stays real. A test that fails is run once
# more: one tied to the day fails on both runs, one that a loaded machine slowed passes the second.
set -euo pipefail
days=(
  "UTC|2027-02-28 23:59:57"
  "UTC|2028-02-29 23:59:58"
  "America/New_York|2027-03-14 01:59:55"
  "Europe/Berlin|2027-10-31 02:59:55"
  "UTC|2031-12-31 23:59:56"
)
# libfaketime is preloaded with an offset from now rather than through the faketime wrapper: every
# process then runs on the same shifted clock, and no shared memory of the wrapper's (root's, one
# name a process id) stands between the tests and the other users they run programs as.
preload="/usr/\$LIB/faketime/libfaketime.so.1"
# libfaketime keeps a semaphore and a shared page per process in /dev/shm, named by process id,
# and a killed process leaves them: a later process of another user with the same id then cannot
# start. Ours go after each day.
clear_leftovers() {
  find /dev/shm -maxdepth 1 \( -name 'faketime_shm_*' -o -name 'sem.faketime_sem_*' \) \
    -user "$(id -u)" -delete 2>/dev/null || true
}
failed=0
for day in "${days[@]}"; do
  clear_leftovers
  zone=${day%%|*} when=${day#*|}
  echo "--- $when ($zone)"
  offset=$(( $(TZ=$zone date -d "$when" +%s) - $(date +%s) ))
  if ! TZ=$zone LD_PRELOAD=$preload FAKETIME="$( [ $offset -ge 0 ] && echo +)$offset" \
      ctest --output-on-failure --repeat until-pass:2 -R '^(unit|e2e)\.' "$@"; then
    failed=1
  fi
done
clear_leftovers
exit $failed
