#!/bin/sh
# What the "HiDpiCopies" setting costs: a page of eight photographs (default: the
# first eight of Debian's lomiri-wallpapers-16.04, else the photos given) made with
# the setting off and on, with full pictures and with thumbnails. Prints the bytes a
# screen of ordinary density loads (the page and the copies it shows), what a
# high-density screen loads (the 2x copies in their place) and everything the page
# publishes, with the ratios on / off.
#   bench/pages/hidpi_cost.sh BUILD [PHOTO...]
set -eu
build=$(cd "${1:?usage: hidpi_cost.sh BUILD [PHOTO...]}" && pwd)
shift
if [ $# -eq 0 ]; then
  set -- $(dpkg -L lomiri-wallpapers-16.04 2>/dev/null | grep -iE '\.jpe?g$' | sort | head -8)
fi
[ $# -gt 0 ] || { echo "no photos: give some, or install lomiri-wallpapers-16.04" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" BRIMFOLD_INSTALL="$build"
cli="$build/bin/brimfold-cli"

bytes() { cat "$@" 2>/dev/null | wc -c; }
# The page file and the pictures its slots show: the 1x copies, or the 2x ones where offered.
shown() { # page density
  page=$1; folder=${page%.htm}
  files=$(grep -o 'BFID="[UP][IH]"[^>]*' "$page" | grep -o 'src="[^"]*"' | sed 's/src="\.\/[^/]*\///; s/"$//')
  total=$(bytes "$page")
  for f in $files; do
    pick="$folder/$f"
    [ "$2" = 2 ] && [ -f "$folder/${f%.jpg}@2x.jpg" ] && pick="$folder/${f%.jpg}@2x.jpg"
    total=$((total + $(bytes "$pick")))
  done
  echo "$total"
}

printf '%-12s %-4s %12s %12s %12s\n' page HiDpi "1x screen" "2x screen" published
for mode in full thumbnails; do
  for setting in 0 1; do
    "$cli" settings set HiDpiCopies "$setting"
    page="$work/$mode$setting/p.htm"
    mkdir -p "${page%/*}"
    flag=""; [ "$mode" = thumbnails ] && flag=--thumbnails
    "$cli" new --template showcase/alternating.htm $flag -o "$page" "$@" 2>/dev/null
    published=$(find "${page%.htm}" -type f -exec cat {} + | wc -c)
    published=$((published + $(bytes "$page")))
    one=$(shown "$page" 1); two=$(shown "$page" 2)
    printf '%-12s %-4s %12d %12d %12d\n' "$mode" "$setting" "$one" "$two" "$published"
    eval "one_$setting=$one two_$setting=$two pub_$setting=$published"
  done
  awk -v a="$one_0" -v b="$two_1" -v c="$pub_0" -v d="$pub_1" -v m="$mode" -v e="$one_1" \
    'BEGIN { printf "%-12s on/off: 1x screen x%.2f, 2x screen x%.2f, published x%.2f\n", m, e / a, b / a, d / c }'
done
