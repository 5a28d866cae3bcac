#!/usr/bin/env bash
# A RAW+JPEG pair rated 4 here is moved with "Inclure les sidecars XMP" into
# another folder; there exiftool rates its sidecar 2 while the program is
# closed. Opened again, the destination shows exiftool's rating, as the
# source folder would have, and labelling the RAW green writes the label
# beside that rating: the sidecar and ".vantelle.json" both hold 2 stars
# and the label, not the 4 stars from before the move.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon
SRC="$VT_TMP/shoot"
DEST="$VT_TMP/kept"
mkdir -p "$SRC" "$DEST"
convert -size 600x400 gradient:steelblue-khaki "$SRC/IMG_0001.JPG"
vt_raw_with_preview "$SRC/IMG_0001.CR2" "$SRC/IMG_0001.JPG"

# What exiftool reads from a sidecar (-n: numbers as written).
tag() { exiftool -n -s3 "-XMP-$2" "$1" 2>/dev/null; }
# bar_name: the file name the status bar shows (secondary colour, below the strip).
bar_name() { awk -F'\t' '$2 > 860 && $4 == "A3A9B2FF" && $5 ~ /^IMG_/ { print $5; exit }' "$VT_DUMP"; }
# written_entry FOLDER SIDECAR: what FOLDER's ".vantelle.json" says the program last wrote in SIDECAR.
written_entry() { jq -r --arg n "$2" '.xmp_written[$n] // empty' "$1/.vantelle.json" 2>/dev/null; }
has_written_entry() { [ -n "$(written_entry "$1" "$2")" ]; }
shift_key() { vt_focus; xdotool keydown shift key "$1" keyup shift; sleep 0.25; }

# The program rates both photos of the pair 4: one sidecar, IMG_0001.xmp.
vt_start
vt_open_shoot "$SRC" '^1 / 2$' 20
vt_wait_eq IMG_0001.CR2 bar_name
vt_key 4
vt_key Right
vt_wait_eq IMG_0001.JPG bar_name
vt_key 4
vt_wait_eq 2 vt_kept_count
vt_assert_eq "$(vt_kept_count)" 2 "both photos of 4 stars or more"
vt_wait_nudged 10 vt_output_is 4 tag "$SRC/IMG_0001.xmp" xmp:Rating
vt_wait_nudged 10 vt_output_is 4 vt_stars IMG_0001.JPG "$SRC"
vt_wait_nudged 10 has_written_entry "$SRC" IMG_0001.xmp
vt_assert_eq "$(tag "$SRC/IMG_0001.xmp" xmp:Rating)" 4 "the pair's sidecar says 4 stars"
WRITTEN=$(written_entry "$SRC" IMG_0001.xmp)
vt_assert [ -n "$WRITTEN" ]

# Moved with its sidecar.
vt_click $COPY_X $TOP_Y
vt_wait_text '^Copier / Déplacer$'
vt_click_text '^Déplacer$'
vt_wait_text '^Déplacer 2 photo\(s\)$'
vt_assert vt_has_text '^Inclure les sidecars XMP$'
vt_pick "$DEST"
vt_click_text '^Dossier cible…$'
vt_wait_text "^$DEST\$"
vt_click_text '^Déplacer 2 photo\(s\)$'
moved() { [ -e "$DEST/IMG_0001.CR2" ] && [ -e "$DEST/IMG_0001.JPG" ] && [ -e "$DEST/IMG_0001.xmp" ] &&
  [ ! -e "$SRC/IMG_0001.CR2" ] && [ ! -e "$SRC/IMG_0001.JPG" ] && [ ! -e "$SRC/IMG_0001.xmp" ]; }
vt_wait_nudged 20 moved
vt_assert moved
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_assert_eq "$(vt_stars IMG_0001.CR2 "$DEST")" 4 "the RAW's record moved"
vt_assert_eq "$(written_entry "$DEST" IMG_0001.xmp)" "$WRITTEN" \
  "the destination knows what the program wrote in the sidecar"

# exiftool rates the moved sidecar 2.
exiftool -q -overwrite_original -XMP-xmp:Rating=2 "$DEST/IMG_0001.xmp"
vt_assert_eq "$(tag "$DEST/IMG_0001.xmp" xmp:Rating)" 2 "exiftool's rating"

# Opened there: exiftool's rating is the one shown (no photo of 4 stars or
# more); the RAW is labelled green.
vt_start
vt_open_shoot "$DEST" '^1 / 2$' 20
vt_wait_eq IMG_0001.CR2 bar_name
vt_wait_eq 0 vt_kept_count
vt_assert_eq "$(vt_kept_count)" 0 "exiftool's 2 stars shown, not 4"
shift_key 3
vt_wait_nudged 10 vt_output_is 3 vt_entry IMG_0001.CR2 color "$DEST"
vt_wait_nudged 10 vt_output_is Green tag "$DEST/IMG_0001.xmp" xmp:Label
vt_screenshot labelled.png >/dev/null
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"

vt_assert_eq "$(tag "$DEST/IMG_0001.xmp" xmp:Label)" Green "the label in the sidecar"
vt_assert_eq "$(tag "$DEST/IMG_0001.xmp" xmp:Rating)" 2 "exiftool's rating kept in the sidecar"
vt_assert_eq "$(vt_entry IMG_0001.CR2 color "$DEST")" 3 "the label in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0001.CR2 "$DEST")" 2 "exiftool's rating in .vantelle.json (RAW)"
vt_assert_eq "$(vt_stars IMG_0001.JPG "$DEST")" 2 "exiftool's rating in .vantelle.json (JPEG)"
vt_finish
