#!/usr/bin/env bash
# Builds the property-text fuzz target with clang and libFuzzer and runs it
# from the seed corpus for a bounded time (seconds, default 60). New inputs
# go to a scratch corpus, so the seeds in the tree stay as they are.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD:-$here/../../build-fuzz}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/props_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$scratch" "$here/corpus/props"
