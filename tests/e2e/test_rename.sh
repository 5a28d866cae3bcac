#!/usr/bin/env bash
# Batch rename from the keyboard: F2, the template "{seq:3}" on five rated
# photos, "Renommer 5 photo(s)". Each file keeps its own pixels, rating and XMP
# sidecar under its new name, and no temporary name is left behind.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
for i in 1 2 3 4 5; do
  convert -size 160x120 "xc:rgb($((i * 40)),90,140)" "$DIR/IMG_000$i.jpg"
  md5sum <"$DIR/IMG_000$i.jpg" | cut -d' ' -f1 >"$VT_TMP/sum_$i"
done


vt_start
vt_wait_text '^Grille$'
vt_open_folder "$DIR"
vt_wait_text '^1 / 5$' 20
vt_wait_no_text '^Miniatures ' 15

# Photo i gets i stars.
vt_key 1 Right 2 Right 3 Right 4 Right 5
vt_wait_for vt_rated IMG_0005.jpg 5
for i in 1 2 3 4 5; do
  vt_assert_eq "$(vt_stars IMG_000$i.jpg)" "$i" "IMG_000$i.jpg rated $i before the rename"
done
vt_wait_for test -f "$DIR/IMG_0005.xmp"

vt_key F2
vt_wait_text '^Renommer par lot$'
vt_wait_text '^Motif :$'
# Replace the default template.
pos=$(vt_text_pos '^Motif :$')
mx=$(($(echo "$pos" | cut -d' ' -f1) + 100))
my=$(echo "$pos" | cut -d' ' -f2)
vt_click "$mx" "$my"
vt_select_all
vt_key BackSpace
# An empty template names nothing: every line is a conflict and the button waits.
vt_wait_text '^\(nom vide\)$'
vt_assert_eq "$(vt_text_colour '^\(nom vide\)$')" "E26D6DFF" "an empty name in red"
vt_assert vt_has_text '^5 conflit\(s\) de nom — ajoute \{seq\} ou change le motif\.$'
vt_assert_eq "$(vt_text_colour '^Renommer 5 photo\(s\)$' | cut -c1-6)" "E7E9EC" "button text"
vt_assert test "$(vt_text_colour '^Renommer 5 photo\(s\)$')" != "E7E9ECFF"
vt_type '{seq:3}'
vt_wait_text '^001\.jpg$'
vt_wait_text '^005\.jpg$'
vt_assert vt_has_text '^IMG_0001\.jpg$'
vt_assert vt_has_text '^→$'
vt_assert_eq "$(vt_text_colour '^Renommer 5 photo\(s\)$')" "E7E9ECFF" "the button is enabled"
vt_screenshot preview.png >/dev/null

vt_click_text '^Renommer 5 photo\(s\)$'
vt_wait_for test -f "$DIR/005.jpg"
vt_wait_for vt_rated 005.jpg 5

names=$(cd "$DIR" && ls -A | grep -v '^\.vantelle\.json$' | sort | tr '\n' ' ')
vt_assert_eq "$names" "001.jpg 001.xmp 002.jpg 002.xmp 003.jpg 003.xmp 004.jpg 004.xmp 005.jpg 005.xmp " \
  "the folder holds the new names only"
for i in 1 2 3 4 5; do
  n="00$i"
  vt_assert_eq "$(md5sum <"$DIR/$n.jpg" | cut -d' ' -f1)" "$(cat "$VT_TMP/sum_$i")" "$n.jpg holds IMG_000$i's pixels"
  vt_assert_eq "$(vt_stars "$n.jpg")" "$i" "$n.jpg keeps its rating in .vantelle.json"
  vt_assert_eq "$(vt_xmp_rating "$n.xmp")" "$i" "$n.xmp is IMG_000$i's sidecar"
done
vt_assert_eq "$(jq -r '.entries | keys | join(" ")' "$DIR/.vantelle.json")" "001.jpg 002.jpg 003.jpg 004.jpg 005.jpg" \
  "the folder sidecar names the new files only"
vt_assert_eq "$(cd "$DIR" && ls -A | grep -c kx_ren)" 0 "no temporary name remains"
vt_wait_text '^001\.jpg$'
vt_assert_eq "$(vt_text_lines 'erreur\(s\)$' | wc -l)" 0 "no error line"
vt_screenshot renamed.png >/dev/null

vt_assert vt_running
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
