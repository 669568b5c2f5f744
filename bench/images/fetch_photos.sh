#!/bin/sh
# Lays out the benchmark photographs in DIR (default: bench-photos in the current
# folder): real photographs of 8 to 24 megapixels from Debian's wallpaper packages,
# as lossless baseline and progressive JPEGs, plus quarter-turned (portrait) and
# cropped variants, and the baseline set again as phones save photos: HEIC, AVIF
# (heif-enc) and WebP (cwebp). Also installs the tools the benchmark compares against.
# Needs root for apt-get; nothing is downloaded but Debian packages.
set -eu
dir=${1:-bench-photos}
packages="python3-pil lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds
  libjpeg-turbo-progs libvips-tools imagemagick libheif-examples webp"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

rm -rf "$dir"
mkdir -p "$dir/baseline" "$dir/progressive" "$dir/heic" "$dir/avif" "$dir/webp"
megapixels() { identify -format '%w %h' "$1" | awk '{ printf "%d", $1 * $2 / 1000000 }'; }
for p in lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds; do
  dpkg -L "$p" | grep -iE '\.jpe?g$' || true
done | sort -u | while read -r photo; do
  mp=$(megapixels "$photo")
  [ "$mp" -ge 8 ] && [ "$mp" -le 24 ] || continue
  name=$(basename "$photo" | sed 's/\.[^.]*$//')
  jpegtran -copy none -optimize -outfile "$dir/baseline/$name.jpg" "$photo"
  jpegtran -copy none -progressive -outfile "$dir/progressive/$name.jpg" "$photo"
  # Every third photo also as a portrait and as a crop of its upper-left part that
  # still has at least 8 megapixels.
  case $(printf '%s' "$name" | cksum | cut -d' ' -f1) in
  *[0369])
    jpegtran -copy none -rotate 90 -trim -outfile "$dir/baseline/${name}_portrait.jpg" "$photo"
    w=$(identify -format '%w' "$photo"); h=$(identify -format '%h' "$photo")
    cw=$((w * 9 / 10)); ch=$((h * 9 / 10))
    if [ $((cw * ch)) -ge 8000000 ]; then
      jpegtran -copy none -crop "${cw}x${ch}+0+0" -outfile "$dir/baseline/${name}_crop.jpg" "$photo"
    fi
    ;;
  esac
done
# Quality about what phones use; the fast encoder presets keep this script short,
# and they change little of what decoding costs.
for photo in "$dir"/baseline/*.jpg; do
  name=$(basename "$photo" .jpg)
  heif-enc -q 60 -p preset=fast -o "$dir/heic/$name.heic" "$photo" >/dev/null
  heif-enc -A -q 60 -p speed=8 -o "$dir/avif/$name.avif" "$photo" >/dev/null
  cwebp -quiet -q 80 "$photo" -o "$dir/webp/$name.webp"
done
for set in baseline progressive heic avif webp; do
  printf '%s %s, ' "$(ls "$dir/$set" | wc -l)" "$set"
done
echo "photos in $dir"
