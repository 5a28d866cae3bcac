#!/usr/bin/env bash
# XMP sidecars shared with another program (exiftool here): a rating changed
# there while the program was closed is the one shown when the folder opens
# again, and every decision of both, with what the other program added, is
# in the sidecars afterwards.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
for i in 1 2 3; do
  convert -size 240x160 "xc:rgb($((i * 50)),90,140)" "$DIR/IMG_000$i.JPG"
done
JSON="$DIR/.vantelle.json"
# What exiftool reads from a sidecar (-n: numbers as written).
tag() { exiftool -n -s3 "-XMP-$2" "$DIR/$1" 2>/dev/null; }
wait_tag() { # wait_tag FILE TAG VALUE
  vt_wait_eq "$3" tag "$1" "$2"
  vt_assert_eq "$(tag "$1" "$2")" "$3" "exiftool reads $2 $3 in $1"
}

# The program rates the first photo 3 and the second 2.
vt_start VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_wait_eq IMG_0001.JPG vt_current_name
vt_key 3
vt_key Right
vt_assert_eq "$(vt_current_name)" "IMG_0002.JPG" "on the second photo"
vt_key 2
wait_tag IMG_0002.xmp xmp:Rating 2
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
wait_tag IMG_0001.xmp xmp:Rating 3
vt_assert_eq "$(vt_entry IMG_0001.JPG stars)" "3" "the first rating in .vantelle.json"

# exiftool rates the first photo 4 and gives it a title.
exiftool -q -overwrite_original -XMP-xmp:Rating=4 '-XMP-dc:Title=Phare du Créac’h' "$DIR/IMG_0001.xmp"
wait_tag IMG_0001.xmp xmp:Rating 4

# Opened again, the program shows exiftool's rating: one photo of 4 stars or more.
vt_start VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_wait_eq IMG_0001.JPG vt_current_name
vt_wait_eq 1 vt_kept_count
vt_assert_eq "$(vt_kept_count)" "1" "exiftool's 4 stars shown (Retenues)"
# It rates the third photo 5, and closes.
vt_key Right
vt_key Right
vt_assert_eq "$(vt_current_name)" "IMG_0003.JPG" "on the third photo"
vt_key 5
vt_wait_eq 2 vt_kept_count
vt_assert_eq "$(vt_kept_count)" "2" "two photos of 4 stars or more"
wait_tag IMG_0003.xmp xmp:Rating 5
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"

# exiftool reads both programs' decisions, and its title.
vt_assert_eq "$(tag IMG_0001.xmp xmp:Rating)" "4" "exiftool's rating kept"
vt_assert_eq "$(tag IMG_0001.xmp dc:Title)" "Phare du Créac’h" "exiftool's title kept"
vt_assert_eq "$(tag IMG_0002.xmp xmp:Rating)" "2" "the untouched photo's rating"
vt_assert_eq "$(tag IMG_0003.xmp xmp:Rating)" "5" "the program's new rating"
vt_assert_eq "$(vt_entry IMG_0001.JPG stars)" "4" "exiftool's rating taken into .vantelle.json"
vt_assert_eq "$(vt_entry IMG_0003.JPG stars)" "5" "the new rating in .vantelle.json"
vt_assert_eq "$(ls -A "$DIR" | grep -c 'vantelle-tmp')" "0" "no temporary file left"
vt_finish
