#!/bin/sh
# Renders the vector art under resources/art/ into the PNGs the resource trees
# compile in, each at its size and at twice that size (@2x, for high-DPI screens).
# The PNGs are committed; run this after changing an SVG. Needs rsvg-convert
# (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/../resources"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2; exit 1; }

# render SVG OUT.png [COLOUR]: OUT.png at the SVG's own size and OUT@2x.png at double it.
render() {
    src=$1; out=$2; colour=${3:-}
    mkdir -p "$(dirname "$out")"
    if [ -n "$colour" ]; then
        tmp=$(mktemp --suffix=.svg)
        sed "s/color=\"#[0-9A-Fa-f]*\"/color=\"$colour\"/" "$src" > "$tmp"
        src=$tmp
    fi
    rsvg-convert -z 1 -o "$out" "$src"
    rsvg-convert -z 2 -o "${out%.png}@2x.png" "$src"
    [ -n "$colour" ] && rm -f "$tmp"
    return 0
}

for svg in art/qss/*.svg; do
    render "$svg" "qss/psblack/$(basename "$svg" .svg).png"
done

# Tab icons: the normal state in the panel's muted text colour, the selected one
# in the style's highlight colour.
for svg in art/tabs/*.svg; do
    name=$(basename "$svg" .svg)
    render "$svg" "icon/$name.png" "#B4B4B4"
    render "$svg" "icon/${name}_highlight.png" "#00BB9E"
done

render art/update.svg icons/update.png
echo "rendered $(find qss/psblack icon icons -name '*.png' | wc -l) PNG files"
