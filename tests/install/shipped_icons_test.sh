#!/usr/bin/env bash
# The icons in packaging/icons are what tools/iconmake draws now, pixel for pixel.
# Usage: shipped_icons_test.sh ICONMAKE SOURCE_DIR
set -euo pipefail
iconmake=$1
shipped=$2/packaging/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$iconmake" "$work"
made=$(cd "$work" && find . -name '*.png' | sort)
[ "$made" = "$(cd "$shipped" && find . -name '*.png' | sort)" ] ||
  { echo "the shipped icons are not the ones iconmake makes; regenerate them (see iconmake.cpp)" >&2; exit 1; }
for icon in $made; do
  cmp -s <(convert "$work/$icon" rgba:-) <(convert "$shipped/$icon" rgba:-) ||
    { echo "$icon differs from what iconmake draws; regenerate it (see iconmake.cpp)" >&2; exit 1; }
done
echo "shipped icons test passed"
