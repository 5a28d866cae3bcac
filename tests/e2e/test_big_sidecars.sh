#!/usr/bin/env bash
# Sidecars past any real size: a 500-MB file (sparse) under a photo's XMP
# sidecar name is left as it stands while the photo's rating goes to
# ".vantelle.json", and a folder sidecar that remembers 300,000 photos no
# longer there opens and keeps them through the saves.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
convert -size 160x120 "xc:rgb(60,90,140)" "$DIR/IMG_1.JPG"
cp "$DIR/IMG_1.JPG" "$DIR/IMG_2.JPG"
truncate -s 500M "$DIR/IMG_1.xmp"
XMP_BEFORE=$(stat -c '%i %s %Y %b' "$DIR/IMG_1.xmp")
JSON="$DIR/.vantelle.json"
GONE=300000
awk -v n=$GONE 'BEGIN {
  printf "{\"entries\": {"
  for (i = 0; i < n; i++)
    printf "%s\"GONE_%06d.CR3\": {\"stars\": %d, \"color\": null, \"reject\": false, \"tagged\": false}", (i ? ", " : ""), i, 1 + i % 5
  printf "}}"
}' >"$JSON"
# The stars of an entry in the pretty form the program writes.
stars_of() { grep -A1 -F "\"$1\": {" "$JSON" 2>/dev/null | sed -n 's/.*"stars": \([0-9]*\).*/\1/p'; }
saved_three() { [ "$(stars_of IMG_1.JPG)" == "3" ]; }

vt_start VT_PICK_FOLDER="$DIR"
vt_open_folder "$DIR"
vt_wait_text '^IMG_1\.JPG$' 20
vt_wait_text '^Sidecar XMP ignoré \(trop grand\) : « IMG_1\.xmp »$'
vt_key 3
VT_CHECKS=$((VT_CHECKS + 1))
if vt_wait_for saved_three; then vt_pass "the rating reaches .vantelle.json"; else vt_fail "no rating in .vantelle.json"; fi
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
vt_assert_eq "$(stars_of IMG_1.JPG)" "3" "the rating in .vantelle.json after exit"
vt_assert_eq "$(stat -c '%i %s %Y %b' "$DIR/IMG_1.xmp")" "$XMP_BEFORE" "the large file left as it was"
vt_assert_eq "$(ls -A "$DIR" | grep -c '\.bak$')" "0" "no backup made"
vt_assert_eq "$(ls -A "$DIR" | grep -c 'vantelle-tmp')" "0" "no temporary file left"
vt_assert_eq "$(grep -c '"GONE_' "$JSON")" "$GONE" "every record of a photo no longer there kept"
vt_assert_eq "$(stars_of GONE_000007.CR3)" "3" "a record of a photo no longer there as it was"
vt_assert_eq "$(sed -n 's/.*xmp:Rating="\([-0-9]*\)".*/\1/p' "$DIR/IMG_2.xmp" 2>/dev/null)" "" "an unrated photo gets no sidecar"
vt_finish
