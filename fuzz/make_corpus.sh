#!/bin/sh
# Writes small seed pictures for the fuzz targets into DIR/{jpeg,png,bmp} with
# ImageMagick (imagemagick package), which makes every variant the decoders handle.
set -eu
dir=${1:?usage: make_corpus.sh DIR}
mkdir -p "$dir/jpeg" "$dir/png" "$dir/bmp"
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
rm "$src"
