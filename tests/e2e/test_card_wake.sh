#!/usr/bin/env bash
# A memory card inserted while the window sits idle, the pointer still, opens
# "Ingest" within the watcher's period: at 1400 × 900 and at 900 × 600; a click
# on a card's label chooses it.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

PANEL="21,23,26"

# insert_card NAME: a card with two photos appears at once, complete.
insert_card() {
  local staging="$VT_TMP/incoming_$1"
  mkdir -p "$staging/DCIM/100CANON"
  convert -size 300x200 gradient:red-blue "$staging/DCIM/100CANON/IMG_0001.JPG"
  convert -size 300x200 gradient:green-black "$staging/DCIM/100CANON/IMG_0002.JPG"
  mv "$staging" "$VT_TMP/cards/$1"
}
# ingest_seen_within SECONDS: "Ingest" drawn within that time, the pointer untouched.
ingest_seen_within() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    vt_has_text '^Ingest$' && return 0
    sleep 0.1
  done
  return 1
}
# close_ingest: the close button at the right end of its title bar (the window opens at 60, 60).
close_ingest() {
  vt_click $((60 + 480 - 16)) 70
  vt_wait_no_text '^Ingest$'
}

# --- 1400 × 900
vt_start
vt_assert_eq "$(vt_has_text '^Ingest$' && echo shown)" "" "no Ingest window at start"
sleep 1  # nothing left to draw: the window waits for events
insert_card EOS_DIGITAL
vt_assert ingest_seen_within 3
vt_wait_text '^2 photo\(s\) trouvée\(s\)$' 4
vt_assert vt_has_text '^Carte EOS_DIGITAL$'
S=$(vt_screenshot wake_1400.png)
vt_assert_eq "$(vt_pixel "$S" 300 200)" "$PANEL" "the Ingest window's fill at 1400 × 900"
close_ingest

# --- 900 × 600: a second card, the pointer moved away first and then left still.
vt_resize 900 600
vt_move 700 560
sleep 1  # nothing left to draw: the window waits for events
insert_card NIKON
vt_assert ingest_seen_within 3
vt_wait_text '^Carte NIKON$' 4
vt_wait_text '^2 photo\(s\) trouvée\(s\)$' 4
S=$(vt_screenshot wake_900.png)
# The window and its start button stand inside the smaller window.
BY=$(vt_text_lines '^Ingérer 2 photo\(s\)$' | head -n 1 | cut -f2 | cut -d. -f1)
vt_assert test "${BY:-9999}" -lt 580
vt_assert_eq "$(vt_pixel "$S" 300 200)" "$PANEL" "the Ingest window's fill at 900 × 600"
# The card's label, not only its circle, selects it; the circle shows the choice.
MARK="163,169,178"
radio_centre() { vt_text_lines "^$1\$" | awk -F'\t' '{ printf "%d %d\n", $1 - 15, $2 + 6; exit }'; }
read -r ex ey < <(radio_centre 'Carte EOS_DIGITAL')
read -r nx ny < <(radio_centre 'Carte NIKON')
vt_assert_eq "$(vt_pixel "$S" "$nx" "$ny")" "$MARK" "the new card chosen"
vt_assert_eq "$(vt_pixel "$S" "$ex" "$ey")" "27,30,34" "the other card not chosen"
read -r x y < <(vt_text_pos '^Carte EOS_DIGITAL$')
vt_click $((x + 40)) "$y"
vt_wait_eq "$MARK" vt_shot_pixel "$ex" "$ey"
S=$(vt_screenshot label_click_900.png)
vt_assert_eq "$(vt_pixel "$S" "$ex" "$ey")" "$MARK" "a click on its label chooses the card"
vt_assert_eq "$(vt_pixel "$S" "$nx" "$ny")" "27,30,34" "the card chosen before no longer chosen"
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
