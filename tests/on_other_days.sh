#!/usr/bin/env bash
# The unit and end-to-end tests as they would run on other days: under faketime, on days that
# catch a test tied to the day it runs (a leap day, a year's end, DST changes, a weekday, a time
# just before midnight). Run from a build folder: ../tests/on_other_days.sh [ctest options].
# Needs Debian's faketime. The door's clock is faked with the rest (the e2e harness passes
# faketime's variables on to it); only its monotonic clock stays real.
set -euo pipefail
days=(
  "UTC|2027-02-28 23:59:57"
  "UTC|2028-02-29 23:59:58"
  "America/New_York|2027-03-14 01:59:55"
  "Europe/Berlin|2027-10-31 02:59:55"
  "UTC|2031-12-31 23:59:56"
)
failed=0
for day in "${days[@]}"; do
  zone=${day%%|*} when=${day#*|}
  echo "--- $when ($zone)"
  if ! TZ=$zone faketime -f "@$when" ctest --output-on-failure -R '^(unit|e2e)\.' "$@"; then
    failed=1
  fi
done
exit $failed
