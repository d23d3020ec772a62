#!/usr/bin/env bash
# Refuses sources that clang-format (with the tree's .clang-format) would
# change, naming each file. With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)" >&2; exit 1; }
list() { git ls-files -z '*.cpp' '*.cc' '*.h' '*.inl'; }
if [ "${1:-}" = --fix ]; then
  list | xargs -0 -P "$(nproc)" -n 32 clang-format -i
  exit 0
fi
# Each worker prints only the names of the files it refuses, one short line each.
# shellcheck disable=SC2016
bad=$(list | xargs -0 -P "$(nproc)" -n 32 sh -c \
  'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ -n "$bad" ]; then
  echo "$bad" | sed 's/^/not formatted: /' >&2
  echo "scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
