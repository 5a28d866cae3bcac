#!/usr/bin/env bash
# The main road: open a folder from the top bar, watch the grid fill, cull
# from the keyboard, and find every decision in the sidecars.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
for i in 0 1 2 3 4 5 6 7 8 9; do
  convert -size 480x320 "xc:rgb($((i * 20 + 30)),90,140)" "$DIR/IMG_$(printf %04d $((i + 1))).JPG"
done
JSON="$DIR/.vantelle.json"

# wait_entry NAME FIELD VALUE: waits (5 s) until the sidecar holds the value.
wait_entry() {
  local i
  for i in $(seq 1 50); do
    [ "$(vt_entry "$1" "$2")" == "$3" ] && break
    sleep 0.1
  done
  vt_assert_eq "$(vt_entry "$1" "$2")" "$3" "$1 $2 in .vantelle.json"
}
key() { vt_key "$@"; }  # one key per call: each lands in a frame of its own
shift_key() { vt_focus; xdotool keydown shift key "$1" keyup shift; sleep 0.25; }

vt_start VT_PICK_FOLDER="$DIR"

# The "Ouvrir un dossier" button: four places left of the view tabs; hovering it shows its tooltip.
vt_wait_text '^Grille$'
OPEN_X=$(vt_folder_button_x)
vt_move "$OPEN_X" 22
vt_wait_text '^Ouvrir un dossier$' 3
vt_click "$OPEN_X" 22
vt_wait_text '^shoot$'
vt_wait_text '^IMG_0006\.JPG$'
# Every thumbnail arrives; the pill leaves the status bar once none is missing.
vt_wait_no_text '^Miniatures ' 15
# The first cell shows its photo, rgb(30,90,140), not the empty square.
close_to() { # close_to "r,g,b" R G B: each channel within 6
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ $((r - $2)) -le 6 ] && [ $(($2 - r)) -le 6 ] && [ $((g - $3)) -le 6 ] && [ $(($3 - g)) -le 6 ] &&
    [ $((b - $4)) -le 6 ] && [ $(($4 - b)) -le 6 ]
}
vt_assert close_to "$(vt_shot_pixel 360 184)" 30 90 140
vt_assert_eq "$(vt_current_name)" "IMG_0001.JPG" "the first photo is current"
vt_assert vt_has_text '^1 / 10$'
vt_screenshot grid.png >/dev/null

# Eight steps right, one row down: (8 + 6) mod 10 = 4, whatever the column count.
for i in 1 2 3 4 5 6 7 8; do key Right; done
vt_assert_eq "$(vt_current_name)" "IMG_0009.JPG" "eight steps right"
key Down
vt_assert_eq "$(vt_current_name)" "IMG_0005.JPG" "Down moves by the row step of 6 and wraps"
key 5
wait_entry IMG_0005.JPG stars 5
vt_assert grep -q 'xmp:Rating="5"' "$DIR/IMG_0005.xmp"

# Shift with a digit labels; the same label again removes it.
shift_key 3
wait_entry IMG_0005.JPG color 3
vt_assert_eq "$(vt_entry IMG_0005.JPG stars)" "5" "a label leaves the rating"
shift_key 3
wait_entry IMG_0005.JPG color ""
vt_assert_eq "$(grep -c 'xmp:Label' "$DIR/IMG_0005.xmp")" "0" "no label in the XMP sidecar"
vt_screenshot rated.png >/dev/null

# X on the rated photo: the XMP rating becomes -1.
key x
wait_entry IMG_0005.JPG reject true
vt_assert grep -q 'xmp:Rating="-1"' "$DIR/IMG_0005.xmp"

# The sort chip names the order in force; rating order puts the 5 stars first.
first_caption() { awk -F'\t' '$1 < 275 && $2 > 280 && $2 < 300 { print $5; exit }' "$VT_DUMP"; }
chip_click() {
  local line
  line=$(vt_text_lines "$1" | head -n 1)
  vt_click $(( $(echo "$line" | cut -f1 | cut -d. -f1) + 5 )) $(( $(echo "$line" | cut -f2 | cut -d. -f1) + 6 ))
}
vt_assert_eq "$(first_caption)" "IMG_0001.JPG" "name order"
chip_click '^Nom$'
vt_wait_text '^Notes ↓$' 3
vt_assert_eq "$(first_caption)" "IMG_0005.JPG" "rating order"
vt_assert_eq "$(vt_current_name)" "IMG_0005.JPG" "the current photo follows the new order"
chip_click '^Notes ↓$'
vt_wait_text '^Nom$' 3
vt_assert_eq "$(first_caption)" "IMG_0001.JPG" "back to name order"

# T twice on a photo without a record leaves nothing to write.
key Right
vt_assert_eq "$(vt_current_name)" "IMG_0006.JPG" "next photo"
key t
wait_entry IMG_0006.JPG tagged true
key t
wait_entry IMG_0006.JPG tagged ""
vt_assert_eq "$(vt_entry IMG_0006.JPG stars)" "" "no record for IMG_0006"
vt_assert test ! -e "$DIR/IMG_0006.xmp"

# Typing a digit in the search field rates nothing.
SEARCH=$(vt_text_lines '^Rechercher…$' | head -n 1)
if [ -n "$SEARCH" ]; then
  SX=$(echo "$SEARCH" | cut -f1 | cut -d. -f1)
  SY=$(echo "$SEARCH" | cut -f2 | cut -d. -f1)
  vt_click $((SX + 10)) $((SY + 7))
  vt_type 3
  vt_wait_text '^1 / 1$' 3  # the digit went into the search: one photo matches
  vt_assert_eq "$(jq '[.entries[] | select(.stars == 3)] | length' "$JSON")" "0" "no photo rated 3 by typing"
  vt_assert_eq "$(vt_entry IMG_0006.JPG stars)" "" "typing leaves the current photo alone"
  key BackSpace
  key Escape
else
  vt_fail "no search field to type into"
fi

# A click selects a cell; a double-click opens the loupe, Escape comes back.
vt_click 568 184
vt_assert_eq "$(vt_current_name)" "IMG_0002.JPG" "a click selects the second cell"
vt_double_click 360 184
vt_wait_no_text '^IMG_0003\.JPG$' 3  # the grid's captions are gone
vt_assert_eq "$(vt_current_name)" "IMG_0001.JPG" "the loupe shows the double-clicked photo"
key Escape
vt_wait_text '^IMG_0003\.JPG$' 3

# An edit made within the save throttle is saved when the window closes.
NAME=$(vt_current_name)
vt_focus
xdotool key 1
sleep 0.15
xdotool key 2
sleep 0.1
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status after SIGTERM"
vt_assert_eq "$(vt_entry "$NAME" stars)" "2" "the last rating reaches the sidecar at exit"
vt_finish
