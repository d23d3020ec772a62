#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing. As root
# it calls apt-get itself; otherwise through `sudo -n`, never asking for a
# password: when one would be needed, sudo refuses this user or there is no
# sudo, it stops with one line saying what to do and the exact command an
# administrator can run. While apt works it prints apt's own progress, a
# line every few seconds (ZT_PROGRESS_SECONDS, 5 by default) and one when
# it passes from downloading to installing; apt's and dpkg's output goes to
# a log file that is shown only when the installation fails.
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
  command_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  admin="ask an administrator to install them as root with: $command_line"
  if ! command -v sudo >/dev/null 2>&1; then
    echo "missing Debian packages, and there is no sudo here: $admin" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null; then
    # Without a password sudo cannot tell a user it would let in from one it
    # refuses; Debian lets in the group sudo, so the likelier case comes first.
    if id -nG | tr ' ' '\n' | grep -qx sudo; then
      echo "missing Debian packages, and sudo would ask for a password: run 'sudo -v' first (it asks for yours), then this command again; or $admin" >&2
    else
      echo "missing Debian packages, and sudo refuses this user (or would ask for a password): $admin; if you may use sudo, run 'sudo -v' first, then this command again" >&2
    fi
    exit 1
  fi
  as_root=(sudo -n "${as_root[@]}")
fi

# apt writes its progress to standard error (APT::Status-Fd=2) as lines
#   dlstatus:<file>:<percent>:<text>    while downloading
#   pmstatus:<package>:<percent>:<text> while unpacking and setting up
# (a package name may hold a colon, the text does not). Every other line of
# standard error goes to the log, like standard output.
every=${ZT_PROGRESS_SECONDS:-5}
progress() {
  local line last=-1 phase shown="" percent text
  while IFS= read -r line; do
    case "$line" in
      dlstatus:* | pmstatus:*)
        [ "${line%%:*}" = dlstatus ] && phase=downloading || phase=installing
        text=${line##*:}
        percent=${line%:*}
        percent=${percent##*:}
        percent=${percent%%.*}
        [[ $percent =~ ^[0-9]+$ ]] || continue
        # The first line of each phase at once, then one every few seconds.
        if [ "$phase" != "$shown" ] || [ $((SECONDS - last)) -ge "$every" ]; then
          echo "  $phase, $percent%: $text"
          last=$SECONDS
          shown=$phase
        fi
        ;;
      *) printf '%s\n' "$line" >>"$log" ;;
    esac
  done
}

log=$(mktemp "${TMPDIR:-/tmp}/zentrim-install-deps.XXXXXX.log")
echo "installing ${#missing[@]} missing Debian packages and what they need: ${missing[*]} (log: $log)"
echo "  reading the package lists (apt-get update)"
failed=0
"${as_root[@]}" apt-get update -q >>"$log" 2>&1 || failed=1
if [ $failed -eq 0 ]; then
  { "${as_root[@]}" apt-get install -y -q -o APT::Status-Fd=2 --no-install-recommends "${missing[@]}" \
      2>&1 1>&3 3>&- | progress; } 3>>"$log" || failed=1
fi
if [ $failed -ne 0 ]; then
  echo "installing the Debian packages failed; the log $log ends:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
count=$(grep -m1 -oE '[0-9]+ newly installed' "$log" || true)
echo "  done${count:+: $count}"
rm -f "$log"
