#!/usr/bin/env bash
# Sidecars exiftool wrote beside the photos: a session that decides nothing
# for them leaves them byte for byte, with no backup; a record that holds a
# rating but no label changes only the rating of a sidecar with both.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

tag() { exiftool -n -s3 "-XMP-$2" "$1" 2>/dev/null; }
open_dir() { # open_dir DIR FIRST
  vt_start VT_PICK_FOLDER="$1"
  vt_wait_text '^Grille$'
  vt_open_folder "$1"
  vt_wait_text "^$2\$"
  vt_assert vt_wait_eq "$2" vt_current_name
}

# Three photos with exiftool's sidecars (French label, title, caption,
# keywords), and one without.
DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
for i in 1 2 3 4; do
  convert -size 240x160 "xc:rgb($((i * 50)),90,140)" "$DIR/IMG_000$i.JPG"
done
labels=(Rouge Bleu vert)
for i in 1 2 3; do
  exiftool -q -o "$DIR/IMG_000$i.xmp" "-XMP-xmp:Label=${labels[$((i - 1))]}" "-XMP-dc:Title=Phare $i" \
    "-XMP-dc:Description=Au large $i" -XMP-dc:Subject=phare -XMP-dc:Subject=mer "-XMP-dc:Subject=lot $i"
done
sums() { (cd "$DIR" && sha256sum IMG_000[123].xmp); }
before="$(sums)"

# The last photo rated, and the program closed.
open_dir "$DIR" IMG_0001.JPG
vt_key Right
vt_key Right
vt_key Right
vt_assert_eq "$(vt_current_name)" "IMG_0004.JPG" "on the photo without sidecar"
vt_key 3
vt_assert vt_wait_nudged 10 vt_output_is 3 tag "$DIR/IMG_0004.xmp" xmp:Rating
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
vt_assert_eq "$(tag "$DIR/IMG_0004.xmp" xmp:Rating)" "3" "the new rating"
vt_assert_eq "$(sums)" "$before" "the three sidecars of exiftool byte for byte"
vt_assert_eq "$(ls -A "$DIR" | grep -c '\.bak$')" "0" "no backup beside them"

# A record of 4 stars and no label for a photo whose sidecar holds Rating 1
# and Label Green.
DIR2="$VT_TMP/second"
mkdir -p "$DIR2"
for i in 1 2; do
  convert -size 240x160 "xc:rgb(90,$((i * 60)),140)" "$DIR2/IMG_000$i.JPG"
done
exiftool -q -o "$DIR2/IMG_0001.xmp" -XMP-xmp:Rating=1 -XMP-xmp:Label=Green "-XMP-dc:Description=Au large" \
  -XMP-dc:Subject=phare -XMP-dc:Subject=mer -XMP-dc:Subject=granit -XMP-dc:Subject=brume
printf '%s' '{"entries": {"IMG_0001.JPG": {"stars": 4, "color": null, "reject": false, "tagged": false}}}' \
  >"$DIR2/.vantelle.json"
open_dir "$DIR2" IMG_0001.JPG
vt_key Right
vt_assert_eq "$(vt_current_name)" "IMG_0002.JPG" "on the second photo"
vt_key 2
vt_assert vt_wait_nudged 10 vt_output_is 4 tag "$DIR2/IMG_0001.xmp" xmp:Rating
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
vt_assert_eq "$(tag "$DIR2/IMG_0001.xmp" xmp:Rating)" "4" "the record's stars"
vt_assert_eq "$(tag "$DIR2/IMG_0001.xmp" xmp:Label)" "Green" "exiftool's label kept"
vt_assert_eq "$(exiftool -s3 -sep , -XMP-dc:Subject "$DIR2/IMG_0001.xmp")" "phare,mer,granit,brume" "every keyword kept"
vt_assert_eq "$(tag "$DIR2/IMG_0001.xmp" dc:Description)" "Au large" "the caption kept"
vt_assert_eq "$(ls -A "$DIR2" | grep -c '\.bak$')" "1" "one backup of exiftool's version"
vt_finish
