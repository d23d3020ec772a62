#!/usr/bin/env bash
# Proves that check-tier-isa.sh sees what it must refuse: an SSE4.1 instruction
# in tier 3, a VEX encoding in tier 4, and an inline function shared by two tiers.
set -euo pipefail
cxx=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/probe.cpp" <<'SRC'
#include <smmintrin.h>
__m128i Multiply(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }
inline int Shared(int x) { return x * 3; }
int UseShared(int x) { return Shared(x); }
SRC
"$cxx" -O2 -msse4.1 -fno-inline -c "$work/probe.cpp" -o "$work/sse41.o"
"$cxx" -O2 -mavx -c "$work/probe.cpp" -o "$work/avx.o"
expect_refused() {
  if "$here/check-tier-isa.sh" "$@" >/dev/null; then echo "not refused: $*"; exit 1; fi
}
expect_refused --tier 3 "$work/sse41.o"
expect_refused --tier 4 "$work/avx.o"
expect_refused --tier 4 "$work/sse41.o" --tier 2 "$work/sse41.o"
"$here/check-tier-isa.sh" --tier 4 "$work/sse41.o" >/dev/null
echo "the instruction-set check refuses all three faults"
