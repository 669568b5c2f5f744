#!/usr/bin/env bash
# Makes and grows a page on a real full disk: a tmpfs of each size from 8 KiB up,
# `new` of two photos and then `add` of a third into it. Checks that every run that
# failed left the disk as it was (once the page is opened again) and said the disk
# is full, and prints the totals. Mounting needs root (or a user namespace that
# allows tmpfs mounts).
#   fuzz/full_disk_sweep.sh [BUILD] [LARGEST_KIB]   (default build/ and 400)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
largest=${2:-400}
cli=$build/bin/brimfold-cli
[[ -x $cli ]] || { echo "full_disk_sweep: build $build first (brimfold-cli)" >&2; exit 2; }

work=$(mktemp -d)
disk=$work/disk
mkdir -p "$disk"
trap 'mountpoint -q "$disk" && umount "$disk"; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/.runtime
mkdir -p "$XDG_RUNTIME_DIR" "$work/photos" && chmod 700 "$XDG_RUNTIME_DIR"
unset BRIMFOLD_INSTALL
for i in 1 2 3; do
  convert -size 1600x1200 "plasma:fractal" -seed "$i" "$work/photos/p$i.jpg"
done

snapshot() { (cd "$disk" && find . | sort && find . -type f -exec md5sum {} + | sort); }
runs=0 whole=0 failed=0 told=0
# One command on the disk as it is now; 0 when it went through.
try() {
  local before now status=0 err
  before=$(snapshot)
  err=$("$cli" --yes "$@" 2>&1 >/dev/null) || status=$?
  "$cli" images "$disk/shop.htm" >/dev/null 2>&1 || true
  now=$(snapshot)
  runs=$((runs + 1))
  if ((status == 0)); then
    whole=$((whole + 1))
    return 0
  fi
  failed=$((failed + 1))
  [[ $now == "$before" ]] && whole=$((whole + 1)) || echo "  $1 at ${size}k: failed and changed the disk" >&2
  if [[ $status == 1 && $err == *"The disk is full."* ]]; then
    told=$((told + 1))
  else
    echo "  $1 at ${size}k: exit $status, ${err:-no message}" >&2
  fi
  return 1
}

for ((size = 8; size <= largest; size++)); do
  mount -t tmpfs -o "size=${size}k" tmpfs "$disk"
  if try new -o "$disk/shop.htm" "$work/photos/p1.jpg" "$work/photos/p2.jpg"; then
    try add "$disk/shop.htm" "$work/photos/p3.jpg" || true
  fi
  umount "$disk"
done
echo "full disks of 8 to $largest KiB: $runs runs, $whole left the disk whole;" \
  "$told of $failed failed runs said the disk is full"
[[ $runs == "$whole" && $told == "$failed" ]]
