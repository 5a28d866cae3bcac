#!/usr/bin/env bash
# Culling a burst with "Grouper rafales" on: the status bar names the burst
# photo being rated, "✓ Garder cette photo" then "Masquer les rejets" leave
# the kept photo displayed once, and the shortcut hints show their keys; at
# 1400 × 900 and at 900 × 600.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
convert -size 600x400 xc:gray40 "$PHOTOS/a1.jpg"
exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:00" "$PHOTOS/a1.jpg"
convert -size 600x400 xc:gray60 "$PHOTOS/a2.jpg"
exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:05" "$PHOTOS/a2.jpg"
# A burst of five, 200 ms apart; the second is orange, rgb(255,165,0), the
# third gold, rgb(255,215,0).
colours=(firebrick orange gold seagreen steelblue)
for i in 1 2 3 4 5; do
  convert -size 600x400 "xc:${colours[$((i - 1))]}" "$PHOTOS/b$i.jpg"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:01:00" \
    -SubSecTimeOriginal="$(((i - 1) * 200))" "$PHOTOS/b$i.jpg"
done
convert -size 600x400 xc:gray80 "$PHOTOS/z.jpg"
exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:02:00" "$PHOTOS/z.jpg"

MUTED="6B7280FF"
SECONDARY="A3A9B2FF"
HINTS="R recadrer|C comparer|T tag|X rejet|⇧1-5 couleur|1-5 notes|Espace loupe|← → nav"

# near PIXEL R G B: each channel within 6 (the JPEG's rounding).
near() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ $((r - $2)) -le 6 ] && [ $(($2 - r)) -le 6 ] && [ $((g - $3)) -le 6 ] && [ $(($3 - g)) -le 6 ] &&
    [ $((b - $4)) -le 6 ] && [ $(($4 - b)) -le 6 ]
}
gold() { near "$1" 255 215 0; }  # the burst's third photo
# strip_cell_xy N: a point inside the filmstrip's N-th cell, below its number.
strip_cell_xy() { vt_text_lines "^0$1\$" | awk -F'\t' '{ printf "%d %d\n", $1 + 30, $2 + 25; exit }'; }
# grid_count NAME TOP: how many grid captions (above the status bar's TOP) read NAME.
grid_count() { vt_text_lines "^$1\$" | awk -F'\t' -v top="$2" '$3 == "11.5" && $2 < top { n++ } END { print n + 0 }'; }
# bar_lines TOP: the dump lines of the status bar (below TOP), left to right.
bar_lines() { awk -F'\t' -v top="$1" '$2 > top' "$VT_DUMP" | sort -t$'\t' -k1,1g; }
# bar_name TOP: the file name the status bar shows (secondary colour).
bar_name() { bar_lines "$1" | awk -F'\t' -v c="$SECONDARY" '$4 == c { print $5; exit }'; }
bar_position() { bar_lines "$1" | awk -F'\t' '$5 ~ /^[0-9]+ \/ [0-9]+$/ { print $5; exit }'; }
# bar_hints TOP: the 11-point muted texts right of the name, joined with "|".
bar_hints() { bar_lines "$1" | awk -F'\t' -v c="$MUTED" '$3 == "11.0" && $4 == c { print $5 }' | paste -sd'|'; }
wait_bar_name() { # wait_bar_name TOP NAME
  local i
  for i in $(seq 1 30); do [ "$(bar_name "$1")" == "$2" ] && break; sleep 0.1; done
  vt_assert_eq "$(bar_name "$1")" "$2" "status bar names $2"
}
# check_bar TOP WIDTH SHOT POSITION NAME: the status bar's row at one window size.
check_bar() {
  local top=$1 width=$2 shot=$3
  wait_bar_name "$top" "$5"
  vt_assert_eq "$(bar_position "$top")" "$4" "position of $5 at width $width"
  vt_assert_eq "$(bar_hints "$top")" "$HINTS" "shortcut hints with their keys at width $width"
  # Nothing runs into the file name: the first hint starts right of the second
  # separator, the last ends inside the window.
  local y sep2 first last_x
  y=$(bar_lines "$top" | awk -F'\t' -v n="$5" '$5 == n { printf "%d", $2 + $3 / 2; exit }')
  sep2=$(convert "$shot" -crop "${width}x1+0+$y" -depth 8 txt:- |
    awk -F'[ ,:()]+' '/#2A2E34/ { print $1 }' | sed -n 2p)
  first=$(bar_lines "$top" | awk -F'\t' '$5 == "R recadrer" { printf "%d", $1; exit }')
  last_x=$(bar_lines "$top" | awk -F'\t' '$5 == "← → nav" { printf "%d", $1; exit }')
  vt_assert test "${sep2:-9999}" -lt "${first:-0}"
  vt_assert test "${last_x:-9999}" -lt $((width - 40))
}

vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^PELLICULE$'
read -r x y < <(vt_text_pos '^Ouvrir un dossier' 10)
vt_click "$x" "$y"
vt_wait_text '^8 photos$'
vt_wait_no_text '^Miniatures ' 15

# Grouping on: once the bursts are formed, the burst shows as b1 alone.
vt_click_text '^Grouper rafales$'
for attempt in $(seq 1 20); do vt_has_text '^b2\.jpg$' || break; vt_move $((600 + attempt % 2)) 500; sleep 0.3; done
vt_wait_no_text '^b2\.jpg$' 5
vt_assert_eq "$(grid_count b1.jpg 860)" 1 "the burst shown by its first photo"

# Open the burst in the strip and step to its third photo: the status bar
# names it although the grid's current index stays on b1 (b3 is not displayed,
# so the position is the burst's cell).
read -r x y < <(vt_cell_xy 'b1\.jpg' 860)
vt_double_click "$x" "$y"
vt_wait_text '^RAFALE$'
vt_key Right
vt_key Right
wait_bar_name 860 b3.jpg
vt_assert_eq "$(bar_position 860)" "3 / 4" "b3 hidden by the grouping: the place of its burst"
S=$(vt_screenshot burst_1400.png)
vt_assert gold "$(vt_pixel "$S" 670 416)"  # the loupe shows the photo the bar names

# Keep it, then hide the rejects: the burst is shown by b3, once.
read -r x y < <(vt_text_pos '^✓ Garder cette photo$' 10)
vt_click "$((x + 40))" "$y"
vt_click_text '^Masquer les rejets$'
vt_key Escape
vt_wait_text '^b3\.jpg$'
S=$(vt_screenshot kept_1400.png)
vt_assert_eq "$(grid_count b3.jpg 860)" 1 "the kept photo displayed once"
for n in b1 b2 b4 b5; do vt_assert_eq "$(grid_count $n.jpg 860)" 0 "$n hidden"; done
read -r x y < <(vt_cell_xy 'b3\.jpg' 860)
vt_assert gold "$(vt_pixel "$S" "$x" "$y")"  # the kept photo's thumbnail
vt_assert vt_has_text '^4 photos$'
read -r x y < <(strip_cell_xy 3)
vt_assert gold "$(vt_pixel "$S" "$x" "$y")"  # the kept photo third in the filmstrip
check_bar 860 1400 "$S" "3 / 4" b3.jpg

# 900 × 600: one grid column (b3 below the fold), the filmstrip shows the
# same four; the same status bar, the hints still clear of the name.
vt_resize 900 600
vt_move 700 300
vt_wait_text '^a1\.jpg$'
S=$(vt_screenshot kept_900.png)
vt_assert vt_has_text '^4 photos$'
read -r x y < <(strip_cell_xy 3)
vt_assert gold "$(vt_pixel "$S" "$x" "$y")"  # the kept photo third in the filmstrip at 900 × 600
for n in 1 2 4; do
  read -r x y < <(strip_cell_xy $n)
  vt_assert_eq "$(gold "$(vt_pixel "$S" "$x" "$y")" && echo gold)" "" "filmstrip cell $n not gold"
done
check_bar 560 900 "$S" "3 / 4" b3.jpg

# Still at 900 × 600: b3's burst opened in the strip from the grid, one step
# left: the status bar names b2, a rejected photo that the list hides.
for i in $(seq 1 12); do
  read -r x y < <(vt_cell_xy 'b3\.jpg' 560)
  [ -n "${y:-}" ] && [ "$y" -gt 120 ] && break
  vt_wheel 360 300 1
done
vt_double_click "$x" "$y"
vt_wait_text '^RAFALE$'
vt_key Left
wait_bar_name 560 b2.jpg
vt_assert_eq "$(bar_position 560)" "3 / 4" "b2 hidden: the place of its burst at 900 × 600"
S=$(vt_screenshot burst_900.png)
vt_assert near "$(vt_pixel "$S" 300 300)" 255 165 0  # the loupe shows b2, orange

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
