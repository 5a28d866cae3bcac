#!/usr/bin/env bash
# Side panels end to end: develop sliders and their XMP, "Réinitialiser", the
# rating stars, and the COLLECTIONS RAPIDES counts of a prepared folder.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

# make_photos DIR NAME... : small JPEGs, one gradient each.
make_photos() {
  local dir=$1 n
  shift
  mkdir -p "$dir"
  for n in "$@"; do convert -size 480x320 gradient:gray20-gray80 "$dir/$n"; done
}



# open_with_row DIR: opens DIR through the DOSSIERS row and the folder picker.
open_with_row() {
  vt_pick "$1"
  vt_wait_text '^Ouvrir un dossier…$' || return 1
  local pos
  pos=$(vt_text_origin 'Ouvrir un dossier…')
  vt_click $(( ${pos% *} + 20 )) $(( ${pos#* } + 7 ))
  vt_wait_text "^$(basename "$1")\$"
}

# close_section TITLE: a click on the right panel's section header.
close_section() {
  local pos
  pos=$(vt_text_origin "$1" 1080)
  vt_click 1200 $(( ${pos#* } + 6 ))
}

# --- 1. Drag "Exposition" to its right end; the XMP gets the value at exit.
F1="$VT_TMP/expo"
make_photos "$F1" a.jpg
vt_start
# No folder yet: dashes in the histogram legend, no file count, no sliders.
vt_wait_text '^Ouvrir un dossier…$'
vt_assert_eq "$(vt_texts | grep -Ec '^[RVB] —$')" 3 "legend in its dash form"
vt_assert_eq "$(vt_texts | grep -c '^Exposition$')" 0 "no sliders without a photo"
vt_assert_eq "$(vt_count_on_row 'Ouvrir un dossier…')" "" "no file count without a folder"
vt_assert_eq "$(vt_count_on_row 'Sans notation')" "0" "collections count nothing"
open_with_row "$F1"
vt_wait_text '^Exposition$'
vt_wait_text '^B +[0-9]+%$'
vt_assert_eq "$(vt_texts | grep -Ec '^[RVB] +[0-9]+%$')" 3 "legend with the means once the preview is in"
vt_assert_eq "$(vt_value_on_row Exposition)" "0.00" "Exposition starts at 0"
vt_drag_track Exposition 1399 +1.00
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "Exposition dragged to the right end"
vt_screenshot sliders.png >/dev/null
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after SIGTERM"
vt_assert grep -q 'crs:Exposure2012="+1.00"' "$F1/a.xmp"
vt_assert grep -q 'crs:HasSettings="True"' "$F1/a.xmp"
vt_assert test ! -e "$F1/.vantelle.json"

# --- 2. Reopen: the value reads back; a double-click returns it to 0 and the
# photo, with nothing else to store, loses its XMP sidecar.
vt_start
open_with_row "$F1"
vt_wait_text '^\+1\.00$'
pos=$(vt_text_origin Exposition)
# A single click there moves the value to about -0.05, never to 0.00.
expo_is_zero() { [ "$(vt_value_on_row Exposition)" == "0.00" ]; }
vt_double_click_until $(( ${pos% *} + 150 )) $(( ${pos#* } + 7 )) expo_is_zero
vt_assert_eq "$(vt_value_on_row Exposition)" "0.00" "double-click resets Exposition"
vt_stop
vt_assert test ! -e "$F1/a.xmp"

# --- 3. "Réinitialiser" removes every develop value; the rating stays.
F2="$VT_TMP/reset"
make_photos "$F2" a.jpg
printf '{"entries":{"a.jpg":{"stars":2,"color":null,"reject":false,"tagged":false}}}' >"$F2/.vantelle.json"
vt_start
# The IPTC form below would let the panel scroll on once the preview above the
# button goes: closed, the panel's end stays in view.
close_section 'IPTC \(LOT\)'
open_with_row "$F2"
vt_wait_text '^Contraste$'
# Close HISTOGRAMME and IA LOCALE so "Réinitialiser" is in view.
close_section HISTOGRAMME
close_section 'IA LOCALE'
vt_drag_track Exposition 1399 +1.00
vt_drag_track Contraste 1399 +100
vt_assert_eq "$(vt_value_on_row Contraste)" "+100" "Contraste dragged to the right end"
# The developed preview now stands above the button: scroll it into view.
vt_wheel 1200 400 10
vt_wait_text '^Réinitialiser$'
vt_assert_eq "$(vt_text_colour '^Réinitialiser$')" "A3A9B2FF" "Réinitialiser enabled"
pos=$(vt_text_origin 'Réinitialiser')
vt_click $(( ${pos% *} + 30 )) $(( ${pos#* } + 7 ))
vt_move 1200 20
# The developed preview leaves the panel with the reset: wait for the frames after it.
for i in $(seq 50); do
  [ "$(vt_text_colour '^Réinitialiser$')" = "6B7280FF" ] && break
  sleep 0.1
done
vt_assert_eq "$(vt_text_colour '^Réinitialiser$')" "6B7280FF" "Réinitialiser disabled once reset"
vt_wheel 1200 400 -10
vt_assert_eq "$(vt_value_on_row Exposition)" "0.00" "Exposition reset"
vt_assert_eq "$(vt_value_on_row Contraste)" "0" "Contraste reset"
vt_stop
vt_assert grep -q 'xmp:Rating="2"' "$F2/a.xmp"
vt_assert_eq "$(grep -Eo 'crs:(Exposure2012|Contrast2012|HasSettings|Highlights2012|Shadows2012)' "$F2/a.xmp" | wc -l)" 0 \
  "no develop attribute left"

# --- 4. COLLECTIONS RAPIDES over a prepared folder, then the third star of a
# 3-star photo clears its rating.
F3="$VT_TMP/collections"
make_photos "$F3" a.jpg b.jpg c.jpg d.jpg e.jpg f.jpg g.jpg h.jpg
# a and b taken in the same second: one burst of two.
exiftool -q -overwrite_original -DateTimeOriginal='2024:05:01 10:00:00' "$F3/a.jpg" "$F3/b.jpg"
exiftool -q -overwrite_original -DateTimeOriginal='2024:05:01 10:00:30' "$F3/c.jpg"
cat >"$F3/.vantelle.json" <<'JSON'
{
  "entries": {
    "a.jpg": {"stars": 3, "color": null, "reject": false, "tagged": false},
    "b.jpg": {"stars": 5, "color": null, "reject": false, "tagged": true},
    "c.jpg": {"stars": 4, "color": null, "reject": true, "tagged": false},
    "d.jpg": {"stars": 0, "color": null, "reject": true, "tagged": false},
    "f.jpg": {"stars": 1, "color": null, "reject": true, "tagged": false},
    "g.jpg": {"stars": 0, "color": 2, "reject": false, "tagged": false}
  }
}
JSON
vt_start
open_with_row "$F3"
vt_wait_text '^Sans notation$'
for i in $(seq 1 50); do [ "$(vt_count_on_row Rafales)" = 1 ] && break; sleep 0.1; done
vt_assert_eq "$(vt_count_on_row 'collections')" "8" "DOSSIERS file count"
vt_assert_eq "$(vt_count_on_row 'Retenues \(★≥4\)')" "2" "Retenues (★≥4)"
vt_assert_eq "$(vt_count_on_row 'Taguées')" "1" "Taguées"
vt_assert_eq "$(vt_count_on_row 'Rejets')" "3" "Rejets"
vt_assert_eq "$(vt_count_on_row 'Rafales')" "1" "Rafales"
vt_assert_eq "$(vt_count_on_row 'Sans notation')" "4" "Sans notation"
shot=$(vt_screenshot collections.png)

# Close HISTOGRAMME and AJUSTEMENTS so ÉVALUATION is in view.
close_section HISTOGRAMME
close_section AJUSTEMENTS
vt_wait_no_text '^Exposition$'
pos=$(vt_text_origin 'ÉTIQUETTE COULEUR')
vt_click 1176 $(( ${pos#* } - 26 ))
for i in $(seq 1 30); do [ "$(vt_count_on_row 'Sans notation')" = 5 ] && break; sleep 0.1; done
vt_assert_eq "$(vt_count_on_row 'Sans notation')" "5" "the 3-star photo is unrated after a click on star 3"
vt_screenshot evaluation.png >/dev/null

# --- 5. Filter toolbar: a filter set in the left panel shows its chip; the chip clears it.
pos=$(vt_text_origin 'Masquer les rejets' 0 260)
vt_click 100 $(( ${pos#* } + 7 ))
vt_wait_text '^Masquer rejets$'
vt_assert_eq "$(vt_text_colour '^Masquer les rejets$')" "E7E9ECFF" "REJETS row selected"
pos=$(vt_text_origin 'Masquer rejets')
vt_click $(( ${pos% *} + 10 )) $(( ${pos#* } + 7 ))
vt_wait_no_text '^Masquer rejets$'
vt_assert_eq "$(vt_text_colour '^Afficher tous$')" "E7E9ECFF" "the chip returned REJETS to Afficher tous"
# A search text shows the "✕" chip, which empties it.
vt_click 300 57
vt_type 'a.j'
vt_wait_text '^✕$'
pos=$(vt_text_origin '✕')
vt_click $(( ${pos% *} + 3 )) $(( ${pos#* } + 7 ))
vt_wait_no_text '^✕$'
vt_assert vt_has_text '^Rechercher…$'
vt_stop
vt_assert_eq "$(grep -c '"a.jpg"' "$F3/.vantelle.json")" 0 "a.jpg left the JSON sidecar"
vt_assert grep -q '"b.jpg"' "$F3/.vantelle.json"

vt_finish
