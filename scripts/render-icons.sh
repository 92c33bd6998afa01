#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (rsvg-convert, from librsvg2-bin).
# Run after editing src/gui/res/icons/vantle.svg, and commit the PNGs: the build uses them as
# they are (the window's icon and the hicolor theme's sizes), so it needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../src/gui/res/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" vantle.svg --output "vantle-$size.png"
done
