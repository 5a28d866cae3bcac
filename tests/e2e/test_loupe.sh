#!/bin/bash
# The strip's burst mode and "✓ Garder cette photo", the compare captions, and
# the crop tool writing (or, on Escape, not writing) the XMP sidecar.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
# A burst of five photos 200 ms apart, then one photo ten seconds later.
colours=(firebrick orange gold seagreen steelblue)
for i in 1 2 3 4 5; do
  convert -size 600x400 "xc:${colours[$((i - 1))]}" "$PHOTOS/b$i.jpg"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:00" \
    -SubSecTimeOriginal="$(( (i - 1) * 200 ))" "$PHOTOS/b$i.jpg"
done
# 600 × 400: the left 400 columns red, the right 200 blue, so a 1:1 crop at the
# left shows no blue.
convert -size 400x400 xc:'#d02020' -size 200x400 xc:'#2040d0' +append "$PHOTOS/z.jpg"
exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:10" "$PHOTOS/z.jpg"
# A JPEG start marker and nothing decodable after it (and no capture time).
{ printf '\377\330\377\340'; head -c 600 /dev/zero; } >"$PHOTOS/x_broken.jpg"


vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^PELLICULE$'
vt_assert vt_has_text '^0 photos$'
read -r x y < <(vt_text_pos '^Ouvrir un dossier' 10)
vt_click "$x" "$y"
vt_wait_text '^7 photos$'
vt_wait_text '^b2\.jpg$'

# Double-click the second photo of the burst: loupe, strip in burst mode. The
# bursts are grouped once every photo's EXIF data is read; until then the
# double-click opens the loupe alone, and Escape goes back to try again.
read -r x y < <(vt_cell_xy 'b2\.jpg')
for attempt in 1 2 3 4 5 6; do
  vt_double_click "$x" "$y"
  for i in $(seq 1 20); do vt_has_text '^RAFALE$' && break; sleep 0.1; done
  vt_has_text '^RAFALE$' && break
  vt_key Escape
  sleep 1
done
vt_wait_text '^RAFALE$'
vt_assert vt_has_text '^5 photos$'
vt_assert vt_has_text '^✓ Garder cette photo$'
vt_assert_eq "$(vt_text_colour '^RAFALE$')" "6EA8FFFF" "burst title in the accent colour"
vt_assert vt_has_text '^05$'
vt_key Right
vt_wait_text '^b3\.jpg$'  # the information box follows the burst's third photo
vt_assert vt_has_text '^100%$'
vt_wheel 670 416 -1  # one notch up: e^0.25 = 1.284
vt_wait_text '^128%$'
vt_double_click 670 416
vt_wait_text '^100%$'
vt_screenshot burst.png >/dev/null

read -r x y < <(vt_text_pos '^✓ Garder cette photo$' 10)
vt_click "$((x + 40))" "$y"
vt_wait_file_text "$PHOTOS/b1.xmp" 'xmp:Rating="-1"' 5
for n in b1 b2 b4 b5; do
  vt_assert_eq "$(vt_entry "$n.jpg" reject "$PHOTOS")" "true" "$n rejected in .vantelle.json"
  vt_assert grep -q 'xmp:Rating="-1"' "$PHOTOS/$n.xmp"
done
vt_assert_eq "$(vt_entry b3.jpg reject "$PHOTOS")" "" "the kept photo has no record"
vt_assert test ! -e "$PHOTOS/b3.xmp"

# Compare the burst: four panes from the second photo, the third selected.
vt_key c
vt_wait_text '^3 / 5  b3\.jpg$'
vt_assert vt_has_text '^2 / 5  b2\.jpg  ✗$'
vt_assert vt_has_text '^5 / 5  b5\.jpg  ✗$'
vt_assert_eq "$(vt_text_colour '^3 / 5  b3\.jpg$')" "E7E9ECFF" "selected caption is bright"
vt_assert_eq "$(vt_text_colour '^4 / 5  b4\.jpg  ✗$')" "A3A9B2FF" "other captions are secondary"
vt_screenshot compare.png >/dev/null
# A click on the third pane (820 points across four panes: 199 wide, 8 apart) selects it.
vt_click 770 400
vt_wait_text '^4 / 5  b4\.jpg  ✗$'
for i in $(seq 1 20); do
  [ "$(vt_text_colour '^4 / 5  b4\.jpg  ✗$')" == "E7E9ECFF" ] && break
  sleep 0.1
done
vt_assert_eq "$(vt_text_colour '^4 / 5  b4\.jpg  ✗$')" "E7E9ECFF" "clicked pane selected"
vt_assert_eq "$(vt_text_colour '^3 / 5  b3\.jpg$')" "A3A9B2FF" "former pane no longer selected"
vt_key Escape
vt_wait_no_text '^3 / 5  b3\.jpg$'

# A photo that cannot be decoded says so instead of loading forever.
read -r x y < <(vt_cell_xy 'x_broken\.jpg')
vt_double_click "$x" "$y"
vt_wait_text '^Aperçu indisponible$'
vt_assert_eq "$(vt_has_text '^Chargement' && echo yes || echo no)" "no" "no loading text for a failed preview"
vt_key Escape

# The single photo, next to the broken one (its grid row lies under the strip):
# open it in the loupe and crop it 1:1.
vt_key Right Return
vt_wait_text '^PELLICULE$'
vt_wait_text '^z\.jpg$'
vt_wait_no_text '^Chargement'  # the photo is shown: the crop tool opens on it
vt_key r
vt_wait_text '^Libre$'
vt_assert vt_has_text '^Glisser les angles ou l.intérieur · R/Entrée valider · Échap annuler$'
read -r x y < <(vt_text_pos '^1:1$' 10)
vt_click "$x" "$y"
vt_screenshot crop_mode.png >/dev/null
read -r x y < <(vt_text_pos '^OK$' 10)
vt_click "$x" "$y"
vt_wait_no_text '^Libre$'
if vt_wait_file_text "$PHOTOS/z.xmp" 'crs:HasCrop="True"' 5; then vt_pass "z.xmp has a crop"; else vt_fail "z.xmp has no crop"; fi
vt_assert grep -q 'crs:CropLeft="0.000000"' "$PHOTOS/z.xmp"
vt_assert grep -q 'crs:CropTop="0.000000"' "$PHOTOS/z.xmp"
vt_assert grep -q 'crs:CropRight="0.666667"' "$PHOTOS/z.xmp"
vt_assert grep -q 'crs:CropBottom="1.000000"' "$PHOTOS/z.xmp"
# The loupe now shows the red square only: no blue anywhere along its middle row.
blue_in() {
  convert "$1" -crop 700x1+300+420 -format '%c' histogram:info: |
    awk -F'[(,)]' '$4 + 0 > 150 && $2 + 0 < 100 { n++ } END { print n + 0 }'
}
cropped_drawn() { [ "$(blue_in "$(vt_screenshot cropped.png)")" == 0 ]; }
vt_wait_for cropped_drawn
vt_assert_eq "$(blue_in "$(vt_screenshot cropped.png)")" "0" "no blue column left in the cropped loupe"

# Dragging the bottom-right handle. In crop mode the 820 × 664 view at (260, 84)
# keeps the handles' reach (14) clear of its edges, of the buttons' row (down
# to y 116) and of the zoom box (from y 698): the 600 × 400 photo fits the box
# (274, 130)-(1066, 684) as 792 × 528 at (274, 143), so the crop's bottom-right
# corner is at (802, 671); 79 points to the left is 0.1 of the width, less
# 0.2 point (the right edge at 0.5669).
CROP_RIGHT='crs:CropRight="0\.56[67][0-9]{3}"'
vt_key r
vt_wait_text '^Libre$'
xdotool mousemove 802 671; sleep 0.2
xdotool mousedown 1; sleep 0.2
for x in 792 772 752 732 723; do xdotool mousemove "$x" 671; sleep 0.1; done
sleep 0.2
xdotool mouseup 1; sleep 0.3
read -r x y < <(vt_text_pos '^OK$' 10)
vt_click "$x" "$y"
vt_wait_no_text '^Libre$'
if vt_wait_file_text "$PHOTOS/z.xmp" "$CROP_RIGHT" 5; then vt_pass "dragged crop saved"; else vt_fail "dragged crop not saved: $(grep -o 'crs:Crop[A-Za-z]*="[^"]*"' "$PHOTOS/z.xmp" | tr '\n' ' ')"; fi
vt_assert grep -q 'crs:CropBottom="1.000000"' "$PHOTOS/z.xmp"

# Escape leaves crop mode without storing: a later save still writes that crop.
vt_key r
vt_wait_text '^Libre$'
read -r x y < <(vt_text_pos '^16:9$' 10)
vt_click "$x" "$y"
vt_key Escape
vt_wait_no_text '^Libre$'
vt_key 3  # a rating change makes the next save rewrite the sidecar
vt_wait_file_text "$PHOTOS/z.xmp" 'xmp:Rating="3"' 5
vt_assert grep -Eq "$CROP_RIGHT" "$PHOTOS/z.xmp"
vt_assert grep -q 'crs:CropBottom="1.000000"' "$PHOTOS/z.xmp"
vt_assert vt_running

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
