#!/usr/bin/env bash
# A develop change is saved like any decision: once "Exposition" is let go its
# XMP sidecar is written within the save throttle, without another edit, so a
# kill -9 after that loses nothing.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/develop"
mkdir -p "$DIR"
convert -size 480x320 gradient:gray20-gray80 "$DIR/a.jpg"

exposure_saved() { grep -q 'crs:Exposure2012="+1.00"' "$DIR/a.xmp" 2>/dev/null; }

vt_start VT_PICK_FOLDER="$DIR"
vt_wait_text '^Grille$'
vt_click_folder_button
vt_wait_text '^Exposition$'
vt_assert_eq "$(vt_value_on_row Exposition)" "0.00" "Exposition starts at 0"

# Dragged from the start of its track to the right end.
vt_drag_track Exposition 1399 +1.00
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "Exposition dragged to the right end"

vt_assert vt_wait_for exposure_saved
vt_stop KILL
vt_assert_eq "$VT_STATUS" "137" "killed"
vt_assert grep -q 'crs:Exposure2012="+1.00"' "$DIR/a.xmp"
vt_assert grep -q 'crs:HasSettings="True"' "$DIR/a.xmp"
vt_assert grep -q '</x:xmpmeta>' "$DIR/a.xmp"
vt_assert test ! -e "$DIR/.vantelle.json"
vt_finish
