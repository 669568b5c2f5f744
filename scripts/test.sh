#!/usr/bin/env bash
# Installs what is missing, builds (the files kept to the lint rules with warnings as
# errors), checks those files against the layout and lint rules, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/lint.sh" "$root/build"
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)"
