#!/usr/bin/env bash
# Saving on a full disk. Two ratings made while the folder's disk is full
# reach ".vantelle.json" and the XMP sidecars once there is room again and the
# window closes. A close that still cannot write keeps the rating in the
# app-data folder; the folder's next open takes it in and says so. Once there
# is room again a failed save is tried again by itself. Folders
# standing at the sidecars' old temporary names stop no save.
# The disk is a small tmpfs when one can be mounted (as root), else a preload
# (tests/e2e/full_disk.c) makes the folder's writes fail while a flag file exists.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/full"
FLAG="$VT_TMP/disk-full"
mkdir -p "$DIR"
vt_full_disk "$DIR" "$FLAG"
if [ -n "$VT_FULL_TMPFS" ]; then trap 'umount "$DIR" 2>/dev/null; vt_cleanup' EXIT; fi

convert -size 160x120 "xc:rgb(60,90,140)" "$DIR/IMG_0001.JPG"
convert -size 160x120 "xc:rgb(140,90,60)" "$DIR/IMG_0002.JPG"
mkdir "$DIR/.vantelle.json.vantelle-tmp" "$DIR/IMG_0001.xmp.vantelle-tmp"
JSON="$DIR/.vantelle.json"
RECOVERY="$VT_TMP/data/vantelle/recovery"
kept_is() { [ "$(vt_kept_count)" == "$1" ]; }

# --- 1. Full during two ratings, room again, closed: both ratings written.
fill
vt_start "${PRELOAD[@]}" VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_key 4
vt_wait_text 'disque plein'
vt_key Right
vt_key 5
vt_assert vt_wait_for kept_is 2
vt_assert test ! -e "$JSON"
free_space
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status"
vt_assert_eq "$(vt_stars IMG_0001.JPG)" "4" "first rating in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0002.JPG)" "5" "second rating in .vantelle.json"
vt_assert_eq "$(vt_xmp_rating IMG_0001.xmp)" "4" "first rating in its XMP sidecar"
vt_assert_eq "$(vt_xmp_rating IMG_0002.xmp)" "5" "second rating in its XMP sidecar"
vt_assert test -d "$DIR/.vantelle.json.vantelle-tmp"
vt_assert test -d "$DIR/IMG_0001.xmp.vantelle-tmp"
vt_assert_eq "$(ls -A "$RECOVERY" 2>/dev/null | wc -l)" "0" "nothing kept aside"

# --- 2. Still full at the close: kept aside, then taken in by the next open.
fill
vt_start "${PRELOAD[@]}" VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_key Right
vt_key 2
vt_assert vt_wait_for kept_is 1
vt_wait_text 'disque plein'
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status with the disk still full"
vt_assert_eq "$(vt_stars IMG_0002.JPG)" "5" "the folder's sidecar as it was"
vt_assert_eq "$(ls -A "$RECOVERY" 2>/dev/null | grep -c '\.json$')" "1" "the rating kept in the app-data folder"
free_space
vt_start "${PRELOAD[@]}" VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_wait_text '^Décisions de 1 photo reprises : elles n.avaient pas pu être enregistrées$'
vt_assert_eq "$(vt_kept_count)" "1" "the rating shown"
vt_stop
vt_assert_eq "$(vt_stars IMG_0002.JPG)" "2" "the kept rating in .vantelle.json"
vt_assert_eq "$(vt_xmp_rating IMG_0002.xmp)" "2" "the kept rating in its XMP sidecar"
vt_assert_eq "$(vt_stars IMG_0001.JPG)" "4" "the other rating stays"
vt_assert_eq "$(ls -A "$RECOVERY" 2>/dev/null | grep -c '\.json$')" "0" "taken in once"

# --- 3. Room again while the window stays open: the save is tried again by
# itself, with no further input.
fill
vt_start "${PRELOAD[@]}" VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^IMG_0001\.JPG$'
vt_key 3
vt_assert vt_wait_for kept_is 0
vt_wait_text 'disque plein'
free_space
rated_3() { [ "$(vt_stars IMG_0001.JPG)" == "3" ]; }
vt_assert vt_wait_for rated_3
vt_wait_no_text 'disque plein'
vt_stop
vt_assert_eq "$(vt_xmp_rating IMG_0001.xmp)" "3" "the retried rating in its XMP sidecar"
vt_finish
