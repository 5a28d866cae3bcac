#!/usr/bin/env bash
# Comparing a burst of RAW+JPEG shots: three shots 0.3 s apart, each a CR2
# with an embedded preview and its JPEG, in colours of their own. With the
# second shot's CR2 current, C shows three panes, one per shot: the first
# shot's JPEG, the current CR2, the third shot's JPEG. The strip still lists
# all six files.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
# shot N SUBSEC JPEG_COLOUR RAW_COLOUR: IMG_000N.JPG and IMG_000N.CR2 taken at
# the same instant, each with its EXIF capture time; the CR2 with a 600 × 400
# preview.
shot() {
  local stem="$DIR/IMG_000$1"
  local tags=(-Make=Canon -Model="Canon EOS R6" -DateTimeOriginal="2024:05:01 10:00:00" -SubSecTimeOriginal="$2")
  convert -size 600x400 "xc:$3" "$stem.JPG"
  exiftool -q -overwrite_original "${tags[@]}" "$stem.JPG"
  convert -size 600x400 "xc:$4" "$VT_TMP/shot.png"
  vt_raw_with_preview "$stem.CR2" "$VT_TMP/shot.png" "${tags[@]}"
}
shot 5 000 '#d03030' '#e0d020'
shot 6 300 '#30b030' '#d030d0'
shot 7 600 '#3050d0' '#30d0d0'

# shown FILE: the pictures the middle row of the compare view crosses, left to
# right: each run of at least 40 pixels of one file's colour, by its name.
shown() {
  vt_pixel_row "$1" 400 260 1080 | awk -F, '
    function near(R, G, B) { return ($1 - R) ^ 2 < 900 && ($2 - G) ^ 2 < 900 && ($3 - B) ^ 2 < 900 }
    function flush() { if (n >= 40 && last != "-") out = out " " last }
    {
      name = "-"
      if (near(208, 48, 48)) name = "5.JPG"
      else if (near(224, 208, 32)) name = "5.CR2"
      else if (near(48, 176, 48)) name = "6.JPG"
      else if (near(208, 48, 208)) name = "6.CR2"
      else if (near(48, 80, 208)) name = "7.JPG"
      else if (near(48, 208, 208)) name = "7.CR2"
      if (name == last) { n++ } else { flush(); last = name; n = 1 }
    }
    END { flush(); print substr(out, 2) }'
}
shots_shown() { [ "$(shown "$(vt_screenshot compare.png)")" == "5.JPG 6.CR2 7.JPG" ]; }
# The compare captions: 11.5-point texts in the caption strip under the panes.
captions() {
  awk -F'\t' '$3 == "11.5" && $1 > 260 && $1 < 1080 && $2 > 700 && $2 < 748 && $5 ~ / \/ / { print $5 }' \
    "$VT_DUMP" 2>/dev/null | paste -sd'|'
}

vt_start VT_PICK_FOLDER="$DIR"
vt_wait_text '^Grille$'
vt_open_folder "$DIR"
vt_wait_text '^6 photos$' 20
vt_wait_no_text '^Miniatures ' 15

# Grouped, the burst shows by its first photo; open it in the strip and go to
# the second shot's CR2 (the strip lists CR2 before JPG).
vt_click_text '^Grouper rafales$'
grouped() { vt_nudge; [ "$(vt_count_on_row Rafales)" == 1 ]; }
vt_wait_for grouped
vt_assert_eq "$(vt_count_on_row Rafales)" "1" "one burst of three shots"
read -r x y < <(vt_cell_xy 'IMG_0005\.CR2')
vt_double_click_until "$x" "$y" vt_has_text '^RAFALE$' || vt_fail "the burst did not open in the strip"
vt_key Right Right
vt_wait_text '^IMG_0006\.CR2$'

vt_key c
vt_wait_text '^2 / 3  IMG_0006\.CR2$'
vt_assert_eq "$(captions)" "1 / 3  IMG_0005.JPG|2 / 3  IMG_0006.CR2|3 / 3  IMG_0007.JPG" \
  "one caption per shot"
vt_assert_eq "$(vt_text_colour '^2 / 3  IMG_0006\.CR2$')" "E7E9ECFF" "the current CR2's pane selected"
if vt_wait_for shots_shown; then vt_pass "three panes: a picture per shot"; else vt_fail "panes show: $(shown "$(vt_screenshot compare.png)")"; fi
vt_assert vt_has_text '^RAFALE$'
vt_assert vt_has_text '^6 photos$'  # the strip lists every file

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
