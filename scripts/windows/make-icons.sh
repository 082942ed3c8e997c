#!/usr/bin/env bash
# Renders the window icons (window/win32/resources/*.ico) from our own
# tarnwick.svg with ImageMagick. The .ico files are kept in the tree, so the
# build itself needs no ImageMagick; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/../../window/win32/resources"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 20 24 32 48 64 256; do
  convert -background none -density 384 tarnwick.svg -resize "${size}x${size}" "PNG32:$tmp/$size.png"
done
convert "$tmp"/{256,64,48,32,24,16}.png tarnwick.ico
convert "$tmp"/{32,20,16}.png tarnwick-small.ico
identify tarnwick.ico tarnwick-small.ico
