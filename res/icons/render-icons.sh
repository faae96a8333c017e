#!/bin/sh
# Renders the application icon's PNG sizes from dorvane.svg (run after changing the drawing;
# the PNGs are committed so a build needs no SVG renderer). Needs rsvg-convert (librsvg2-bin).
set -eu
cd "$(dirname "$0")"
if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" dorvane.svg -o "dorvane-$size.png"
done
