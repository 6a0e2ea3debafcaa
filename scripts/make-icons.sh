#!/bin/sh
# Renders the application icon from its source, packaging/icon/access2csv.svg, into the files
# that the builds take: PNGs for the Linux desktop and a multi-size ICO for the .exe files. The
# results are kept in the repository, so a build needs no ImageMagick; run this after changing
# the drawing. Needs ImageMagick (Debian: imagemagick).
set -e
cd "$(dirname "$0")/../packaging/icon"

# No time stamps in the files, so that rendering the same drawing gives the same bytes.
png() {
  convert -background none -density 96 access2csv.svg -resize "$1x$1" -depth 8 -strip \
    -define png:exclude-chunks=date,time "PNG32:$2"
}

for size in 16 24 32 48 64 128 256; do
  png "$size" "/tmp/access2csv-icon-$size.png"
done
cp /tmp/access2csv-icon-48.png access2csv-48.png
cp /tmp/access2csv-icon-256.png access2csv-256.png
convert /tmp/access2csv-icon-16.png /tmp/access2csv-icon-24.png /tmp/access2csv-icon-32.png \
  /tmp/access2csv-icon-48.png /tmp/access2csv-icon-64.png /tmp/access2csv-icon-256.png \
  access2csv.ico
for size in 16 24 32 48 64 128 256; do rm -f "/tmp/access2csv-icon-$size.png"; done
ls -l access2csv-48.png access2csv-256.png access2csv.ico
