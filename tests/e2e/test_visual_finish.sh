#!/usr/bin/env bash
# Pixels of the finish: 1-px separators on whole pixels at full intensity, the
# search field's interior, thumbnails inside their rounded cells, seamless
# filled stars, the pressed frame of the crop buttons, and a 900 × 600 window
# where the toolbar's view controls take a second row.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

# A deep folder: at 900 points its breadcrumb needs more room than the bar has.
DIR="$VT_TMP/Photographies/2024/Mariage Dupont et Martin/Sélection finale"
mkdir -p "$DIR"
convert -size 480x320 'xc:rgb(60,60,200)' "$DIR/a_wide.jpg"
convert -size 400x400 'xc:rgb(230,230,230)' "$DIR/b_square.jpg"

STROKE="42,46,52"  # separators
DIM="31,35,39"     # header bottom lines and table row lines
PANEL="21,23,26"
CENTRAL="14,15,17"
GOLD="241,194,75"
ACCENT="110,168,255"

column() { vt_pixels "$1" "1x$(($4 - $3 + 1))+$2+$3"; }
count_of() { grep -cx "$1" || true; }  # count_of COLOUR < pixels
# box FILE X Y W H: the pixels of a rectangle.
box() { vt_pixels "$1" "${4}x${5}+$2+$3"; }

vt_start VT_PICK_FOLDER="$DIR"
vt_wait_text '^Grille$'
vt_click_folder_button
vt_wait_text '^b_square\.jpg$'
vt_wait_no_text '^Miniatures ' 15
vt_move 700 500
S=$(vt_screenshot full.png)

# Separators: one whole pixel at full intensity, its neighbours the fills.
vt_assert_eq "$(vt_pixel_row "$S" 600 258 260 | tr '\n' ' ')" "$PANEL $STROKE $CENTRAL " "left panel edge"
vt_assert_eq "$(vt_pixel_row "$S" 600 1079 1081 | tr '\n' ' ')" "$CENTRAL $STROKE $PANEL " "right panel edge"
vt_assert_eq "$(column "$S" 800 82 84 | tr '\n' ' ')" "$PANEL $STROKE $CENTRAL " "toolbar bottom line"
vt_assert_eq "$(column "$S" 1200 80 82 | tr '\n' ' ')" "$PANEL $DIM $PANEL " "section header bottom line"
HIST=$(column "$S" 1100 120 230)
vt_assert_eq "$(count_of "$STROKE" <<<"$HIST")" 1 "histogram baseline: one full-intensity row"
# The search field's interior is the extreme background.
vt_assert_eq "$(box "$S" 390 58 30 8 | sort -u)" "$CENTRAL" "search field interior"

# The square photo fills its cell: its corners are cut round, its edges are not.
CELL_X=$(($(vt_text_lines '^b_square\.jpg$' | awk -F'\t' '$3 == "11.5" { print int($1); exit }') - 8))
CELL_Y=84
vt_assert_eq "$(vt_pixel_row "$S" $((CELL_Y + 100)) $((CELL_X + 1)) $((CELL_X + 1)))" "230,230,230" "photo at the cell's left edge"
vt_assert_eq "$(vt_pixel_row "$S" $((CELL_Y + 1)) $((CELL_X + 100)) $((CELL_X + 100)))" "230,230,230" "photo at the cell's top edge"
vt_assert_eq "$(box "$S" "$CELL_X" "$CELL_Y" 2 2 | count_of 230,230,230)" 0 "no photo in the rounded corner"
vt_assert_eq "$(box "$S" $((CELL_X + 199)) $((CELL_Y + 198)) 1 2 | count_of 230,230,230)" 0 \
  "none in the bottom-right corner"

# A minimum of three stars in the left panel: three filled stars there (radius
# 8, in 20-point cells 26 apart from x = 14) and a chip in the toolbar. The
# first photo gets five stars and stays displayed. Around the stars' centres,
# where the ten spokes of a fan of triangles would meet, no seam.
vt_key 5
NOTE_Y=$(vt_text_lines '^NOTE$' | head -n 1 | cut -f2 | cut -d. -f1)
vt_click 76 $((NOTE_Y + 25))
vt_wait_text '^≥ 3★$'
vt_move 700 500
S=$(vt_screenshot stars.png)
for cx in 24 50 76; do
  STAR=$(box "$S" $((cx - 2)) $((NOTE_Y + 21)) 4 10 | sort | uniq -c | sort -rn | head -n 1)
  vt_assert_eq "$(awk '{ print $2 }' <<<"$STAR")" "$GOLD" "star at x $cx is gold at its heart"
done
CENTRE=$(for cx in 24 50 76; do box "$S" $((cx - 1)) $((NOTE_Y + 24)) 2 4; done | sort -u)
vt_assert_eq "$CENTRE" "$GOLD" "the stars' centres are one even gold"

# Crop tool: a pressed ratio button shows the accent frame.
vt_key Return
vt_wait_text '^100%$'
vt_key r
vt_wait_text '^Libre$'
read -r LX LY < <(vt_text_lines '^Libre$' | head -n 1 | awk -F'\t' '{ printf "%d %d\n", $1, $2 }')
vt_move $((LX + 8)) $((LY + 6))
before=$(box "$(vt_screenshot crop_hover.png)" $((LX - 16)) $((LY - 10)) 60 30 | count_of "$ACCENT")
xdotool mousedown 1
pressed_frame() { [ "$(box "$(vt_screenshot crop_pressed.png)" $((LX - 16)) $((LY - 10)) 60 30 | count_of "$ACCENT")" -ge 40 ]; }
vt_wait_for pressed_frame
after=$(box "$(vt_screenshot crop_pressed.png)" $((LX - 16)) $((LY - 10)) 60 30 | count_of "$ACCENT")
xdotool mouseup 1
sleep 0.3
vt_assert_eq "$before" 0 "no accent frame on a hovered crop button"
vt_assert test "$after" -ge 40
vt_key Escape
vt_key Escape
vt_wait_text '^Grouper rafales$'

# Metadata rows: ten whole-pixel row lines.
vt_wheel 1200 500 40
vt_wait_text '^Format$' 3
AY=$(vt_text_lines '^Appareil$' | head -n 1 | cut -f2 | cut -d. -f1)
FY=$(vt_text_lines '^Format$' | head -n 1 | cut -f2 | cut -d. -f1)
S=$(vt_screenshot metadata.png)
vt_assert_eq "$(column "$S" 1150 "$AY" $((FY + 24)) | count_of "$DIM")" 10 "ten metadata row lines"

# 900 × 600: the middle is 320 wide. The search field shortens to 120 and the
# chip stays beside it; the view controls take a second row, the ring button at
# its right end; nothing is drawn over the search field.
vt_resize 900 600
vt_move 700 500
S=$(vt_screenshot small.png)
vt_assert vt_has_text '^≥ 3★$'
vt_assert_eq "$(box "$S" 364 58 24 8 | sort -u)" "$CENTRAL" "search field interior at 900 × 600"
CHIP_LEFT=$(vt_pixel_row "$S" 62 274 566 | grep -nx '34,45,62' | head -n 1 | cut -d: -f1)
vt_assert test $((274 + ${CHIP_LEFT:-0})) -gt 394
for t in 'Grouper rafales' 'Nom'; do
  read -r X Y < <(vt_text_lines "^$t\$" | head -n 1 | awk -F'\t' '{ printf "%d %d\n", $1, $2 }')
  vt_assert test "${X:-0}" -ge 274
  vt_assert test "${Y:-0}" -ge 84
done
vt_assert test "$(box "$S" 540 78 26 26 | count_of 163,169,178)" -gt 0
# The breadcrumb is cut where the top bar's buttons begin: the item spacing
# left of the ingest button (whose left edge is 181 left of "Grille") is bare.
GX=$(vt_text_lines '^Grille$' | head -n 1 | cut -f1 | cut -d. -f1)
vt_assert vt_has_text '^Mariage Dupont et Martin$'
vt_assert_eq "$(box "$S" $((GX - 187)) 8 6 28 | sort -u)" "$PANEL" "nothing between the breadcrumb and the buttons"
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
