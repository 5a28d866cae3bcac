#!/usr/bin/env bash
# A photographer's real names at 1400 × 900 and 900 × 600: 90-character file
# names, 40-character folder names, a burst of four. The breadcrumb ends with
# the open folder, clear of the icons; the DOSSIERS name clear of its count; the
# four compare captions each hold their distinguishing digits inside their
# pane; the crop tool's handles lie whole in the view, clear of its controls,
# and take a drag; the rename preview shows "→" and the new name inside its
# window; the paths of the export and ingest windows keep the folder's name;
# shortened texts give the whole one in a tooltip.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

CLIENTS=Clients_2024_Mariages_et_Receptions_Lyon  # 40 characters
SHOOT=2024-11-16_Mariage_Dupont_Martin_Chateau    # 40
EXPORTS=Exports_pour_les_maries_Dupont_Martin_HD  # 40
PHOTOS="$VT_TMP/home/$CLIENTS/$SHOOT"
mkdir -p "$PHOTOS" "$VT_TMP/home/$CLIENTS/$EXPORTS"
STEM=2024-11-16_Mariage_Dupont_Martin_Eglise_Saint-Germain_Ceremonie_Sortie_des_maries_
colours=(firebrick orange gold seagreen)
for i in 1 2 3 4; do
  f="$PHOTOS/${STEM}001$i.JPG"  # 90 characters
  convert -size 600x400 "xc:${colours[$((i - 1))]}" "$f"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:00" \
    -SubSecTimeOriginal="$(( (i - 1) * 200 ))" "$f"
done

PANEL="21,23,26"
CENTRAL="14,15,17"
SELECTED="34,45,62"
# ink FILE X0 X1 Y0 Y1 FILL: "left right" of the columns in the box holding a
# pixel other than FILL ("" when there is none).
ink() {
  convert "$1" -crop "$(($3 - $2 + 1))x$(($5 - $4 + 1))+$2+$4" +repage txt:- |
    sed -nE 's/^([0-9]+),[0-9]+:.*srgb\(([0-9]+,[0-9]+,[0-9]+)\).*/\1 \2/p' |
    awk -v x0="$2" -v fill="$6" '$2 != fill { if (l == "" || $1 < l) l = $1; if ($1 > r) r = $1 }
      END { if (l != "") print x0 + l, x0 + r }'
}
# accent_box FILE X0 Y0 X1 Y1: "x0 y0 x1 y1" of the accent pixels in the box.
accent_box() {
  convert "$1" -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" +repage -fuzz 12% -fill white \
    -opaque 'rgb(110,168,255)' -fuzz 0 -fill black +opaque white -format '%@' info: |
    awk -F'[x+]' -v x="$2" -v y="$3" '{ print x + $3, y + $4, x + $3 + $1 - 1, y + $4 + $2 - 1 }'
}
# The compare captions: dump lines at 11.5 points in the caption strip above the film strip.
captions() { awk -F'\t' -v top=$((H - 152 - 30)) -v bottom=$((H - 152)) -v left="$LEFT" -v right="$RIGHT" \
  '$3 == "11.5" && $2 >= top && $2 < bottom && $1 >= left && $1 < right' "$VT_DUMP" 2>/dev/null; }
four_captions() { [ "$(captions | grep -c '001[1-4]')" -eq 4 ]; }
# close_window TITLE: the close button at the right end of the window's title bar,
# the window being WIDTH wide from 8 left of its first row (X0).
close_window() { vt_click $(($2 + $3 - 16)) $(( $(vt_text_field "^$1\$" 2) + 6 )); vt_wait_no_text "^$1\$"; }

vt_start
vt_wait_text '^Grille$'
vt_open_folder "$PHOTOS"
vt_wait_text "^$SHOOT\$"
vt_wait_no_text '^Miniatures ' 15

for size in "1400 900" "900 600"; do
  read -r W H <<<"$size"
  vt_resize "$W" "$H"
  vt_move 700 $((H - 200))
  vt_wait_text '^Grille$'
  LEFT=260 RIGHT=$((W - 320))
  GX=$(vt_text_field '^Grille$' 1)
  INGEST_LEFT=$((GX - 181))  # the left-most of the four icon buttons
  vt_log "window $W × $H"

  # Breadcrumb: its last, bright part is the open folder, and nothing reaches the icons.
  S=$(vt_screenshot "grid_$W.png")
  LAST=$(awk -F'\t' -v gx="$GX" '$3 == "12.0" && $2 < 40 && $1 > 100 && $1 < gx - 30' "$VT_DUMP" | tail -n 1)
  vt_assert_eq "$(cut -f5 <<<"$LAST")" "$SHOOT" "the breadcrumb ends with the open folder at $W"
  vt_assert_eq "$(cut -f4 <<<"$LAST")" "E7E9ECFF" "the open folder is bright at $W"
  read -r _ INK_R < <(ink "$S" "$(cut -f1 <<<"$LAST" | cut -d. -f1)" $((INGEST_LEFT - 1)) 12 32 "$PANEL")
  vt_assert_below "$INK_R" $((INGEST_LEFT - 6))
  if [ "$W" -eq 900 ]; then
    vt_assert vt_has_text '^…$'  # the first parts gave way
    vt_move $(( $(cut -f1 <<<"$LAST" | cut -d. -f1) + 20 )) 22
    vt_wait_text "^$PHOTOS\$"  # the whole path in a tooltip
    vt_move 700 $((H - 200))
    vt_wait_no_text "^$PHOTOS\$"
  fi

  # DOSSIERS: the name, shortened at both sizes, ends before the count.
  NAME_LINE=$(awk -F'\t' '$3 == "12.0" && $1 < 60 && $5 ~ /^2024-11-16_/' "$VT_DUMP" | head -n 1)
  COUNT_X=$(awk -F'\t' -v y="$(cut -f2 <<<"$NAME_LINE")" '$3 == "11.0" && $1 < 260 && $5 == "4" &&
    $2 > y - 4 && $2 < y + 4 { print int($1); exit }' "$VT_DUMP")
  vt_assert_eq "$(grep -c '…' <<<"$(cut -f5 <<<"$NAME_LINE")")" 1 "the DOSSIERS name is shortened at $W"
  NAME_Y=$(cut -f2 <<<"$NAME_LINE" | cut -d. -f1)
  read -r _ INK_R < <(ink "$S" 41 $((COUNT_X - 2)) $((NAME_Y + 2)) $((NAME_Y + 12)) "$SELECTED")
  vt_assert_below "$INK_R" $((COUNT_X - 4))

  # Compare: four captions, each holding its digits, drawn whole inside its pane.
  for attempt in 1 2 3 4 5; do
    vt_key c
    vt_wait_for four_captions && break
    vt_key Escape
    sleep 1
  done
  vt_assert four_captions
  S=$(vt_screenshot "compare_$W.png")
  PANE_W=$(( (RIGHT - LEFT - 24) / 4 ))
  for k in 1 2 3 4; do
    CAP=$(captions | grep "001$k" | head -n 1)
    X0=$((LEFT + (k - 1) * (PANE_W + 8)))
    CAP_Y=$(cut -f2 <<<"$CAP" | cut -d. -f1)
    read -r INK_L INK_R < <(ink "$S" "$X0" $((X0 + PANE_W - 1)) $((CAP_Y + 2)) $((CAP_Y + 11)) "$CENTRAL")
    vt_assert test "${INK_L:-0}" -ge $((X0 + 2)) -a "${INK_R:-9999}" -le $((X0 + PANE_W - 3))
  done
  if [ "$W" -eq 900 ]; then
    vt_assert_eq "$(captions | cut -f5 | sort | tr '\n' ' ')" "…0011 …0012 …0013 …0014 " "captions at $W"
  else
    vt_assert_eq "$(captions | cut -f5 | grep -c '^[1-4] / 4  ….*_001[1-4]\.JPG$')" 4 "captions at $W"
  fi
  vt_key Escape

  # Crop tool: every handle whole in the view, below the buttons, above the hint
  # and the zoom box; the bottom-right one takes a drag.
  vt_key Return
  vt_wait_text '^100%$'
  vt_key r
  vt_wait_text '^Libre$'
  VIEW_TOP=$([ "$W" -eq 900 ] && echo 112 || echo 84) VIEW_BOTTOM=$((H - 152))
  crop_box_drawn() { read -r BX0 BY0 BX1 BY1 < <(accent_box "$(vt_screenshot "crop_$W.png")" "$LEFT" "$VIEW_TOP" "$RIGHT" "$VIEW_BOTTOM"); [ $((${BX1:-0} - ${BX0:-0})) -gt 20 ]; }
  vt_wait_for crop_box_drawn
  vt_assert test "$BX0" -gt "$LEFT" -a "$BX1" -lt $((RIGHT - 1))
  vt_assert test "$BY0" -gt $(( $(vt_text_field '^Effacer$' 2) + 17 ))  # the buttons' bottom edge
  vt_assert_below "$BY1" "$(vt_text_field '^Glisser les angles' 2)"
  vt_assert_below "$BY1" $(( $(vt_text_field '^100%$' 2) - 10 ))  # the zoom box's top
  xdotool mousemove $((BX1 - 4)) $((BY1 - 4)) mousedown 1
  sleep 0.2
  xdotool mousemove $((BX1 - 24)) $((BY1 - 20))
  sleep 0.2
  xdotool mousemove $((BX1 - 64)) $((BY1 - 44))
  sleep 0.2
  xdotool mouseup 1
  dragged() {
    read -r _ _ DX1 DY1 < <(accent_box "$(vt_screenshot "crop_drag_$W.png")" "$LEFT" "$VIEW_TOP" "$RIGHT" "$VIEW_BOTTOM")
    [ "${DX1:-9999}" -le $((BX1 - 40)) ] && [ "${DY1:-9999}" -le $((BY1 - 25)) ]
  }
  vt_wait_for dragged
  vt_assert test "$DX1" -le $((BX1 - 40)) -a "$DY1" -le $((BY1 - 25))
  vt_key Escape
  vt_key Escape
  vt_wait_no_text '^Libre$'

  # Rename: each preview line's "→" and new name inside the 480-point window.
  vt_key F2
  vt_wait_text '^Renommer par lot$'
  vt_wait_text '^20240501_0004\.JPG$'
  WIN_LEFT=$(( $(vt_text_field '^Motif :$' 1) - 8 )) WIN_RIGHT=$(( $(vt_text_field '^Motif :$' 1) - 8 + 480 ))
  check_preview() {  # check_preview NEW_NAME_REGEX: four lines, each within the window
    local S y
    S=$(vt_screenshot "rename_$W.png")
    vt_assert_eq "$(vt_text_lines '^→$' | wc -l)" 4 "four preview lines at $W"
    vt_assert_eq "$(vt_text_lines "$1" | wc -l)" 4 "four new names /$1/ at $W"
    for y in $(vt_text_lines '^→$' | cut -f2 | cut -d. -f1); do
      vt_assert_below "$(vt_text_lines '^→$' | awk -F'\t' -v y="$y" 'int($2) == y { print int($1); exit }')" $((WIN_RIGHT - 8))
      read -r _ INK_R < <(ink "$S" "$WIN_LEFT" $((WIN_RIGHT - 3)) $((y + 2)) $((y + 12)) "$PANEL")
      vt_assert_below "$INK_R" $((WIN_RIGHT - 6))
    done
  }
  check_preview '^20240501_000[1-4]\.JPG$'
  # A template that makes the new names as long as the old ones: both shortened.
  MOTIF_X=$(vt_text_field '^[{]date[}]_[{]seq:4[}]$' 1) MOTIF_Y=$(vt_text_field '^[{]date[}]_[{]seq:4[}]$' 2)
  vt_click $((MOTIF_X + 10)) $((MOTIF_Y + 6))
  vt_select_all
  vt_type '{filename}_v2'
  vt_wait_text '_v2\.JPG$'
  check_preview '^2024-11-16_.*….*_001[1-4]_v2\.JPG$'
  vt_move "$(vt_text_field '^→$' 1)" $(( $(vt_text_field '^→$' 2) + 6 ))
  # The whole names in a tooltip, on two lines (the dump writes the line feed "\n").
  vt_wait_text "^${STEM}0011\\.JPG.n→ ${STEM}0011_v2\\.JPG\$"
  vt_click $((MOTIF_X + 10)) $((MOTIF_Y + 6))
  vt_select_all
  vt_type '{date}_{seq:4}'
  vt_wait_text '^20240501_0004\.JPG$'
  close_window 'Renommer par lot' "$WIN_LEFT" 480

  # Export: the destination keeps its folder's name, the whole path in a tooltip.
  vt_click $((GX - 65)) 22
  vt_wait_text '^Dossier cible…$'
  vt_pick "$VT_TMP/home/$CLIENTS/$EXPORTS"
  vt_click_text '^Dossier cible…$'
  vt_wait_text "…/$EXPORTS\$"
  DEST=$(vt_text_lines "…/$EXPORTS\$" | head -n 1)
  WIN_LEFT=$(( $(vt_text_field '^Exporter en JPEG$' 1) - 25 ))  # the title follows the collapse arrow
  read -r _ INK_R < <(ink "$(vt_screenshot "export_$W.png")" "$WIN_LEFT" $((WIN_LEFT + 417)) \
    $(( $(cut -f2 <<<"$DEST" | cut -d. -f1) + 2 )) $(( $(cut -f2 <<<"$DEST" | cut -d. -f1) + 12 )) "$PANEL")
  vt_assert_below "$INK_R" $((WIN_LEFT + 420 - 6))
  vt_move $(( $(cut -f1 <<<"$DEST" | cut -d. -f1) + 20 )) $(( $(cut -f2 <<<"$DEST" | cut -d. -f1) + 6 ))
  vt_wait_text "^$VT_TMP/home/$CLIENTS/$EXPORTS\$"
  close_window 'Exporter en JPEG' "$WIN_LEFT" 420

  # Ingest: the source path keeps its end, the folder's name.
  vt_click $((GX - 167)) 22
  vt_wait_text '^Autre dossier source…$'
  vt_pick "$PHOTOS"
  vt_click_text '^Autre dossier source…$'
  vt_wait_text "…/$SHOOT\$"
  vt_wait_text '^4 photo\(s\) trouvée\(s\)$'
  vt_screenshot "ingest_$W.png" >/dev/null
  close_window 'Ingest' $(( $(vt_text_field '^Ingest$' 1) - 25 )) 480
done

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
