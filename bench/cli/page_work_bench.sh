#!/usr/bin/env bash
# What brimfold-cli costs as the page grows, with the anchors it is held against,
# all measured in one run. Each figure is the median of RUNS runs of the command as a
# whole process: CPU seconds (user + sys), wall seconds and peak memory, as the kernel
# accounts for the finished process. The machine's load is printed beside each part; on a shared machine the CPU
# figures and the ratios of pairs measured turn about are the ones to quote.
#
#   bench/images/fetch_photos.sh build/bench-photos
#   bench/cli/page_work_bench.sh --photos build/bench-photos [--work DIR] [--runs N] [--only PART]
#                                [--hidpi on|off]
#
# --hidpi sets "HiDpiCopies" in the bench's own home first (pages made once are kept in the
# work folder, so give each setting a work folder of its own).
#
# Parts (--only takes one, or a comma-separated list):
#   edits    one-picture modify, add, remove, replace and swap on pages of 10, 100, 1000 photos
#   thumbs   thumbnails on and off for 1000 photos against making that page with thumbnails;
#            new --force over an existing 1000-photo page against new into an empty folder
#   disk     a 300-photo page with thumbnails saved to a folder on disk against one on tmpfs
#   cores    threads and peak memory for 15 photos under taskset -c 0,1 against every core
#   floor    the whole job (new with thumbnails) against the photos' decode floor (djpeg -scale),
#            for 15, 100 and 500 photos
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${BRIMFOLD_CLI:-$here/../../build/bin/brimfold-cli}
photos=${BRIMFOLD_BENCH_PHOTOS:-}
work=${TMPDIR:-/var/tmp}/brimfold-page-bench
tmpfs=/dev/shm/brimfold-page-bench
runs=3
hidpi=
only=edits,thumbs,disk,cores,floor
while [[ $# -gt 0 ]]; do
  case $1 in
  --photos) photos=$2; shift 2 ;;
  --work) work=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --only) only=$2; shift 2 ;;
  --cli) cli=$2; shift 2 ;;
  --hidpi) hidpi=$2; shift 2 ;;
  *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n $photos && -d $photos/baseline ]] || { echo "no photos: run bench/images/fetch_photos.sh and give --photos" >&2; exit 2; }
for tool in /usr/bin/python3 djpeg identify taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
wants() { [[ ",$only," == *",$1,"* ]]; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

load() { echo "  (load: $(cut -d' ' -f1-3 /proc/loadavg))"; }

# A private home (settings, working copies) in folder $1 for the commands that follow.
use_home() {
  export HOME=$1/home XDG_CONFIG_HOME=$1/home/config XDG_DATA_HOME=$1/home/data XDG_CACHE_HOME=$1/home/cache
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
}

# Photos 0..N-1 of the baseline set, copied in turn under their own names, in $work/photosN.
photo_set() {
  local n=$1 dir=$work/photos$1 i=0
  if [[ ! -f $dir/.complete ]]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    local all=("$photos"/baseline/*.jpg)
    while [[ $i -lt $n ]]; do
      cp --reflink=auto "${all[$((i % ${#all[@]}))]}" "$(printf '%s/p%04d.jpg' "$dir" "$i")"
      i=$((i + 1))
    done
    touch "$dir/.complete"
  fi
  echo "$dir"
}

# One run of a command: prints "cpu wall peakKB" (cpu = user + sys), from the
# kernel's accounting of the finished process (wait4), to the microsecond.
measure() {
  /usr/bin/python3 -c '
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
print("%.4f %.4f %d" % (usage.ru_utime + usage.ru_stime, wall, usage.ru_maxrss))
' "$@"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the shell function `before` (untimed; ":" for none), then times the command,
# RUNS times; prints the medians "cpu wall peakKB". Every run must change the page:
# a command that finds nothing to do costs next to nothing.
timed() {
  local before=$1
  shift
  local results=() r
  for ((r = 0; r < runs; r++)); do
    "$before" >/dev/null 2>&1 || true
    results+=("$(measure "$@")")
  done
  local cpu wall peak
  cpu=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)
  wall=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | median)
  peak=$(printf '%s\n' "${results[@]}" | cut -d' ' -f3 | median)
  echo "$cpu $wall $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

row() { printf '  %-40s cpu %8.4f s  wall %8.4f s  peak %6.1f MB\n' "$1" "$2" "$3" "$(awk -v k="$4" 'BEGIN { print k / 1024 }')"; }

# A page of N photos (no thumbnails) at $work/pages/pN.htm, made once.
page_of() {
  local n=$1 page=$work/pages/p$1.htm
  if [[ ! -f $page.complete ]]; then
    rm -rf "$work/pages/p$n" "$page" "${page%.htm}.inf"
    mkdir -p "$work/pages"
    "$cli" new -o "$page" "$(photo_set "$n")"/*.jpg >/dev/null
    touch "$page.complete"
  fi
  echo "$page"
}

use_home "$work"
case $hidpi in
on) "$cli" settings set HiDpiCopies true >/dev/null ;;
off) "$cli" settings set HiDpiCopies false >/dev/null ;;
'') ;;
*) echo "--hidpi takes on or off" >&2; exit 2 ;;
esac
echo "brimfold-cli page work: $(nproc) processors, $runs runs a figure, working in $work, 2x copies $("$cli" settings get HiDpiCopies)"

if wants edits; then
  echo
  echo "One-picture edits (median of $runs):"
  load
  extra=$(ls "$photos"/baseline/*.jpg | head -1)
  other=$work/extra/other.jpg
  mkdir -p "$work/extra"
  cp "$(ls "$photos"/baseline/*.jpg | tail -1)" "$other"
  cp "$extra" "$work/extra/added.jpg"
  declare -A cost
  for n in 10 100 1000; do
    page=$(page_of "$n")
    set_dir=$(photo_set "$n")
    quality() { "$cli" modify "$page" p0003.jpg --quality 60; }
    unadd() { "$cli" remove "$page" added.jpg; }
    readd() { "$cli" add "$page" "$set_dir/p0004.jpg"; }
    unreplace() { "$cli" replace "$page" other.jpg "$set_dir/p0005.jpg"; }
    # The anchor: reading the page and its records and listing its pictures, no change.
    read -r cpu wall peak < <(timed : "$cli" images "$page")
    cost[open$n]="$cpu $wall"; row "images (read only), $n photos" "$cpu" "$wall" "$peak"
    read -r cpu wall peak < <(timed quality "$cli" modify "$page" p0003.jpg --quality 61)
    cost[modify$n]="$cpu $wall"; row "modify, $n photos" "$cpu" "$wall" "$peak"
    read -r cpu wall peak < <(timed unadd "$cli" add "$page" "$work/extra/added.jpg")
    unadd >/dev/null 2>&1
    cost[add$n]="$cpu $wall"; row "add, $n photos" "$cpu" "$wall" "$peak"
    read -r cpu wall peak < <(timed readd "$cli" remove "$page" p0004.jpg)
    readd >/dev/null 2>&1
    cost[remove$n]="$cpu $wall"; row "remove, $n photos" "$cpu" "$wall" "$peak"
    read -r cpu wall peak < <(timed unreplace "$cli" replace "$page" p0005.jpg "$other")
    unreplace >/dev/null 2>&1
    cost[replace$n]="$cpu $wall"; row "replace, $n photos" "$cpu" "$wall" "$peak"
    read -r cpu wall peak < <(timed : "$cli" swap "$page" p0001.jpg p0002.jpg)
    cost[swap$n]="$cpu $wall"; row "swap, $n photos" "$cpu" "$wall" "$peak"
  done
  echo "  1000 photos against 10 (cpu, wall), and what the edit adds to reading the page (cpu):"
  for edit in open modify add remove replace swap; do
    read -r c10 w10 <<<"${cost[${edit}10]}"
    read -r c1000 w1000 <<<"${cost[${edit}1000]}"
    read -r o10 _ <<<"${cost[open10]}"
    read -r o1000 _ <<<"${cost[open1000]}"
    printf '    %-8s %5sx  %5sx   beyond the read: %.4f s on 10, %.4f s on 1000\n' "$edit" "$(ratio "$c1000" "$c10")" \
      "$(ratio "$w1000" "$w10")" "$(awk -v a="$c10" -v b="$o10" 'BEGIN { print a - b }')" \
      "$(awk -v a="$c1000" -v b="$o1000" 'BEGIN { print a - b }')"
  done
fi

if wants thumbs; then
  echo
  echo "Thumbnails on 1000 photos (median of $runs):"
  load
  page=$(page_of 1000)
  set_dir=$(photo_set 1000)
  t=$work/thumbs
  mkdir -p "$t"
  # A copy of the page of its own (the same name, so its picture addresses hold).
  fresh() { rm -rf "$t/p1000" "$t/p1000.htm" "$t/p1000.inf"; cp -r "${page%.htm}" "$t/p1000"; cp "$page" "$t/p1000.htm"; cp "${page%.htm}.inf" "$t/p1000.inf"; }
  unmade() { rm -rf "$t/made" "$t/made.htm" "$t/made.inf"; }
  thumbed() { fresh; "$cli" thumbnails on "$t/p1000.htm"; }
  unplain() { rm -rf "$t/plain" "$t/plain.htm" "$t/plain.inf"; }
  read -r made made_wall peak < <(timed unmade "$cli" new --thumbnails -o "$t/made.htm" "$set_dir"/*.jpg)
  row "new --thumbnails into an empty folder" "$made" "$made_wall" "$peak"
  read -r on on_wall peak < <(timed fresh "$cli" thumbnails on "$t/p1000.htm")
  row "thumbnails on" "$on" "$on_wall" "$peak"
  read -r off off_wall peak < <(timed thumbed "$cli" thumbnails off "$t/p1000.htm")
  row "thumbnails off" "$off" "$off_wall" "$peak"
  echo "  on/new $(ratio "$on" "$made")x cpu, $(ratio "$on_wall" "$made_wall")x wall; off/new $(ratio "$off" "$made")x cpu, $(ratio "$off_wall" "$made_wall")x wall"
  read -r empty empty_wall peak < <(timed unplain "$cli" new -o "$t/plain.htm" "$set_dir"/*.jpg)
  row "new into an empty folder" "$empty" "$empty_wall" "$peak"
  read -r force force_wall peak < <(timed : "$cli" new --force -o "$t/plain.htm" "$set_dir"/*.jpg)
  row "new --force over that page" "$force" "$force_wall" "$peak"
  echo "  --force/empty $(ratio "$force" "$empty")x cpu, $(ratio "$force_wall" "$empty_wall")x wall"
fi

if wants disk; then
  echo
  echo "A 300-photo page with thumbnails, made and saved on disk ($work) against tmpfs ($tmpfs), in turn:"
  load
  set_dir=$(photo_set 300)
  [[ -d /dev/shm ]] || { echo "  no /dev/shm"; exit 1; }
  ratios_cpu=() ratios_wall=() disk_rows=() tmpfs_rows=()
  for ((r = 0; r < runs + 1; r++)); do
    for where in "$work/disk" "$tmpfs"; do
      rm -rf "$where"
      mkdir -p "$where"
      use_home "$where"
      result=$(measure "$cli" new --thumbnails -o "$where/page.htm" "$set_dir"/*.jpg)
      [[ $where == "$tmpfs" ]] && tmpfs_rows+=("$result") || disk_rows+=("$result")
    done
    # The first pair warms the page cache of the photos and is not counted.
    if [[ $r -gt 0 ]]; then
      read -r dc dw _ <<<"${disk_rows[-1]}"
      read -r tc tw _ <<<"${tmpfs_rows[-1]}"
      ratios_cpu+=("$(ratio "$dc" "$tc")") ratios_wall+=("$(ratio "$dw" "$tw")")
    fi
  done
  rm -rf "$tmpfs" "$work/disk"
  use_home "$work"
  for side in disk tmpfs; do
    declare -n rows=${side}_rows
    cpu=$(printf '%s\n' "${rows[@]:1}" | cut -d' ' -f1 | median)
    wall=$(printf '%s\n' "${rows[@]:1}" | cut -d' ' -f2 | median)
    peak=$(printf '%s\n' "${rows[@]:1}" | cut -d' ' -f3 | median)
    row "new --thumbnails, 300 photos, $side" "$cpu" "$wall" "$peak"
  done
  echo "  disk/tmpfs, median of the pairs: $(printf '%s\n' "${ratios_wall[@]}" | median)x wall, $(printf '%s\n' "${ratios_cpu[@]}" | median)x cpu"
fi

if wants cores; then
  echo
  echo "15 photos on 2 processors (taskset -c 0,1) against all $(nproc):"
  load
  set_dir=$(photo_set 15)
  c=$work/cores
  for pin in "taskset -c 0,1" ""; do
    label=${pin:-every processor}
    # The most threads the process ran at once, read from /proc while it runs.
    rm -rf "$c"
    mkdir -p "$c"
    $pin "$cli" new -o "$c/page.htm" "$set_dir"/*.jpg >/dev/null 2>&1 &
    pid=$!
    most=0
    while kill -0 "$pid" 2>/dev/null; do
      now=$(ls "/proc/$pid/task" 2>/dev/null | wc -l || true)
      if [[ $now -gt $most ]]; then most=$now; fi
      sleep 0.005
    done
    wait "$pid" || true
    clean() { rm -rf "$c"; mkdir -p "$c"; }
    read -r cpu wall peak < <(timed clean $pin "$cli" new -o "$c/page.htm" "$set_dir"/*.jpg)
    row "new, 15 photos, $label" "$cpu" "$wall" "$peak"
    echo "    threads at most: $most (the main thread and its workers)"
  done
fi

if wants floor; then
  echo
  # The largest copy is the enlarged one, or its 2x copy when "HiDpiCopies" is on.
  twice=1
  [[ $("$cli" settings get HiDpiCopies) == true ]] && twice=2
  echo "The whole job (new --thumbnails) against the decode floor (djpeg -scale M/8 of every photo, at the"
  echo "scale the copies need: twice the largest copy, the enlarged one x$twice), CPU seconds (median of $runs):"
  load
  for n in 15 100 500; do
    set_dir=$(photo_set "$n")
    script=$work/djpeg$n-x$twice.sh
    if [[ ! -f $script ]]; then
      {
        echo "set -e"
        for photo in "$set_dir"/*.jpg; do
          read -r w h < <(identify -format '%w %h\n' "$photo")
          # The copy is 576 wide (432 high when portrait) after the 768 cap; the decode keeps twice that.
          if [[ $w -lt $h ]]; then side=$h want=$((864 * twice)); else side=$w want=$((1152 * twice)); fi
          m=$(( (8 * want + side - 1) / side ))
          [[ $m -gt 8 ]] && m=8
          [[ $m -lt 1 ]] && m=1
          echo "djpeg -scale $m/8 -outfile /dev/null '$photo'"
        done
      } >"$script"
    fi
    j=$work/floor$n
    unjob() { rm -rf "$j" "$j.htm" "$j.inf"; }
    read -r job job_wall peak < <(timed unjob "$cli" new --thumbnails -o "$j.htm" "$set_dir"/*.jpg)
    read -r floor floor_wall _ < <(timed : sh "$script")
    row "new --thumbnails, $n photos" "$job" "$job_wall" "$peak"
    row "djpeg floor, $n photos" "$floor" "$floor_wall" 0
    echo "    job/floor $(ratio "$job" "$floor")x cpu"
  done
fi
