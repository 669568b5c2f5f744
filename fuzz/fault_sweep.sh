#!/usr/bin/env bash
# Cuts brimfold-cli off at every file operation of its page commands in turn, killed
# or with the disk full from there on (the fault library of the tests, preloaded), and
# checks that the page, its sidecar and its picture folder are then, once the page is
# opened again, all as before or all as after, and that a run that did not finish
# said so. Prints one line per command and mode, and the totals.
#   fuzz/fault_sweep.sh [BUILD]     (BUILD: a build folder of the tests, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cli=$build/bin/brimfold-cli
inject=$build/tests/libbrimfold_fault_inject.so
[[ -x $cli && -f $inject ]] || { echo "fault_sweep: build $build first (brimfold-cli, brimfold_fault_inject)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/.runtime
mkdir -p "$XDG_RUNTIME_DIR" "$work/photos" && chmod 700 "$XDG_RUNTIME_DIR"
unset BRIMFOLD_INSTALL
for i in 1 2 3 4; do
  convert -size 900x600 "plasma:fractal" -seed "$i" "$work/photos/photo$i.jpg"
done
convert -size 600x800 gradient:navy-gold "$work/photos/tall.jpg"

page=$work/shop/shop.htm
saved=$work/saved
# The page as every command starts from: two pictures, one with a changed source since.
"$cli" new -o "$page" "$work/photos/photo1.jpg" "$work/photos/photo2.jpg" >/dev/null 2>&1
convert -size 500x700 gradient:red-blue "$work/photos/photo1.jpg"
cp -a "$work/shop" "$saved"

snapshot() {
  [[ -n $(ls -A "$work/shop" 2>/dev/null) ]] || { echo none; return; }
  (cd "$work/shop" && find . -type d | sort && find . -type f -exec md5sum {} + | sort)
}
restore() {
  rm -rf "$work/shop"
  if [[ $1 == page ]]; then cp -a "$saved" "$work/shop"; fi
}

total_points=0
total_whole=0
total_failed=0
total_told=0
run_case() {
  local name=$1 start=$2
  shift 2
  restore "$start"
  local before after
  before=$(snapshot)
  "$cli" --yes "$@" >/dev/null 2>&1 || true
  after=$(snapshot)
  for mode in kill full; do
    local points=0 whole=0 failed=0 told=0 at=1
    while ((at < 5000)); do
      restore "$start"
      local status=0 err
      err=$(LD_PRELOAD=$inject BRIMFOLD_FAULT_MODE=$mode BRIMFOLD_FAULT_AT=$at "$cli" --yes "$@" 2>&1 >/dev/null) || status=$?
      # Opening a page (there or not) finishes or undoes a save of it that was cut off.
      for opened in "$page" "$work/shop/copy.htm"; do
        "$cli" images "$opened" >/dev/null 2>&1 || true
      done
      local now
      now=$(snapshot)
      points=$((points + 1))
      if [[ $now == "$before" || $now == "$after" ]]; then whole=$((whole + 1)); fi
      # A run on a full disk that left the page as before failed, and said so.
      if [[ $mode == full && $now == "$before" ]]; then
        failed=$((failed + 1))
        if [[ $status == 1 && -n $err ]]; then told=$((told + 1)); fi
      fi
      if [[ $mode == full && $now == "$before" && ($status != 1 || -z $err) ]]; then
        echo "  $name, full at $at: exit $status, ${err:-no message}" >&2
      fi
      # Done once a run gets through: killed after its last file operation, or the disk never filled.
      if ((status == 0)) && [[ $now == "$after" ]]; then break; fi
      at=$((at + 1))
    done
    printf '%-14s %-4s %4d cut-off points, %4d left the page whole' "$name" "$mode" "$points" "$whole"
    if [[ $mode == full ]]; then printf ', %d of %d failed runs said why' "$told" "$failed"; fi
    printf '\n'
    total_points=$((total_points + points))
    total_whole=$((total_whole + whole))
    total_failed=$((total_failed + failed))
    total_told=$((total_told + told))
  done
}

run_case new none new -o "$page" "$work/photos/photo1.jpg" "$work/photos/photo2.jpg" "$work/photos/photo3.jpg"
run_case add page add "$page" "$work/photos/photo1.jpg" "$work/photos/photo3.jpg" "$work/photos/photo4.jpg"
run_case remove page remove "$page" photo2.jpg
run_case replace page replace "$page" photo2.jpg "$work/photos/tall.jpg"
run_case modify page modify "$page" photo1.jpg photo2.jpg --quality 85 --rotate right
run_case thumbnails page thumbnails on "$page"
run_case save-as page save-as "$page" "$work/shop/copy"
echo "all: $total_points cut-off points, $total_whole left the page whole;" \
  "$total_told of $total_failed failed runs on a full disk said why"
[[ $total_points == "$total_whole" && $total_told == "$total_failed" ]]
