#!/bin/sh
# Writes small seed pictures for the fuzz targets into DIR/{jpeg,png,bmp,heif,webp}
# with ImageMagick (imagemagick package), heif-enc (libheif-examples) and cwebp and
# img2webp (webp), which make every variant the decoders handle.
set -eu
dir=${1:?usage: make_corpus.sh DIR}
mkdir -p "$dir/jpeg" "$dir/png" "$dir/bmp" "$dir/heif" "$dir/webp"
src="$dir/source.ppm"
convert -size 37x23 gradient:red-blue -fill green -draw "circle 10,10 15,15" "$src"
convert "$src" -quality 60 "$dir/jpeg/baseline.jpg"
convert "$src" -interlace JPEG -quality 60 "$dir/jpeg/progressive.jpg"
convert "$src" -colorspace Gray "$dir/jpeg/gray.jpg"
convert "$src" -colorspace CMYK "$dir/jpeg/cmyk.jpg"
convert "$src" -sampling-factor 4:4:4 -orient RightTop "$dir/jpeg/oriented.jpg"
convert "$src" "$dir/png/rgb.png"
convert "$src" -alpha set -channel A -evaluate set 50% "$dir/png/rgba.png"
convert "$src" -colors 16 "PNG8:$dir/png/palette.png"
convert "$src" -colorspace Gray -depth 16 "$dir/png/gray16.png"
convert "$src" -interlace PNG "$dir/png/interlaced.png"
convert "$src" "BMP3:$dir/bmp/rgb24.bmp"
convert "$src" -colors 200 -type Palette "BMP3:$dir/bmp/pal8.bmp"
convert "$src" -colors 200 -type Palette -compress RLE "BMP3:$dir/bmp/rle8.bmp"
convert "$src" -colors 12 -depth 4 -type Palette -compress RLE "BMP3:$dir/bmp/rle4.bmp"
convert "$src" -alpha set "BMP:$dir/bmp/argb.bmp"
convert "$src" -monochrome "BMP3:$dir/bmp/mono.bmp"
png="$dir/source.png"
convert "$src" -depth 8 "$png"
convert "$src" -depth 8 -alpha set -channel A -evaluate set 50% "$dir/alpha.png"
heif-enc -q 50 -o "$dir/heif/photo.heic" "$png" >/dev/null
heif-enc -q 50 -o "$dir/heif/alpha.heic" "$dir/alpha.png" >/dev/null
heif-enc -A -q 50 -o "$dir/heif/photo.avif" "$png" >/dev/null
heif-enc -A -q 50 -p chroma=444 -o "$dir/heif/chroma444.avif" "$png" >/dev/null
cwebp -quiet -q 50 "$png" -o "$dir/webp/lossy.webp"
cwebp -quiet -lossless "$dir/alpha.png" -o "$dir/webp/lossless_alpha.webp"
cwebp -quiet -q 50 -alpha_q 50 "$dir/alpha.png" -o "$dir/webp/lossy_alpha.webp"
img2webp -loop 0 -lossy "$png" -d 100 "$dir/alpha.png" -o "$dir/webp/animated.webp" >/dev/null 2>&1
rm "$src" "$png" "$dir/alpha.png"
