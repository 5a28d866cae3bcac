#!/bin/bash
# The loupe's tools and live develop: the "Hautes" tint over clipped red only,
# "Exposition" changing the loupe image while dragged and the full-size develop
# arriving after release, and "Auto" writing its settings to the XMP sidecar
# once, so a manual change made afterwards survives a tour of four other photos.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
# 1200 × 800: the left half pure red (250,0,0), the right half mid-grey, and a
# white line two pixels wide at columns 901-902. The 400-pixel copy keeps every
# third column (900, 903, ...), so the line shows in the full-size image only.
convert -size 600x800 xc:'rgb(250,0,0)' -size 600x800 xc:'rgb(128,128,128)' +append \
  -fill white -draw 'rectangle 901,0 902,799' -quality 100 -sampling-factor 1x1 "$PHOTOS/a_half.jpg"
convert -size 600x400 xc:'rgb(128,128,128)' -quality 100 "$PHOTOS/b_grey.jpg"
for n in c d e f; do convert -size 600x400 gradient:gray30-gray70 "$PHOTOS/$n.jpg"; done

# track_start LABEL: a point just inside the left end of the row's slider track.
track_start() {
  local pos
  pos=$(vt_text_origin "$1")
  printf '%d %d\n' $(( ${pos% *} + 90 )) $(( ${pos#* } + 7 ))
}
# max_grey SHOT X0 X1 Y: the largest green value along a row segment.
max_grey() {
  convert "$1" -crop "$(( $3 - $2 ))x1+$2+$4" -format '%[fx:int(255*maxima.g)]' info:
}
channel() { # channel "r,g,b" INDEX
  cut -d, -f"$2" <<<"$1"
}
contrast_is() { [ "$(vt_value_on_row Contraste)" = "$1" ]; }
contrast_is_not() { [ "$(vt_value_on_row Contraste)" != "$1" ]; }

vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^PELLICULE$'
read -r x y < <(vt_text_origin 'Ouvrir un dossier…')
vt_click "$((x + 10))" "$((y + 6))"
vt_wait_text '^6 photos$'

# The first photo in the loupe. The 1200 × 800 preview fills the 820 × 664 view
# at (260, 84) as 820 × 546.7 from y 142.7: the red half spans x 260-670, the
# grey half 670-1080, the white line x 876-877.
vt_key Return
vt_wait_text '^a_half\.jpg$'
vt_wait_no_text '^Chargement'
red_shown() { local p; p=$(vt_shot_pixel 465 500); [ "$(channel "$p" 1)" -gt 235 ] && [ "$(channel "$p" 2)" -lt 20 ]; }
vt_wait_for red_shown
shot=$(vt_screenshot plain.png)
red=$(vt_pixel "$shot" 465 500)
vt_assert_eq "$(( $(channel "$red" 1) > 235 && $(channel "$red" 2) < 20 ))" 1 "red half untinted ($red)"
vt_assert_eq "$(( $(max_grey "$shot" 866 888 500) > 200 ))" 1 "the thin line shows in the preview"

# "Hautes": the red half (250 > 247 in every pixel) is tinted white at alpha
# 220; the grey half is not clipped and stays grey.
vt_click_text '^Hautes$'
tinted() { [ "$(channel "$(vt_shot_pixel 465 500)" 2)" -gt 200 ]; }
vt_wait_for tinted
shot=$(vt_screenshot hautes.png)
for px in "300 200" "465 500" "640 680"; do
  # shellcheck disable=SC2086
  p=$(vt_pixel "$shot" $px)
  vt_assert_eq "$(( $(channel "$p" 1) > 245 && $(channel "$p" 2) > 200 && $(channel "$p" 3) > 200 ))" 1 \
    "white tint over the red half at $px ($p)"
done
for px in "700 200" "800 500" "1040 680"; do
  # shellcheck disable=SC2086
  p=$(vt_pixel "$shot" $px)
  vt_assert_eq "$p" "128,128,128" "no tint over the grey half at $px"
done
vt_assert_eq "$(vt_text_colour '^Hautes$')" "DCDCDCFF" "Hautes label in its on colour"
vt_click_text '^Hautes$'
hautes_off() { [ "$(vt_text_colour '^Hautes$')" != "DCDCDCFF" ]; }
vt_wait_for hautes_off

# "Exposition" pressed at the left end of its track and held: the quick develop
# of the 400-pixel copy is shown at once (darker, without the thin line); no
# full-size develop runs while the slider is held.
read -r x y < <(track_start Exposition)
xdotool mousemove "$x" "$y"; sleep 0.1
xdotool mousedown 1; sleep 0.1
xdotool mousemove "$((x + 3))" "$y"
darkened() { [ "$(channel "$(vt_shot_pixel 800 500)" 2)" -lt 90 ]; }
vt_wait_for darkened
shot=$(vt_screenshot dragging.png)
grey=$(channel "$(vt_pixel "$shot" 800 500)" 2)
vt_assert_eq "$(( grey < 90 ))" 1 "the loupe darkens while the slider is held ($grey)"
line=$(max_grey "$shot" 866 888 500)
vt_assert_eq "$(( line < grey + 15 ))" 1 "quick develop while dragging: no thin line ($line)"
xdotool mouseup 1
full_size_shown() {
  shot=$(vt_screenshot released.png)
  grey=$(channel "$(vt_pixel "$shot" 800 500)" 2)
  line=$(max_grey "$shot" 866 888 500)
  [ "$line" -gt $((grey + 30)) ]
}
vt_wait_nudged 10 full_size_shown
vt_assert_eq "$(( grey < 90 ))" 1 "still developed after release ($grey)"
vt_assert_eq "$(( line > grey + 30 ))" 1 "full-size develop after release: the thin line is back ($line)"
expo=$(vt_value_on_row Exposition)
vt_assert_eq "$(awk -v v="$expo" 'BEGIN { print (v < -0.5) }')" 1 "Exposition moved ($expo)"

# "Auto" on the flat grey photo: its automatic settings replace the (none) it
# had; a culling key then saves them to its XMP sidecar.
vt_key Right
vt_wait_text '^b_grey\.jpg$'
vt_click_text '^Auto$'
vt_wait_nudged 20 contrast_is "+24"
vt_assert_eq "$(vt_value_on_row Contraste)" "+24" "automatic contrast shown"
vt_screenshot auto.png >/dev/null
vt_key 3
if vt_wait_file_text "$PHOTOS/b_grey.xmp" 'xmp:Rating="3"' 5; then vt_pass "b_grey.xmp saved"; else vt_fail "b_grey.xmp not saved"; fi
for attr in 'crs:Exposure2012="-0.06"' 'crs:Whites2012="\+100"' 'crs:Blacks2012="-100"' \
  'crs:Contrast2012="\+24"' 'crs:Vibrance="\+15"' 'crs:Saturation="\+10"'; do
  vt_assert grep -Eq "$attr" "$PHOTOS/b_grey.xmp"
done
vt_assert_eq "$(grep -Ec 'crs:(Highlights2012|Shadows2012|Tint|Texture2012|Clarity2012|Dehaze)=' "$PHOTOS/b_grey.xmp")" 0 \
  "no automatic value that is zero is written"

# A manual change, then four other photos with "Auto" on, and back: the
# automatic develop is not applied a second time.
read -r x y < <(track_start Contraste)
vt_click "$x" "$y"
manual=$(vt_value_on_row Contraste)
vt_assert_eq "$(awk -v v="$manual" 'BEGIN { print (v < -50) }')" 1 "Contraste set by hand ($manual)"
for n in c d e f; do
  vt_key Right
  vt_wait_text "^$n\\.jpg\$"
  vt_wait_nudged 20 contrast_is_not "0"
  vt_assert_eq "$(vt_value_on_row Contraste | grep -c '^+[1-9]')" 1 "$n.jpg developed automatically"
done
vt_key Left Left Left Left
vt_wait_text '^b_grey\.jpg$'
sleep 1.5  # a settle: the check below is that nothing replaces the manual setting
vt_assert_eq "$(vt_value_on_row Contraste)" "$manual" "the manual change is kept"
vt_screenshot back.png >/dev/null
vt_key 4
if vt_wait_file_text "$PHOTOS/b_grey.xmp" 'xmp:Rating="4"' 5; then vt_pass "b_grey.xmp saved again"; else vt_fail "b_grey.xmp not saved again"; fi
vt_assert grep -q "crs:Contrast2012=\"$manual\"" "$PHOTOS/b_grey.xmp"
vt_assert vt_running

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_assert grep -q "crs:Contrast2012=\"$manual\"" "$PHOTOS/b_grey.xmp"
vt_assert grep -q 'crs:Exposure2012="-0.06"' "$PHOTOS/b_grey.xmp"
vt_finish
