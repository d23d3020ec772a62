#!/usr/bin/env bash
# Proves that check-floors.sh refuses what it must, on a small tree of its
# own: an include from a higher floor, also when it is found through a
# relative path or through tests/, an include of another room of the same
# floor, and sources in a folder on no floor; and that it lets through
# includes of the room itself, of a floor below and of missing files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{low/a,mid,high,tests/support}
  printf 'low\nmid side\nhigh\ntests\n' >"$work/floors.txt"
  echo '#pragma once' >"$work/tree/low/a/base.h"
  printf '#include "low/a/base.h"\n#include "local.inc"\n' >"$work/tree/mid/mid.h"
  echo '' >"$work/tree/mid/local.inc"
  mkdir -p "$work/tree/side"
  printf '#include "low/a/base.h"\n#include <vector>\n#include "not/there.h"\n' >"$work/tree/side/side.cpp"
  printf '#include "mid/mid.h"\n#include "low/a/base.h"\n' >"$work/tree/high/high.cpp"
  echo '#pragma once' >"$work/tree/tests/support/fixture.h"
  printf '#include "support/fixture.h"\n#include "high/high.cpp"\n' >"$work/tree/tests/a_test.cpp"
  # A build folder is no room and is not looked into.
  mkdir -p "$work/tree/build"
  touch "$work/tree/build/CMakeCache.txt"
  echo '#include "high/high.cpp"' >"$work/tree/build/generated.cpp"
}
check() { "$here/check-floors.sh" --root "$work/tree" --floors "$work/floors.txt"; }
expect_refused() {
  local what=$1 output
  if output=$(check 2>&1); then
    echo "not refused: $what"
    exit 1
  fi
  if ! grep -q "$2" <<<"$output"; then
    echo "refused without naming $2: $what"
    echo "$output"
    exit 1
  fi
}

make_tree
check >/dev/null || { echo "a tree that keeps its floors was refused"; check; exit 1; }

make_tree
echo '#include "high/high.cpp"' >>"$work/tree/low/a/base.h"
expect_refused "a low file including a high one" "low/a/base.h:2"

# Rooms of one floor stand side by side: neither reaches the other, also
# through an indented directive.
make_tree
echo '  #  include "side/side.cpp"' >>"$work/tree/mid/local.inc"
expect_refused "a room including another room of its floor" "mid/local.inc:2"

make_tree
echo '#include "support/fixture.h"' >>"$work/tree/low/a/base.h"
expect_refused "a low file including a test fixture through tests/" "low/a/base.h:2"

make_tree
echo '#include "tests/a_test.cpp"' >>"$work/tree/mid/mid.h"
expect_refused "a mid file including a test" "mid/mid.h:3"

make_tree
echo '#include "../../high/high.cpp"' >>"$work/tree/low/a/base.h"
expect_refused "an include that climbs out of its folder" "low/a/base.h:2"

make_tree
mkdir -p "$work/tree/attic"
echo 'int x;' >"$work/tree/attic/stray.cpp"
expect_refused "sources in a folder on no floor" "attic"

echo "the floor check refuses every fault and passes the sound tree"
