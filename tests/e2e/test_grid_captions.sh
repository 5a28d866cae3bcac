#!/usr/bin/env bash
# Grid captions after a template rename gives a shoot long names that differ
# only in their number, at 1400 × 900 and 900 × 600: each caption keeps its
# number and extension and gives way in its middle, so no two read alike; the
# whole name shows in a tooltip over the cell. At 1920 × 1080 a caption under
# five stars and a label ends before the stars. The strip header counts
# "6 photos", and "1 photo" once a search leaves one.
source "$(dirname "$0")/lib.sh"
VT_SCREEN=1920x1080
vt_init "$@"

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
for i in 1 2 3 4 5 6; do
  convert -size 600x400 "xc:rgb($((i * 35)),90,140)" "$DIR/IMG_000$i.jpg"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:06:15 14:0$i:00" "$DIR/IMG_000$i.jpg"
done
STEM=20240615_Mariage_Dupont_Martin_  # {date}_Mariage_Dupont_Martin_{seq:4}

field() { vt_text_lines "$1" | head -n 1 | cut -f"$2" | cut -d. -f1; }  # field REGEX N: whole points
# The grid's captions: 11.5-point texts of the central view, above the strip.
captions() {
  awk -F'\t' -v left=260 -v right="$((W - 320))" -v bottom="$((H - 152))" \
    '$3 == "11.5" && $1 >= left && $1 < right && $2 < bottom && $5 ~ /^2024/' "$VT_DUMP" 2>/dev/null
}
captions_are() { [ "$(captions | wc -l)" -eq "$1" ]; }
laid_out_for() { [ "$(field '^Grille$' 1)" -lt $(($1 - 200)) ]; }  # the tabs follow the width

vt_start
vt_wait_text '^Grille$'
vt_open_folder "$DIR"
vt_wait_text '^6 photos$' 20
vt_wait_no_text '^Miniatures ' 15
vt_key Right 3  # the second photo: three stars leave its caption less room

vt_key F2
vt_wait_text '^Motif :$'
read -r mx my < <(vt_text_pos '^Motif :$')
vt_click $((mx + 100)) "$my"
vt_select_all
vt_key BackSpace
vt_type '{date}_Mariage_Dupont_Martin_{seq:4}'
vt_wait_text "^${STEM}0006\\.jpg$"
vt_click_text '^Renommer 6 photo\(s\)$'
vt_wait_for test -f "$DIR/${STEM}0006.jpg"
vt_assert test -f "$DIR/${STEM}0001.jpg"
# The window's close button: the right end of its title bar, 480 wide from 8
# left of its rows.
win_left=$(( $(field '^Motif :$' 1) - 8 ))
vt_click $((win_left + 480 - 16)) $(( $(field '^Renommer par lot$' 2) + 6 ))
vt_wait_no_text '^Motif :$'
vt_key Left  # the first or the last photo current: the second is not

for size in "1400 900" "900 600"; do
  read -r W H <<<"$size"
  xdotool windowsize "$VT_WIN" "$W" "$H"
  vt_wait_for laid_out_for "$W"
  vt_move $((W - 100)) $((H - 60))  # over the status bar: no cell hovered
  # Three columns of two rows at 1400; one column at 900, its first row whole.
  if [ "$W" -eq 1400 ]; then want=6; else want=1; fi
  vt_wait_for captions_are "$want"
  vt_screenshot "grid_$W.png" >/dev/null
  vt_assert_eq "$(captions | wc -l)" "$want" "captions drawn at $W"
  while IFS=$'\t' read -r _ _ _ _ text; do
    vt_assert grep -q '…' <<<"$text"
    vt_assert_ends_with "$text" ".jpg" "the extension stays in '$text' at $W"
    vt_assert grep -Eq '^2024.*….*_000[1-6]\.jpg$' <<<"$text"
  done < <(captions)
  numbers=$(captions | cut -f5 | sed -E 's/.*_(000[1-6])\.jpg$/\1/' | sort -u | tr '\n' ' ')
  if [ "$W" -eq 1400 ]; then
    vt_assert_eq "$numbers" "0001 0002 0003 0004 0005 0006 " "each caption keeps its own number at $W"
    # The second photo, current, has stars: a shorter caption, number still whole.
    two=$(captions | cut -f5 | grep '_0002\.jpg$')
    one=$(captions | cut -f5 | grep '_0001\.jpg$')
    vt_assert test "$(printf %s "$two" | wc -c)" -lt "$(printf %s "$one" | wc -c)"
  else
    vt_assert_eq "$numbers" "0001 " "the first caption keeps its number at $W"
  fi

  # The whole name of a photo that is not current only shows in its tooltip.
  read -r cx cy < <(captions | grep "_0001\\.jpg$" | awk -F'\t' '{ printf "%d %d\n", $1, $2 }')
  # At 1400 the second cell is right of the first; at 900, below it.
  if [ "$W" -eq 1400 ]; then hx=$((cx + 208 + 40)) hy=$((cy - 80)); else hx=$((cx + 40)) hy=$((cy + 60)); fi
  vt_assert_eq "$(vt_text_lines "^${STEM}0002\\.jpg$" | wc -l)" 0 "no whole name before the hover at $W"
  vt_move "$hx" "$hy"
  vt_wait_text "^${STEM}0002\\.jpg$"
  vt_screenshot "tooltip_$W.png" >/dev/null
  vt_move $((W - 100)) $((H - 60))
  vt_wait_no_text "^${STEM}0002\\.jpg$"
done

# 1920 × 1080, the first photo given five stars and a colour label: its
# caption, shortened in its middle, ends clear of the stars, and the label's
# dot sits right of them. Read from the screenshot's caption bands: the
# rightmost light (text) pixel left of the first gold (star) pixel.
W=1920 H=1080
xdotool windowsize "$VT_WIN" "$W" "$H"
vt_wait_for laid_out_for "$W"
vt_key 5
vt_key shift+1
vt_move $((W - 100)) $((H - 60))
vt_wait_for captions_are 6
S=$(vt_screenshot grid_marks_1920.png)
# marks X Y: "TEXT_END STARS_START DOT_START" in the 200 × 16 band from (X, Y),
# "-" for what is not there.
marks() {
  convert "$S" -crop "200x16+$1+$2" -depth 8 txt:- | awk -F'[,:() ]+' -v x0="$1" '
    NR > 1 {
      x = $1 + x0; r = $3; g = $4; b = $5
      if (r > 200 && g > 150 && g < 215 && b < 120) { if (gold == "" || x < gold) gold = x }
      else if (r > 200 && g < 140 && b < 140) { if (dot == "" || x < dot) dot = x }
      else if (r > 150 && g > 150 && b > 150) { text[x] = 1 }
    }
    END {
      end = ""
      for (x in text) if ((gold == "" || x + 0 < gold) && (end == "" || x + 0 > end)) end = x + 0
      print (end == "" ? "-" : end), (gold == "" ? "-" : gold), (dot == "" ? "-" : dot)
    }'
}
read -r tx ty < <(captions | grep '_0001\.jpg' | awk -F'\t' '{ printf "%d %d\n", $1, $2 }')
read -r text_end stars dot < <(marks $((tx - 8)) $((ty - 2)))
vt_log "caption band of the first photo: text to $text_end, stars from $stars, dot from $dot"
vt_assert test "$stars" != "-"
vt_assert test "$dot" != "-"
# The room a caption keeps from five stars without a label, 12 points, is
# kept beside a label too (the stars then start 14 points further left).
vt_assert test "$((text_end + 12))" -le "$stars"
vt_assert test "$stars" -lt "$dot"
vt_assert grep -Eq '^2024.*….*_0001\.jpg$' <<<"$(captions | grep '_0001\.jpg' | cut -f5)"

# The strip header counts in French: one photo is "1 photo".
vt_assert vt_has_text '^6 photos$'
read -r sx sy < <(vt_text_pos '^Rechercher…$')
vt_click "$sx" "$sy"
vt_type '0004'
vt_wait_text '^1 photo$'
vt_assert_eq "$(vt_text_lines '^1 photos$' | wc -l)" 0 "no '1 photos'"
vt_key Escape

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
