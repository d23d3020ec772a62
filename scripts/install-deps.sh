#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing. As root
# it calls apt-get itself; otherwise through `sudo -n`, never asking for a
# password: when one would be needed, or sudo is missing, it stops with one
# line saying what to do. apt's and dpkg's output goes to a log file that is
# shown only when the installation fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/debian-packages.txt")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment, so the frontend setting travels inside the command.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  how="install them as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if ! command -v sudo >/dev/null 2>&1; then
    echo "missing Debian packages, and there is no sudo here: $how" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null; then
    echo "missing Debian packages, and sudo would ask for a password (or refuses this user): run 'sudo -v' first, then this command again, or $how" >&2
    exit 1
  fi
  as_root=(sudo -n "${as_root[@]}")
fi

log=$(mktemp "${TMPDIR:-/tmp}/zentrim-install-deps.XXXXXX.log")
echo "installing the missing Debian packages: ${missing[*]} (log: $log)"
if ! { "${as_root[@]}" apt-get update -q && \
       "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "installing the Debian packages failed; the log $log ends:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
rm -f "$log"
