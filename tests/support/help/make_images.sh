#!/bin/sh
# Makes the small images that tests embed in help files. The outputs are
# committed, so the tests need no image tool to read them; the tests still
# use ImageMagick and netpbm as decoders to compare with.
# Run from this folder: sh make_images.sh
set -e
convert="/usr/bin/convert -limit thread 1"
cd images
$convert -size 13x7 gradient:'#ff2000-#0030ff' -colors 12 -type Palette -compress None BMP3:m4.bmp
$convert -size 16x7 -seed 5 plasma:fractal -colors 40 -type Palette -compress RLE BMP3:r8.bmp
$convert -size 16x7 gradient:'#10a040-#f0f000' -colors 30 GIF:m.gif
$convert -size 16x7 gradient:'#10a040-#f0f000' -colors 30 -interlace GIF GIF:mi.gif
