#!/usr/bin/env bash
# Saving: an edit made just before the window closes reaches both sidecars,
# in a folder large enough that writing every XMP sidecar takes a while.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
N=10000
# Two photos to look at; the others only need to be listed (they show a decode error).
convert -size 160x120 "xc:rgb(60,90,140)" "$DIR/IMG_0001.JPG"
cp "$DIR/IMG_0001.JPG" "$DIR/IMG_0002.JPG"
(cd "$DIR" && seq -f 'IMG_%04g.JPG' 3 $N | xargs touch)
JSON="$DIR/.vantelle.json"
# Every photo from the third on has a rating and no XMP sidecar yet: the first
# save with the XMP flag writes them all.
{
  printf '{"entries": {'
  for i in $(seq 3 $N); do
    [ "$i" -gt 3 ] && printf ','
    printf '"IMG_%04d.JPG": {"stars": 1, "color": null, "reject": false, "tagged": false}' "$i"
  done
  printf '}}'
} >"$JSON"

vt_start VT_PICK_FOLDER="$DIR"
vt_wait_text '^Grille$'
vt_click_folder_button
vt_wait_text '^IMG_0001\.JPG$'
vt_assert_eq "$(vt_current_name)" "IMG_0001.JPG" "the first photo is current"

vt_key Right
vt_assert_eq "$(vt_current_name)" "IMG_0002.JPG" "moved to the second photo"
# The first edit starts a save that writes every sidecar; the window is closed
# as soon as it shows the edit, long before that save is done.
vt_focus
xdotool key 4
for i in $(seq 1 100); do
  [ "$(vt_kept_count)" == "1" ] && break
  sleep 0.02
done
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
vt_assert_eq "$(vt_entry IMG_0002.JPG stars)" "4" "rating made just before closing in .vantelle.json"
vt_assert_eq "$(vt_xmp_rating IMG_0002.xmp)" "4" "rating made just before closing in its XMP sidecar"
vt_assert_eq "$(find "$DIR" -name '*.xmp' | wc -l)" "$((N - 1))" "every rated photo's XMP sidecar written at exit"
vt_assert_eq "$(vt_xmp_rating IMG_9999.xmp)" "1" "a rating read from the folder sidecar in its XMP sidecar"
vt_assert_eq "$(ls -A "$DIR" | grep -c 'vantelle-tmp')" "0" "no temporary file left"
vt_finish
