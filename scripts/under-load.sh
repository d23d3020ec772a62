#!/usr/bin/env bash
# Runs a command while busy processes load every processor, to show that the
# tests' verdicts do not depend on how soon a thread runs:
#   scripts/under-load.sh [-n BUSY] [-r RUNS] [COMMAND ARGS...]
# BUSY defaults to the number of processors, RUNS (how many times in a row
# the command must pass) to 3, the command to .ci/run. The busy processes are
# ended when the script ends, however it ends. The command runs in the
# folder the script was called from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
busy=$(nproc)
runs=3
while getopts "n:r:" opt; do
  case "$opt" in
    n) busy=$OPTARG ;;
    r) runs=$OPTARG ;;
    *)
      echo "usage: scripts/under-load.sh [-n busy processes] [-r runs] [command...]" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
# The command runs in the caller's folder.
[ $# -gt 0 ] || set -- "$root/.ci/run"

pids=()
stop_load() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT
for _ in $(seq 1 "$busy"); do
  nice -n 0 bash -c 'while :; do :; done' &
  pids+=($!)
done
echo "== $busy busy processes started; load now: $(cut -d' ' -f1-3 /proc/loadavg)"

for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs under load: $*"
  if ! "$@"; then
    echo "== run $run failed under load (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    exit 1
  fi
done
echo "== $runs runs passed under load (load $(cut -d' ' -f1-3 /proc/loadavg))"
