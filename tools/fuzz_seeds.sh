#!/bin/sh
# Makes the fuzz targets' seeds: small packs (sound and broken), tiny
# pictures of every decoder (the picture target's first byte picks the
# extension), the engine's own GIFs, the sample production's presets,
# timeline and scripts, the benchmark scripts, the jscode canvas scripts, the
# sample combos each with its icon behind a 0 byte, tiny clips of each codec
# and our models, and our Flash movies.
# Usage: tools/fuzz_seeds.sh SOURCE_DIR OUT_DIR PACK_TOOL GIFGEN COMBOGEN CLIPGEN MODELGEN SWFGEN
set -e
src=$1 out=$2 pack=$3 gifgen=$4 combogen=$5 clipgen=$6 modelgen=$7 swfgen=$8
rm -rf "$out"
mkdir -p "$out/pack" "$out/picture" "$out/gif" "$out/gif_engine" "$out/records" "$out/script" "$out/lines" \
    "$out/combo" "$out/clip" "$out/canvas" "$out/mk3d_3d" "$out/mk3d_3ds" "$out/mk3d_list" \
    "$out/vecwrl" "$out/poemviz"

members=$(mktemp -d)
trap 'rm -rf "$members"' EXIT
mkdir -p "$members/state.x" "$members/pictures"
cp "$src/data/pack/state.fenwater/intro.crs" "$members/state.x/"
printf 'a small member\r\n' > "$members/note.txt"
head -c 3000 /dev/zero > "$members/pictures/zeros.raw"
"$pack" --out "$out/pack/sound.dat" "$members" >/dev/null
for fault in crc version2 no-trailer truncated-directory; do
    "$pack" --fault "$fault" --out "$out/pack/$fault.dat" "$members" >/dev/null
done

# Extension index: tga bmp png jpg gif psd pic hdr.
if command -v convert >/dev/null 2>&1; then
    i=0
    for ext in tga bmp png jpg gif; do
        for spec in "gradient:red-blue" "xc:gray50"; do
            f="$members/p.$ext"
            convert -size 7x5 "$spec" "$f"
            { printf "\\$(printf '%03o' $i)"; cat "$f"; } > "$out/picture/$ext-$(echo "$spec" | tr -c 'a-z0-9' _).bin"
        done
        i=$((i + 1))
    done
    convert -size 6x4 gradient: -type Grayscale "$members/g.png"
    { printf '\002'; cat "$members/g.png"; } > "$out/picture/png-grey.bin"
    convert -size 6x4 gradient: -type Palette "$members/c.tga"
    { printf '\000'; cat "$members/c.tga"; } > "$out/picture/tga-palette.bin"
    # Frames tall enough for the clip player to decode in bands of rows:
    # sequential 4:2:0, progressive and grey.
    convert -size 24x200 gradient:red-blue -sampling-factor 2x2 -quality 80 "$members/t.jpg"
    { printf '\003'; cat "$members/t.jpg"; } > "$out/picture/jpg-tall.bin"
    convert -size 24x200 gradient:red-blue -interlace JPEG -quality 80 "$members/t.jpg"
    { printf '\003'; cat "$members/t.jpg"; } > "$out/picture/jpg-tall-progressive.bin"
    convert -size 24x200 gradient: -type Grayscale "$members/t.jpg"
    { printf '\003'; cat "$members/t.jpg"; } > "$out/picture/jpg-tall-grey.bin"
else
    echo "fuzz_seeds: ImageMagick's convert is missing; the picture target starts from nothing" >&2
fi

"$gifgen" --seeds "$out/gif" >/dev/null
# At the engine's limits: the same, and GIFs that ImageMagick wrote.
cp "$out"/gif/* "$out/gif_engine/"
cp "$src"/tests/gfxlib/gif/*.gif "$out/gif_engine/"

# A combo seed is its text, a 0 byte, then its icon; the target writes the
# icon as "icon.tga" (and "icon.png"), so the text names that.
"$combogen" --out "$members/combos" --dat "$members/combos" >/dev/null
for cmb in "$members"/combos/morphotrack/combos/*.cmb; do
    stem=${cmb%.cmb}
    { sed 's/^\$combo_icon,.*$/$combo_icon,icon.tga\r/' "$cmb"; printf '\000'; cat "$stem.tga"; } \
        > "$out/combo/$(basename "$stem").bin"
done
{ printf '$combo_name,plain\r\ninit\r\n\000'; cat "$members/combos/morphotrack/gui/wpe_combo_noicon.tga"; } \
    > "$out/combo/default-icon.bin"
if [ -f "$out/picture/png-grey.bin" ]; then
    { printf '$combo_icon,icon.png\r\ninit\r\nhue,40\r\n\000'; tail -c +2 "$out/picture/png-grey.bin"; } \
        > "$out/combo/png-icon.bin"
fi

"$clipgen" --seeds "$out/clip" >/dev/null

cp "$src"/data/pack/state.fenwater/*.crs "$out/records/"
cp "$src"/data/pack/state.fenwater/*.crs "$out/lines/"
cp "$src"/data/pack/*.js "$out/script/" 2>/dev/null || true
find "$src/data/pack" -name '*.js' -size -8k -exec cp {} "$out/script/" \;
cp "$src"/bench/script_*.js "$out/script/"
cp "$src"/data/pack/js/*.js "$out/canvas/"
# The models but the 30,000-face one, which is larger than a fuzz input.
"$modelgen" --out "$members/models"
for f in "$members"/models/3dview/*.3d "$members"/models/3dview/*.3ds; do
    case $f in *dense*) continue ;; esac
    cp "$f" "$out/mk3d_${f##*.}/"
done
cp "$members/models/3dview/list.txt" "$out/mk3d_list/"
# The sample movies, FWS and CWS.
mkdir -p "$out/swf"
if [ -n "$swfgen" ]; then
    "$swfgen" --out "$members/swf" --dat "$members/swf"
    cp "$members"/swf/swfplay/*.swf "$out/swf/"
fi
# vecwrl's four text files in small: paths, an outline, events, cities.
printf '9000,340,195,150,0,60,260\n9000,410,170,90,-60,120,320\n---\n8000,300,160,60,80,90,300\n' \
    > "$out/vecwrl/int.txt"
printf -- '-20,10\n-10,12\n-5,4,!\n0,0\n----\n30,-5\n35,-8\n----\n' > "$out/vecwrl/vvv2.txt"
printf 'ev1\tpl\t3017\t1\t2\t3\t4\t5\t8.5\tml\t2.6\t0\t0\t0\t0\t0\tbelt\tx\tm2.6\t12.5\t-40\n' \
    > "$out/vecwrl/seismic.txt"
printf '0,pl,KARANDA,land,1883168,7.16,-20.5\n1,pl,VELOMIR,land,13752740,-7.10,25.11\n' > "$out/vecwrl/cities.txt"
# A UTF-16 text with its mark, and parameter lines of the text visualiser.
printf '\377\376l\000o\000w\000 \000f\000e\000n\000.\000 \000r\000e\000e\000d\000s\000!\000' > "$out/poemviz/text.u16"
printf 'line,1\ncirc_full,1\nline_scale,-64\ncol2,10,20,30\nalfa_mid,1\nshift_x,2147483647\n' > "$out/poemviz/lines.txt"
touch "$out/stamp"
