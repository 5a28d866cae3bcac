#!/usr/bin/env bash
# Input that comes while the folder picker is open belongs to the picker: keys
# typed and a click made meanwhile act on no photo, neither of the folder that
# was open nor of the one chosen; a key typed once it has closed acts again.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

# fill DIR COUNT: IMG_0001.JPG … IMG_<COUNT>.JPG
fill() {
  mkdir -p "$1"
  local i
  for i in $(seq 1 "$2"); do convert -size 160x120 "xc:rgb($((i * 40)),90,140)" "$1/$(printf 'IMG_%04d.JPG' "$i")"; done
}
FIRST="$VT_TMP/first"
SECOND="$VT_TMP/second"
fill "$FIRST" 4
fill "$SECOND" 5

# The picker stays open until the test answers for it: it marks its start,
# then waits for $VT_TMP/answer (a minute at most, so that a failed run leaves
# nothing behind) and prints the folder it names; an empty answer cancels.
OPEN_MARK="$VT_TMP/picker_open"
ANSWER="$VT_TMP/answer"
cat >"$VT_TMP/stub/zenity" <<STUB
#!/bin/sh
: >"$OPEN_MARK"
i=0
while [ ! -e "$ANSWER" ]; do
  i=\$((i + 1))
  [ \$i -le 1200 ] || exit 1
  sleep 0.05
done
dir=\$(head -n 1 "$ANSWER")
rm -f "$ANSWER" "$OPEN_MARK"
[ -n "\$dir" ] || exit 1
printf '%s\n' "\$dir"
STUB
# The frame log has a line for each frame once it is drawn: the frame that ran
# the picker writes its own only after it, and after what it does with the
# input that came meanwhile.
FRAMES="$VT_TMP/frames.log"
frames_drawn() { wc -l <"$FRAMES"; }
frames_beyond() { [ "$(frames_drawn)" -gt "$1" ]; }
# open_picker: clicks the folder button and waits until the picker runs.
open_picker() {
  vt_click_folder_button
  vt_wait_for test -e "$OPEN_MARK" || vt_fail "the folder picker did not start"
  PICKER_FRAMES=$(frames_drawn)
}
# answer [DIR]: the picker answers DIR (cancels without one); returns once
# the frame that ran it has ended.
answer() {
  printf '%s\n' "${1:-}" >"$ANSWER.tmp"
  mv "$ANSWER.tmp" "$ANSWER"
  vt_wait_for frames_beyond "$PICKER_FRAMES" || vt_fail "the frame that ran the picker did not end"
}
# typed_in_picker XDOTOOL-COMMANDS...: sent while the picker is open; the last
# command's round trip returns once the display server has taken every key
# and click before it.
typed_in_picker() {
  vt_focus
  xdotool "$@" getmouselocation >/dev/null
}
# none_rated DIR FROM TO: no photo of DIR from IMG_<FROM> to IMG_<TO> has a rating in its records.
none_rated() {
  local i n
  for i in $(seq "$2" "$3"); do
    n=$(printf 'IMG_%04d' "$i")
    vt_assert_eq "$(vt_stars "$n.JPG" "$1")" "" "$(basename "$1"): $n.JPG not rated"
  done
}

vt_start VANTELLE_FRAME_LOG="$FRAMES"
vt_wait_text '^Grille$'
open_picker
answer "$FIRST"
vt_wait_text '^1 / 4$' 20
vt_wait_text '^IMG_0004\.JPG$'
vt_wait_no_text '^Miniatures ' 15
read -r cell_x cell_y < <(vt_cell_xy 'IMG_0003\.JPG')

# A pick cancelled after "5 Right" was typed in it: the open folder stays as it was.
open_picker
typed_in_picker key --delay 40 5 Right
answer
# While the picker is open: "5 Right 4", then a click on the third photo's cell.
open_picker
typed_in_picker key --delay 40 5 Right 4 mousemove "$cell_x" "$cell_y" click 1
answer "$SECOND"
vt_wait_text ' / 5$' 20
vt_wait_text '^IMG_0005\.JPG$'

# After it closed, "3" rates the current photo: the first one of the folder.
vt_focus
xdotool key 3
rated_anything() { grep -sq '"stars": [1-5]' "$SECOND/.vantelle.json"; }
vt_assert vt_wait_nudged 10 rated_anything
vt_assert_eq "$(vt_current_name)" IMG_0001.JPG "the first photo is still current"
vt_assert vt_has_text '^1 / 5$'

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
# Every record is saved at exit: what the files hold is all the keys did.
vt_assert_eq "$(vt_stars IMG_0001.JPG "$SECOND")" 3 "second: IMG_0001.JPG rated 3 once the picker closed"
vt_assert_eq "$(vt_xmp_rating IMG_0001.xmp "$SECOND")" 3 "second: IMG_0001.xmp rating 3"
vt_assert_eq "$(find "$SECOND" -name '*.xmp' | wc -l)" 1 "second: no other XMP sidecar"
none_rated "$SECOND" 2 5
none_rated "$FIRST" 1 4
vt_assert_eq "$(find "$FIRST" -name '*.xmp' | wc -l)" 0 "first: no XMP sidecar"
vt_finish
