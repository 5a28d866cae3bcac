#!/usr/bin/env bash
# The loupe, crop tool, compare view and filter toolbar at 1400 × 900 and at
# 900 × 600: compare captions shortened and kept inside their panes, the crop
# tool alone at the top of the loupe with its buttons inside the view and its
# hint clear of the zoom box, the information box clear of the tool toggles,
# every view control reachable, and the pop-up shadow under a menu.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
# One burst of five, 200 ms apart, with the long names of a wedding shoot.
NAME=Mariage_Dupont_Martin_2024-11-16_001
colours=(firebrick orange gold seagreen steelblue)
for i in 1 2 3 4 5; do
  convert -size 600x400 "xc:${colours[$((i - 1))]}" "$PHOTOS/$NAME$i.jpg"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:00" \
    -SubSecTimeOriginal="$(( (i - 1) * 200 ))" -Model="Canon EOS R5 Mark II" \
    -LensModel="RF 24-70mm F2.8 L IS USM" -ISO=3200 -FNumber=2.8 -ExposureTime=0.004 \
    -FocalLength=50 "$PHOTOS/$NAME$i.jpg"
done

CENTRAL="14,15,17"
SELECTED="34,45,62"
at_least() { vt_assert test "${1:-0}" -ge "${2:-0}"; }
# The loupe's information box (its file-name line) and the tool toggles drawn.
info_box_drawn() {
  [ -n "$(vt_text_lines '^Mariage' | awk -F'\t' '$3 == "13.0"')" ] && vt_has_text '^Flou$'
}

vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^Grille$'
vt_click_folder_button
vt_wait_text "^${NAME}1\\.jpg$"
vt_wait_no_text '^Miniatures ' 15

for size in "1400 900" "900 600"; do
  read -r W H <<<"$size"
  vt_resize "$W" "$H"
  vt_move 700 $((H - 100))
  LEFT=260 RIGHT=$((W - 320))  # the central view between the side panels
  vt_log "window $W × $H"

  # Toolbar: every view control is drawn; at 900 they take a second row.
  S=$(vt_screenshot "grid_$W.png")
  vt_assert vt_has_text '^Nom$'
  vt_assert vt_has_text '^Grouper rafales$'
  SEARCH_Y=$(vt_text_field '^Rechercher…$' 2)
  BURST_X=$(vt_text_field '^Grouper rafales$' 1) BURST_Y=$(vt_text_field '^Grouper rafales$' 2)
  at_least "$BURST_X" $((LEFT + 14))
  if [ "$W" -eq 900 ]; then
    at_least "$BURST_Y" $((SEARCH_Y + 20))
    TOOLBAR_BOTTOM=112  # 44 + 40 + 28
  else
    vt_assert test $((BURST_Y - SEARCH_Y)) -le 4
    TOOLBAR_BOTTOM=84
  fi
  vt_assert_eq "$(vt_pixels "$S" "1x2+$((RIGHT - 40))+$((TOOLBAR_BOTTOM - 1))" | tr '\n' ' ')" \
    "42,46,52 $CENTRAL " "toolbar's bottom line at $W"
  vt_click $((BURST_X + 10)) $((BURST_Y + 6))
  vt_move 700 $((H - 100))
  S=$(vt_screenshot "grouped_$W.png")
  vt_assert_eq "$(vt_pixel_row "$S" $((BURST_Y + 6)) $((BURST_X - 5)) $((BURST_X - 5)))" "$SELECTED" \
    "grouping switched on at $W"
  vt_click $((BURST_X + 10)) $((BURST_Y + 6))
  vt_move 700 $((H - 100))

  # Loupe: the information box ends 8 or more before the toggles' column.
  vt_key Return
  vt_wait_text '^100%$'
  if [ "$W" -eq 1400 ]; then
    vt_key 4
    vt_key t
  fi
  vt_wait_for info_box_drawn
  S=$(vt_screenshot "loupe_$W.png")
  TOOLS_X=$((RIGHT - 114))
  at_least "$(vt_text_field '^Flou$' 1)" "$TOOLS_X"
  LINE1=$(vt_text_lines "^Mariage" | awk -F'\t' '$3 == "13.0" { print $5; exit }')
  if [ "$W" -eq 900 ]; then
    vt_assert_ends_with "$LINE1" "…" "the file name is shortened in the information box"
  else
    vt_assert_eq "$LINE1" "${NAME}1.jpg" "the whole file name in the information box"
  fi
  INFO_Y=$(vt_text_lines "^Mariage" | awk -F'\t' '$3 == "13.0" { print int($2) + 6; exit }')
  vt_assert_eq "$(vt_pixel_row "$S" "${INFO_Y:-0}" $((TOOLS_X - 8)) $((TOOLS_X - 1)) | sort -u)" "$CENTRAL" \
    "nothing between the information box and the toggles at $W"

  # Crop mode: no information box, no toggles; the buttons inside the view.
  vt_key r
  vt_wait_text '^Libre$'
  vt_wait_no_text '^Flou$'
  vt_screenshot "crop_$W.png" >/dev/null
  vt_assert_eq "$(vt_text_lines '^Flou$' | wc -l)" 0 "no tool toggles in crop mode at $W"
  vt_assert_eq "$(vt_text_lines '^Mariage' | awk -F'\t' '$3 == "13.0"' | wc -l)" 0 \
    "no information box in crop mode at $W"
  LIBRE_Y=$(vt_text_field '^Libre$' 2)
  for b in Effacer OK Annuler; do vt_assert_below "$(vt_text_field "^$b\$" 1)" $((RIGHT - 20)); done
  if [ "$W" -eq 900 ]; then
    at_least "$(vt_text_field '^Effacer$' 2)" $((LIBRE_Y + 20))
  else
    vt_assert_eq "$(vt_text_field '^Effacer$' 2)" "$LIBRE_Y" "actions beside the ratio buttons at $W"
  fi
  HINT_X=$(vt_text_field '^Glisser les angles' 1) HINT_Y=$(vt_text_field '^Glisser les angles' 2)
  ZOOM_Y=$(vt_text_field '^100%$' 2)
  if [ "$W" -eq 900 ]; then
    vt_assert_below $((HINT_Y + 14)) $((ZOOM_Y - 8))  # above the zoom box, whose top is 10 over its label
  else
    vt_assert_below $((HINT_X + 320)) $((RIGHT - 176))  # left of the zoom box on the bottom line
  fi
  vt_key Escape
  vt_key Escape

  # Compare: four panes; each caption starts inside its own pane. At 900 the
  # panes are 74 wide: each caption is the end of its stem, the digits that
  # tell the shots apart.
  if [ "$W" -eq 900 ]; then cap() { printf '^…001%s$' "$1"; }; else cap() { printf '^%s / 5  ' "$1"; }; fi
  for attempt in 1 2 3 4 5; do
    vt_key c
    for i in $(seq 1 20); do vt_has_text "$(cap 4)" && break; sleep 0.1; done
    vt_has_text "$(cap 4)" && break
    vt_key Escape
    sleep 1
  done
  for k in 1 2 3 4; do vt_wait_text "$(cap "$k")"; done
  vt_screenshot "compare_$W.png" >/dev/null
  PANE_W=$(( (RIGHT - LEFT - 24) / 4 ))
  for k in 1 2 3 4; do
    X=$(vt_text_field "$(cap "$k")" 1)
    at_least "$X" $((LEFT + (k - 1) * (PANE_W + 8) + 4))
    vt_assert_below "$X" $((LEFT + (k - 1) * (PANE_W + 8) + PANE_W))
  done
  FIRST=$(vt_text_lines "$(cap 1)" | head -n 1 | cut -f5)
  if [ "$W" -eq 1400 ]; then
    vt_assert_eq "$(grep -c '…' <<<"$FIRST")" 1 "the first caption is shortened at $W"
    vt_assert_ends_with "$FIRST" "  4★  ✓" "the first caption keeps its marks at $W"
    vt_assert_eq "$(grep -c '_0011\.jpg  ' <<<"$FIRST")" 1 "the end of the name stays"
  else
    vt_assert_eq "$FIRST" "…0011" "the first caption is its stem's end at $W"
  fi
  vt_key Escape
done

# The pop-up shadow: under a context menu, what lies beneath turns darker.
vt_resize 1400 900
read -r x y < <(vt_text_lines '^Mariage' |
  awk -F'\t' '$3 == "11.5" && $1 > 260 && $2 < 740 { printf "%d %d\n", $1 + 40, $2 - 80; exit }')
vt_move "$x" "$y"
BEFORE=$(vt_screenshot before_menu.png)
vt_click "$x" "$y" 3
vt_wait_text '^Fichier$'
brightness() { vt_pixel_row "$1" "$2" "$MX" "$MX" | awk -F, '{ print $1 + $2 + $3 }'; }
# menu_shadowed: a screenshot S of the menu, its bottom outline at EDGE: a
# stroke row with no menu fill after it (the separators between its groups have
# the fill below them), and beneath it a darker shade than before the menu.
menu_shadowed() {
  S=$(vt_screenshot menu.png)
  MX=$(( $(vt_text_field '^Fichier$' 1) + 30 )) TOP=$(vt_text_field '^Fichier$' 2)
  EDGE=$(vt_pixels "$S" "1x400+$MX+$TOP" | awk -v top="$TOP" '
    prev == "42,46,52" && $0 != "21,23,26" && $0 != "42,46,52" { print top + NR - 2; exit }
    { prev = $0 }')
  [ -n "$EDGE" ] && [ "$(brightness "$S" $((EDGE + 6)))" -lt $(( $(brightness "$BEFORE" $((EDGE + 6))) * 4 / 5 )) ]
}
vt_wait_for menu_shadowed
vt_assert test "$(brightness "$S" $((EDGE + 6)))" -lt $(( $(brightness "$BEFORE" $((EDGE + 6))) * 4 / 5 ))
vt_assert_eq "$(brightness "$S" $((EDGE + 30)))" "$(brightness "$BEFORE" $((EDGE + 30)))" \
  "no shadow beyond the blur"
vt_key Escape

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
