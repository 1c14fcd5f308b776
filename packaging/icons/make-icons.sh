#!/usr/bin/env bash
# Draws the icons of the two programs from one set of shapes (on a 256-unit
# grid): an open book, a red A on the left page, lines of text on the right,
# the spine in yellow.
#   program  the program's: the book on a blue ground, three lines of text
#   editor   the editor's: the book on a green ground, two lines and an
#            orange pencil across the right page; written into editor/
# Without an argument both. Writes the scalable icon and the PNG sizes of the
# hicolor theme. Needs ImageMagick; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"

shapes() { # $1: program|editor, $2: scale factor from the 256 grid, $3: svg|im
    awk -v icon="$1" -v s="$2" -v mode="$3" '
    function p(x) { return sprintf("%.2f", x * s) }
    function rect(x, y, w, h, r, fill) {
        if (mode == "svg") printf "  <rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" rx=\"%s\" fill=\"%s\"/>\n", p(x), p(y), p(w), p(h), p(r), fill
        else printf "-fill \047%s\047 -draw \"roundrectangle %s,%s %s,%s %s,%s\" ", fill, p(x), p(y), p(x + w), p(y + h), p(r), p(r)
    }
    function poly(pts, fill,   n, a, i, out) {
        n = split(pts, a, " ")
        out = ""
        for (i = 1; i <= n; i += 2) out = out p(a[i]) "," p(a[i + 1]) " "
        if (mode == "svg") printf "  <polygon points=\"%s\" fill=\"%s\"/>\n", out, fill
        else printf "-fill \047%s\047 -draw \"polygon %s\" ", fill, out
    }
    BEGIN {
        rect(0, 0, 256, 256, 36, icon == "editor" ? "#0d5c3a" : "#0b1f7a")
        poly("28 60 124 44 124 212 28 224", "#ffffff")
        poly("132 44 228 60 228 224 132 212", "#ffffff")
        rect(122, 40, 12, 176, 3, "#f5d20a")
        poly("50 196 72 84 92 84 114 192 96 194 90 166 70 168 66 198", "#e0201b")
        poly("74 148 88 146 81 110", "#ffffff")
        rect(148, 82, 62, 10, 4, "#1c8a2a")
        rect(148, 118, 62, 10, 4, "#1c8a2a")
        if (icon == "editor") {
            poly("206 56 236 86 164 196 134 166", "#f08a12")
            poly("134 166 164 196 120 212", "#f3d9a4")
            poly("128 186 140 198 120 212", "#333333")
            poly("206 56 236 86 228 98 198 68", "#d04a6a")
        } else {
            rect(148, 154, 62, 10, 4, "#1c8a2a")
        }
    }'
}

draw() { # $1: program|editor
    local icon=$1 name folder
    case $icon in
    program) name=org.lexivox.Lexivox folder=. ;;
    editor) name=org.lexivox.Editor folder=editor ;;
    *) echo "usage: $0 [program|editor]" >&2; exit 2 ;;
    esac
    mkdir -p "$folder"
    {
        echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
        shapes "$icon" 1 svg
        echo '</svg>'
    } > "$folder/$name.svg"
    for size in 16 24 32 48 64 128 256; do
        eval convert -size "${size}x${size}" xc:none $(shapes "$icon" "$(echo "$size / 256" | bc -l)" im) \
            -strip "PNG32:$folder/${size}x${size}.png"
    done
}

if [[ $# -eq 0 ]]; then
    draw program
    draw editor
else
    draw "$1"
fi
