#!/usr/bin/env bash
# One libFuzzer target for a bounded time: its seeds from fuzz/corpus/<target> start the run, what
# it finds stays in the build's corpus; a crash, leak or hang leaves its input beside the log.
#   run_target.sh TARGET_BINARY SEED_FOLDER WORK_FOLDER SECONDS
set -uo pipefail
binary=$1 seeds=$2 work=$3 seconds=$4
name=$(basename "$binary")
corpus=$work/corpus/$name
mkdir -p "$corpus"
if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
log=$work/$name.log
if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$corpus" > "$log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
else
  tail -n 40 "$log"
  echo "$name failed: its input is in $work/$name-crash-*, -timeout-* or -leak-*"
  exit 1
fi
