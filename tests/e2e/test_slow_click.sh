#!/usr/bin/env bash
# A click whose press and release both come while one frame is being drawn,
# the pointer moving away before the next frame, still acts. The program
# holds a drawn frame while VANTELLE_FRAME_HOLD's file exists, so the whole
# click lands behind one slow frame whatever the machine's speed.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

HOLD="$VT_TMP/hold"
vt_start VANTELLE_FRAME_HOLD="$HOLD"

# The "Ouvrir un dossier" button: four places left of the view tabs. With no
# folder to pick, the stub picker logs its call and cancels.
vt_wait_text '^Grille$'
OPEN_X=$(vt_folder_button_x)

# hold_next_frame: a pointer move brings a frame, which then stays drawn.
hold_next_frame() {
  : >"$HOLD"
  local i
  for i in $(seq 1 $((100 * VT_WAIT_SCALE))); do
    [ -e "$HOLD.held" ] && return 0
    xdotool mousemove $((700 + i % 2)) 500
    sleep 0.1
  done
  vt_fail "no frame was held"
  return 1
}
# pointer_at X Y: the X server has taken every event sent before (the pointer
# is where the last one put it).
pointer_at() { xdotool getmouselocation | grep -q "^x:$1 y:$2 "; }
release_frame() {
  rm -f "$HOLD"
  vt_wait_for test ! -e "$HOLD.held" || vt_fail "the held frame did not end"
}

hold_next_frame
# Onto the button, press, release and away, all behind the held frame.
xdotool mousemove "$OPEN_X" 22 mousedown 1 mouseup 1 mousemove 700 500
vt_wait_for pointer_at 700 500 || vt_fail "the pointer did not get back"
vt_assert_eq "$(cat "$VT_TMP/zenity.log" 2>/dev/null | wc -l)" 0 "nothing acted while the frame was held"
release_frame
vt_assert vt_wait_for test -s "$VT_TMP/zenity.log"
vt_assert_eq "$(wc -l <"$VT_TMP/zenity.log")" 1 "one click, one picker"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
