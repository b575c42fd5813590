#!/usr/bin/env bash
# Runs a command while the processors are kept busy, to show that nothing in it depends on a quiet
# machine: N busy loops (default: twice the number of processors) run beside it at normal priority
# and end with it. The command's exit status is kept.
#   scripts/busy.sh scripts/test.sh          the whole test command on a busy machine
#   BUSY_LOOPS=4 scripts/busy.sh ctest --test-dir build -R tst_probeclient --repeat until-fail:30
set -uo pipefail
loops=${BUSY_LOOPS:-$(( $(nproc) * 2 ))}
pids=()
for ((i = 0; i < loops; i++)); do
  ( while :; do :; done ) &
  pids+=($!)
done
trap 'kill "${pids[@]}" 2>/dev/null' EXIT INT TERM
"$@"
