#!/usr/bin/env bash
# A photographer's RAW+JPEG shots: three shots 0.3 s apart and one single
# shot, each a NEF and its JPEG. A pair is one shot: the folder holds one
# burst, not one per pair, and "Grouper rafales" hides neither photo of the
# single shot. Keeping the middle shot's JPEG in the strip keeps its RAW too
# and rejects both other shots' photos, in `.vantelle.json` and in the XMP
# sidecar each pair shares alike.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
# shot N TIME SUBSEC COLOUR: IMG_000N.JPG and IMG_000N.NEF taken at the same
# instant. The NEF is TIFF-based, as a camera's is, with its EXIF capture
# time (and no preview the program could show).
shot() {
  local stem="$DIR/IMG_000$1"
  convert -size 600x400 "xc:$4" "$stem.JPG"
  convert -size 64x48 xc:gray50 "$VT_TMP/raw.tif"
  for f in "$stem.JPG" "$VT_TMP/raw.tif"; do
    exiftool -q -overwrite_original -Make=NIKON -Model=D750 -DateTimeOriginal="2024:05:01 $2" \
      -SubSecTimeOriginal="$3" "$f"
  done
  mv "$VT_TMP/raw.tif" "$stem.NEF"
}
shot 1 10:00:00 000 firebrick
shot 2 10:00:00 300 orange
shot 3 10:00:00 600 gold
shot 4 10:00:05 000 seagreen

JSON="$DIR/.vantelle.json"
json_reject() { jq -r --arg n "$1" '.entries[$n].reject // false' "$JSON" 2>/dev/null; }
xmp_rating() { exiftool -n -s3 -XMP-xmp:Rating "$DIR/$1" 2>/dev/null; }
# The grid's captions (11.5-point names above the strip), in drawing order.
captions() {
  awk -F'\t' '$3 == "11.5" && $1 > 260 && $2 < 740 && $5 ~ /^IMG_/ { print $5 }' "$VT_DUMP" 2>/dev/null |
    paste -sd' '
}
# count_on_row LABEL: the number drawn on the left panel's row of LABEL.
count_on_row() {
  local y
  y=$(vt_text_lines "$1" | awk -F'\t' '$1 < 260 { print $2; exit }')
  [ -n "$y" ] || return 0
  awk -F'\t' -v y="$y" '$5 ~ /^[0-9]+$/ && $1 > 100 && $1 < 260 && $2 - y < 5 && y - $2 < 5 { print $5; exit }' "$VT_DUMP"
}
# bar_name: the file name the status bar shows (secondary colour, below the strip).
bar_name() { awk -F'\t' '$2 > 860 && $4 == "A3A9B2FF" && $5 ~ /^IMG_/ { print $5; exit }' "$VT_DUMP"; }
bar_is() { [ "$(bar_name)" == "$1" ]; }
captions_are() { nudge; [ "$(captions)" == "$1" ]; }
# nudge: a frame for the throttled save and the regrouping.
nudge() { xdotool mousemove_relative -- $((RANDOM % 2 * 2 - 1)) 0; }

vt_start VT_PICK_FOLDER="$DIR"
vt_wait_text '^Grille$'
vt_open_folder "$DIR"
vt_wait_text '^8 photos$' 20
vt_wait_no_text '^Miniatures ' 15

# Grouped: the burst of three shots shows by its first photo, the single
# shot by both of its photos; "Rafales" counts one burst.
vt_click_text '^Grouper rafales$'
grouped() { nudge; [ "$(captions)" == "IMG_0001.JPG IMG_0004.JPG IMG_0004.NEF" ] && [ "$(count_on_row '^Rafales$')" == 1 ]; }
vt_wait_for grouped
vt_assert_eq "$(captions)" "IMG_0001.JPG IMG_0004.JPG IMG_0004.NEF" "the burst by its first photo, the single pair whole"
vt_assert_eq "$(count_on_row '^Rafales$')" "1" "one burst, not one per pair"
vt_assert_eq "$(vt_text_lines '^6$' | awk -F'\t' '$3 == "10.5"' | wc -l)" 1 "the burst's badge counts its six photos"
vt_screenshot grouped.png >/dev/null

# The burst in the strip: every photo of each shot, JPEG before NEF. The
# third is the middle shot's JPEG.
read -r x y < <(vt_cell_xy 'IMG_0001\.JPG')
vt_double_click "$x" "$y"
vt_wait_text '^RAFALE$'
vt_assert vt_has_text '^6 photos$'
vt_key Right
vt_key Right
vt_wait_for bar_is IMG_0002.JPG
vt_assert_eq "$(bar_name)" "IMG_0002.JPG" "the middle shot's JPEG selected"
vt_click_text '^✓ Garder cette photo$'

kept() {
  nudge
  [ "$(json_reject IMG_0001.NEF)" == true ] && [ "$(xmp_rating IMG_0003.xmp)" == "-1" ] &&
    [ "$(xmp_rating IMG_0001.xmp)" == "-1" ]
}
vt_wait_for kept
vt_screenshot kept.png >/dev/null
for n in IMG_0001.JPG IMG_0001.NEF IMG_0003.JPG IMG_0003.NEF; do
  vt_assert_eq "$(json_reject $n)" true "$n rejected in .vantelle.json"
done
for n in IMG_0002.JPG IMG_0002.NEF IMG_0004.JPG IMG_0004.NEF; do
  vt_assert_eq "$(json_reject $n)" false "$n not rejected in .vantelle.json"
done
# One sidecar per pair, saying what the records of both its photos say.
for n in IMG_0001 IMG_0003; do vt_assert_eq "$(xmp_rating $n.xmp)" "-1" "$n.xmp: a reject"; done
for n in IMG_0002 IMG_0004; do
  [ "$(xmp_rating $n.xmp)" != "-1" ]
  vt_assert_eq "$?" 0 "$n.xmp: no reject"
done

# Rejects hidden, grouping off: both photos of the kept shot are left, beside the single pair.
vt_key Escape
vt_click_text '^Masquer les rejets$'
vt_click_text '^Grouper rafales$'
vt_wait_for captions_are "IMG_0002.JPG IMG_0002.NEF IMG_0004.JPG IMG_0004.NEF"
vt_assert_eq "$(captions)" "IMG_0002.JPG IMG_0002.NEF IMG_0004.JPG IMG_0004.NEF" "the kept shot whole"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
