#!/usr/bin/env bash
# Checks every quoted #include of the tree against the floors of
# scripts/floors.txt: a file includes only files of its own room or of a
# floor below; rooms of one floor do not include each other. Sources in a folder that stands on no floor are refused too
# (build folders, which hold a CMakeCache.txt, are left out).
#   check-floors.sh [--root DIR] [--floors FILE]
# Prints one line per fault and exits 1 when there is one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
floors=""
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    --floors) floors=$2; shift 2 ;;
    *) echo "usage: check-floors.sh [--root DIR] [--floors FILE]" >&2; exit 2 ;;
  esac
done
[ -n "$floors" ] || floors="$root/scripts/floors.txt"
[ -r "$floors" ] || { echo "no floor list at $floors" >&2; exit 2; }

declare -A floor_of=()
level=0
while IFS= read -r line; do
  line=${line%%#*}
  # shellcheck disable=SC2206
  rooms=($line)
  [ ${#rooms[@]} -gt 0 ] || continue
  for room in "${rooms[@]}"; do
    if [ -n "${floor_of[$room]:-}" ]; then
      echo "$floors: $room stands on two floors" >&2
      exit 2
    fi
    floor_of[$room]=$level
  done
  level=$((level + 1))
done <"$floors"
[ "$level" -gt 0 ] || { echo "$floors names no floor" >&2; exit 2; }

cd "$root"
faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

is_source() {
  case "$1" in
    *.h | *.hpp | *.inl | *.inc | *.c | *.cc | *.cpp) return 0 ;;
  esac
  return 1
}

# Folders at the top that stand on no floor must hold no sources.
shopt -s nullglob
for dir in */; do
  dir=${dir%/}
  [ -n "${floor_of[$dir]:-}" ] && continue
  [ -e "$dir/CMakeCache.txt" ] && continue
  while IFS= read -r -d '' file; do
    if is_source "$file"; then
      fault "$file: $dir stands on no floor of $floors"
      break
    fi
  done < <(find "$dir" -type f -print0)
done

# Quoted includes resolve as the compiler finds them: beside the including
# file, then from the top of the tree, then (for the tests) from tests/.
# Sets target_room; empty when the file is not there (which fails the
# compiler, not this check).
resolve() {
  local file=$1 name=$2 dir path
  dir=${file%/*}
  target_room=""
  if [ -f "$dir/$name" ]; then
    path="$dir/$name"
  elif [ -f "$name" ]; then
    path=$name
  elif [ -f "tests/$name" ]; then
    path="tests/$name"
  else
    return 0
  fi
  case "$path" in
    *..*) path=$(realpath -m --relative-to=. "$path") ;;
  esac
  case "$path" in
    */*) target_room=${path%%/*} ;;
  esac
}

rooms=()
for room in "${!floor_of[@]}"; do
  [ -d "$room" ] && rooms+=("$room")
done
if [ ${#rooms[@]} -gt 0 ]; then
  while IFS= read -r match; do
    file=${match%%:*}
    rest=${match#*:}
    number=${rest%%:*}
    text=${rest#*:}
    is_source "$file" || continue
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    name=${BASH_REMATCH[1]}
    resolve "$file" "$name"
    [ -n "$target_room" ] || continue
    room=${file%%/*}
    if [ -z "${floor_of[$target_room]:-}" ]; then
      fault "$file:$number: includes $name, in $target_room, which stands on no floor"
    elif [ "${floor_of[$target_room]}" -gt "${floor_of[$room]}" ]; then
      fault "$file:$number: includes $name from $target_room/, a floor above $room/"
    elif [ "$target_room" != "$room" ] && [ "${floor_of[$target_room]}" -eq "${floor_of[$room]}" ]; then
      fault "$file:$number: includes $name from $target_room/, which stands beside $room/ on its floor"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${rooms[@]}" || true)
fi

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the floors of $floors" >&2
  exit 1
fi
