#!/usr/bin/env bash
# Keys typed faster than the frames: every rating lands on the photo it was
# typed for, in a small folder and while a large one is still loading; G and L
# switch the views.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

# A few small JPEGs, copied under the camera's names.
SRC="$VT_TMP/src"
mkdir -p "$SRC"
for c in 0 1 2 3; do convert -size 160x120 "xc:rgb($((c * 50 + 40)),90,140)" "$SRC/$c.jpg"; done
# fill DIR COUNT: IMG_0001.JPG … IMG_<COUNT>.JPG
fill() {
  mkdir -p "$1"
  local i
  for i in $(seq 1 "$2"); do cp "$SRC/$((i % 4)).jpg" "$1/$(printf 'IMG_%04d.JPG' "$i")"; done
}
SMALL="$VT_TMP/small"
LARGE="$VT_TMP/large"
fill "$SMALL" 10
fill "$LARGE" 3000

# expect_ratings DIR: IMG_0001 has 3 stars, IMG_0002 4, IMG_0003 5, IMG_0004 none.
expect_ratings() {
  local i
  for i in $(seq 1 50); do
    [ "$(vt_stars IMG_0003.JPG "$1")" == 5 ] && break
    sleep 0.1
  done
  vt_assert_eq "$(vt_stars IMG_0001.JPG "$1")" 3 "$2: IMG_0001 rated 3"
  vt_assert_eq "$(vt_stars IMG_0002.JPG "$1")" 4 "$2: IMG_0002 rated 4"
  vt_assert_eq "$(vt_stars IMG_0003.JPG "$1")" 5 "$2: IMG_0003 rated 5"
  vt_assert_eq "$(vt_stars IMG_0004.JPG "$1")" "" "$2: IMG_0004 not rated"
}
# open DIR COUNT: opens DIR from the top bar; waits for its first photo.
open() {
  vt_open_folder "$1"
  vt_wait_text "^1 / $2\$" 20
  vt_wait_text '^IMG_0001\.JPG$'
}
# type_burst: "3 Right 4 Right 5" in one burst, no delay between the keys. The
# windowing library drops a second press of one key stamped with the same
# millisecond as the first (its guard against the input method's duplicates),
# which no hand can type but a delay-free xdotool does: 2 ms part the two
# Rights, far less than a frame.
type_burst() { vt_focus; xdotool key --delay 0 3 Right 4 sleep 0.002 key --delay 0 Right 5; }

vt_start
vt_wait_text '^Grille$'

open "$SMALL" 10
vt_wait_no_text '^Miniatures ' 15
type_burst
expect_ratings "$SMALL" "idle folder"
vt_wait_text '^3 / 10$' 5

# G and L are the view tabs (the chosen one in the text colour): L, then R
# opens the crop tool; G returns to the grid.
tab_chosen() { [ "$(vt_text_colour "^$1\$")" == E7E9ECFF ]; }
vt_assert tab_chosen Grille
vt_key l
vt_assert vt_wait_for tab_chosen Loupe
vt_key r
vt_wait_text '^Libre$' 10
vt_key g
vt_assert vt_wait_for tab_chosen Grille
vt_wait_no_text '^Libre$' 10

open "$LARGE" 3000
# The thumbnails still stream in while the keys arrive.
vt_assert vt_has_text '^Miniatures '
type_burst
expect_ratings "$LARGE" "loading folder"
vt_wait_text '^3 / 3000$' 5
vt_screenshot large.png >/dev/null

vt_assert vt_running
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
