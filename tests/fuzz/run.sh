#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them from
# its seed corpus for a bounded time: run.sh [seconds, default 60] [target:
# props (default), picture, live_props, sharing or transition]. New inputs go to a scratch corpus, so the
# seeds in the tree stay as they are.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
target=${2:-props}
case "$target" in
  props) max_len=8192 ;;
  picture) max_len=65536 ;;
  live_props) max_len=8192 ;;
  sharing) max_len=4096 ;;
  transition) max_len=4096 ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
build=${FUZZ_BUILD:-$here/../../build-fuzz}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${target}_fuzz"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$scratch" "$here/corpus/$target"
