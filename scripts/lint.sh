#!/usr/bin/env bash
# Checks the files that scripts/lint-files.txt names against .clang-format and .clang-tidy,
# with the compile commands of a build folder (default build/, made by scripts/build.sh).
# Fails on the first file that breaks a rule; quiet when all keep them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mapfile -t files < <(sed -e '/^#/d' -e '/^$/d' "$root/scripts/lint-files.txt")
paths=("${files[@]/#/$root/}")
clang-format --dry-run --Werror "${paths[@]}"
# Only the listed headers are held to the rules, wherever they are included.
headers=$(printf '%s\n' "${files[@]}" | grep '\.h$' | sed 's/[.]/\\./g' | paste -sd '|')
printf '%s\n' "${paths[@]}" | grep '\.cpp$' |
  xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$build" --header-filter="^$root/($headers)\$" \
    --extra-arg=-Wno-unknown-warning-option 2> >(grep -v 'warnings generated' >&2)
