#!/usr/bin/env bash
# A folder and a photo whose names are Latin-1 bytes, not UTF-8 (older cameras,
# shares, archives): chosen in the built-in folder browser, shown in every view,
# made current, rated; the program keeps running and saves what it can.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

LATIN1=$(printf 'caf\351')           # "café" in Latin-1
SHOWN=$(printf 'caf\357\277\275')    # its display text: é becomes U+FFFD
DIR="$VT_TMP/home/$LATIN1"
mkdir -p "$DIR/$(printf 'r\351pertoire')"
convert -size 480x320 'xc:rgb(200,60,60)' "$DIR/$LATIN1.jpg"
convert -size 480x320 'xc:rgb(60,60,200)' "$DIR/IMG_0002.JPG"
# No picker program on the PATH: the folder button opens the built-in browser at $HOME.
rm -f "$VT_TMP/stub/zenity"

alive() { vt_assert vt_running; }

vt_start PATH="$VT_TMP/stub"
vt_wait_text '^Grille$'
vt_click_folder_button
vt_wait_text '^Choisir un dossier$'
vt_wait_text "^$SHOWN\$"
vt_click_text "^$SHOWN\$"
# Inside the folder: its path header and its one sub-folder, both as display text.
vt_wait_text "/$SHOWN\$"
vt_wait_text "^r$(printf '\357\277\275')pertoire\$"
vt_screenshot browser.png >/dev/null
vt_click_text '^Ouvrir$'
vt_wait_no_text '^Choisir un dossier$'

# Breadcrumb: the folder's display text, bright, as the last part.
vt_wait_text "^$SHOWN\$"
vt_assert_eq "$(vt_text_colour "^$SHOWN\$")" "E7E9ECFF" "breadcrumb shows the folder's display text"
# Left panel: a folder name that is not text reads "Ouvrir un dossier…".
vt_assert vt_has_text '^Ouvrir un dossier…$'
vt_wait_text '^IMG_0002\.JPG$'
vt_wait_no_text '^Miniatures ' 15
alive

# The Latin-1 photo sorts after IMG_0002.JPG: make it current. Its caption and
# its status-bar name are empty; the position reads 2 / 2.
vt_key Right
vt_wait_text '^2 / 2$'
alive
vt_wheel 1200 500 30  # down to the metadata rows of the right panel
vt_wait_text '^JPG$' 3  # the format row
vt_key 4
vt_key 2
vt_screenshot grid.png >/dev/null

# Loupe with its information box, the strip, then the compare view.
vt_key Return
vt_wait_text '^100%|^Ajuster$|%$' 5
alive
vt_screenshot loupe.png >/dev/null
vt_key c
# The selected pane's caption: position, the empty name, the stars.
vt_wait_text '^2 / 2    2★$'
alive
vt_screenshot compare.png >/dev/null
vt_key Escape
vt_key Left
vt_key 3
alive

# Sidecars: the Latin-1 photo has no entry in the folder's JSON (its name is not
# text); the other photo's rating is there.
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_assert_eq "$(jq -r '.entries | keys | join(",")' "$DIR/.vantelle.json" 2>/dev/null)" "IMG_0002.JPG" \
  "only the text name has a JSON entry"
vt_assert_eq "$(jq -r '.entries["IMG_0002.JPG"].stars' "$DIR/.vantelle.json" 2>/dev/null)" 3 "its rating"
vt_assert test ! -s "$VT_TMP/data/vantelle/crash.log"
vt_finish
