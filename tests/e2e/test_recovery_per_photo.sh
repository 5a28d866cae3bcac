#!/usr/bin/env bash
# Ratings kept aside at a close on a full disk come back photo by photo.
# 1. Three photos rated 5, 4 and 3 on a full disk; the close keeps them aside.
#    Room again; another run copies a rated photo from another folder into
#    this one (its ".vantelle.json" written after the ratings were kept); the
#    next open shows the three ratings, and the copied photo keeps its own.
# 2. The same card comes back under another device number: its file system is
#    unmounted and a new one, holding the same files with their times, is
#    mounted at the same place. The kept ratings are taken in, the folder
#    opened this time through a link to it.
# The disk is a small tmpfs when one can be mounted (as root), else a preload
# (tests/e2e/full_disk.c) makes the folder's writes fail while a flag file
# exists; without tmpfs, part 2 keeps only the link.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon
RECOVERY="$VT_TMP/data/vantelle/recovery"
CARD="$VT_TMP/card"
mkdir -p "$CARD"

FLAG="$VT_TMP/disk-full"
vt_full_disk "$CARD" "$FLAG"
TMPFS=$VT_FULL_TMPFS
if [ -n "$TMPFS" ]; then trap 'umount "$VT_TMP/hold" 2>/dev/null; umount "$CARD" 2>/dev/null; vt_cleanup' EXIT; fi

kept_files() { ls -A "$RECOVERY" 2>/dev/null | grep -c '\.json$'; }
start_in() {
  vt_start "${PRELOAD[@]}"
  vt_open_shoot "$1" "^${2}\$" 20
}

# --- 1. Kept aside on a full disk, then a copy into the folder.
SHOOT="$CARD/shoot"
OTHER="$VT_TMP/other"
mkdir -p "$SHOOT" "$OTHER"
convert -size 160x120 "xc:rgb(60,90,140)" "$SHOOT/IMG_0001.JPG"
convert -size 160x120 "xc:rgb(140,90,60)" "$SHOOT/IMG_0002.JPG"
convert -size 160x120 "xc:rgb(90,140,60)" "$SHOOT/IMG_0003.JPG"
convert -size 160x120 "xc:rgb(30,30,30)" "$OTHER/IMG_0009.JPG"
printf '{"entries": {"IMG_0009.JPG": {"stars": 2, "color": null, "reject": false, "tagged": false}}}' \
  >"$OTHER/.vantelle.json"

fill
start_in "$SHOOT" 'IMG_0003\.JPG'
vt_key 5
vt_key Right
vt_key 4
vt_key Right
vt_key 3
vt_wait_text 'disque plein'
vt_assert vt_wait_eq 2 vt_kept_count
vt_stop
vt_assert_eq "$VT_STATUS" "0" "exit status with the disk full"
vt_assert_eq "$(kept_files)" "1" "the ratings kept in the app-data folder"
vt_assert_eq "$(vt_stars IMG_0001.JPG "$SHOOT")" "" "nothing written into the folder"
free_space

start_in "$OTHER" 'IMG_0009\.JPG'
vt_click $COPY_X $TOP_Y
vt_wait_nudged 8 vt_has_text '^Copier / Déplacer$' || vt_fail "no transfer window"
vt_pick "$SHOOT"
vt_click_text '^Dossier cible…$'
vt_wait_text "^$SHOOT\$"
vt_click_text '^Copier 1 photo\(s\)$'
copied() { vt_rated IMG_0009.JPG 2 "$SHOOT" && [ -e "$SHOOT/IMG_0009.JPG" ]; }
vt_wait_nudged 20 copied || vt_fail "the copy did not reach the folder"
vt_stop
vt_assert_eq "$(kept_files)" "1" "still kept aside after the copy"

start_in "$SHOOT" 'IMG_0009\.JPG'
vt_wait_text '^Décisions de 3 photos reprises : elles n.avaient pas pu être enregistrées$'
vt_assert vt_wait_eq 2 vt_kept_count
vt_screenshot recovered.png >/dev/null
vt_stop
vt_assert_eq "$(vt_stars IMG_0001.JPG "$SHOOT")" "5" "first kept rating in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0002.JPG "$SHOOT")" "4" "second kept rating in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0003.JPG "$SHOOT")" "3" "third kept rating in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0009.JPG "$SHOOT")" "2" "the copied photo's record kept"
vt_assert_eq "$(kept_files)" "0" "the recovery file gone once taken in"

# --- 2. The card comes back under another device number, opened through a link.
DCIM="$CARD/DCIM"
mkdir -p "$DCIM"
convert -size 160x120 "xc:rgb(200,90,60)" "$DCIM/IMG_0101.JPG"
convert -size 160x120 "xc:rgb(60,200,90)" "$DCIM/IMG_0102.JPG"
fill
start_in "$DCIM" 'IMG_0102\.JPG'
vt_key 4
vt_key Right
vt_key 2
vt_wait_text 'disque plein'
vt_assert vt_wait_eq 1 vt_kept_count
vt_stop
vt_assert_eq "$(kept_files)" "1" "the card's ratings kept aside"
free_space
if [ -n "$TMPFS" ]; then
  # The new file system is filled while the old one still holds its number,
  # then takes its place.
  HOLD="$VT_TMP/hold"
  mkdir -p "$HOLD"
  before=$(stat -c %d "$DCIM")
  mount -t tmpfs -o size=4m tmpfs "$HOLD"
  cp -a "$CARD/." "$HOLD/"
  umount "$CARD"
  mount --move "$HOLD" "$CARD" || vt_fail "the new file system could not take the card's place"
  after=$(stat -c %d "$DCIM")
  vt_log "card device number $before, then $after"
  vt_assert [ "$before" != "$after" ]
else
  vt_log "no tmpfs: the device number stays, only the link is tried"
fi
ln -s "$DCIM" "$VT_TMP/card-link"
start_in "$VT_TMP/card-link" 'IMG_0102\.JPG'
vt_wait_text '^Décisions de 2 photos reprises : elles n.avaient pas pu être enregistrées$'
vt_assert vt_wait_eq 1 vt_kept_count
vt_stop
vt_assert_eq "$(vt_stars IMG_0101.JPG "$DCIM")" "4" "the card's first rating in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0102.JPG "$DCIM")" "2" "the card's second rating in .vantelle.json"
vt_assert_eq "$(kept_files)" "0" "taken in once"
vt_finish
