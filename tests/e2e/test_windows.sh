#!/usr/bin/env bash
# The file-workflow windows end to end: a card inserted while the program runs
# opens "Ingest" with its photos counted, an ingest with a backup, copy with
# XMP sidecars, export at 1024 px, "Ville" applied to the tagged photos, and
# the caption template of "Affichage".
source "$(dirname "$0")/lib.sh"
vt_init "$@"

# Icons of the top bar and the display button of the view controls (window points).
TOP_Y=22
INGEST_X=1019
OPEN_X=1047
COPY_X=1089
EXPORT_X=1117

# click_exact REGEX: clicks a little inside the start of the text matching REGEX exactly.
click_exact() {
  local pos
  pos=$(vt_text_origin "$1")
  if [ -z "$pos" ]; then vt_fail "no text /$1/ to click"; return 1; fi
  vt_click $(( ${pos% *} + 4 )) $(( ${pos#* } + 7 ))
}
# click_nth REGEX N: the N-th (1-based) drawn text matching REGEX exactly.
click_nth() {
  local pos
  pos=$(vt_text_lines "^$1\$" | awk -F'\t' -v n="$2" 'NR == n { printf "%d %d\n", $1, $2; exit }')
  if [ -z "$pos" ]; then vt_fail "no text /$1/ number $2"; return 1; fi
  vt_click $(( ${pos% *} + 4 )) $(( ${pos#* } + 7 ))
}
# close_window TITLE WIDTH: the close button at the right end of its title bar
# (a new window opens at 60, 60).
close_window() {
  vt_click $(( 60 + $2 - 16 )) 70
  vt_wait_no_text "^$1\$"
}
# wait_file PATH [SECONDS]
wait_file() {
  local i
  for i in $(seq 1 $(( ${2:-10} * 10 ))); do [ -e "$1" ] && return 0; sleep 0.1; done
  vt_fail "no file $1"
  return 1
}
# wait_text_nudging REGEX [SECONDS]: the program draws only on input (and on its
# own schedule while the window is open): the pointer moves while waiting.
wait_text_nudging() {
  local i
  for i in $(seq 1 $(( ${2:-10} * 5 ))); do
    vt_has_text "$1" && return 0
    xdotool mousemove $(( 600 + i % 2 )) 500
    sleep 0.2
  done
  vt_fail "text /$1/ never drawn"
  return 1
}
# keep_shot NAME: a screenshot kept for looking at (VT_SHOTS=dir copies it there).
keep_shot() {
  local f
  f=$(vt_screenshot "$1")
  [ -n "${VT_SHOTS:-}" ] && cp "$f" "$VT_SHOTS/"
}

# --- 1. A card inserted while the program runs opens "Ingest" with its photos counted.
CARD="$VT_TMP/cards/EOS_DIGITAL/DCIM/100CANON"
vt_start
vt_assert_eq "$(vt_has_text '^Ingest$' && echo shown)" "" "no Ingest window at start"
# Opened by hand without a card: no count, and the start button greyed.
vt_click $INGEST_X $TOP_Y
wait_text_nudging '^Ingest$' 4
vt_assert vt_has_text '^Aucune carte détectée \(dossier DCIM\)\.$'
vt_assert_eq "$(vt_has_text 'trouvée' && echo shown)" "" "no count before a source is chosen"
# greyed: drawn at less than full opacity, the enabled "Autre dossier source…" at full
vt_assert_eq "$(vt_text_colour '^Ingérer 0 photo\(s\)$' | cut -c7-8 | grep -qvx FF && echo greyed)" greyed \
  "Ingérer 0 photo(s) greyed"
vt_assert_eq "$(vt_text_colour '^Autre dossier source…$' | cut -c7-8)" FF "Autre dossier source… enabled"
keep_shot ingest_empty.png
close_window Ingest 480
mkdir -p "$VT_TMP/incoming/100CANON"
convert -size 300x200 gradient:red-blue "$VT_TMP/incoming/100CANON/IMG_0001.JPG"
convert -size 300x200 gradient:green-black "$VT_TMP/incoming/100CANON/IMG_0002.JPG"
convert -size 300x200 gradient:white-gray "$VT_TMP/incoming/100CANON/IMG_0003.JPG"
exiftool -q -overwrite_original -DateTimeOriginal='2024:05:01 10:00:00' \
  "$VT_TMP/incoming/100CANON/IMG_0001.JPG" "$VT_TMP/incoming/100CANON/IMG_0002.JPG"
exiftool -q -overwrite_original -DateTimeOriginal='2024:06:02 18:30:00' "$VT_TMP/incoming/100CANON/IMG_0003.JPG"
echo "not a photo" >"$VT_TMP/incoming/100CANON/NOTES.TXT"
mkdir -p "$VT_TMP/cards/EOS_DIGITAL"
mv "$VT_TMP/incoming" "$VT_TMP/cards/EOS_DIGITAL/DCIM"  # appears at once, complete
wait_text_nudging '^Ingest$' 8
vt_wait_text '^3 photo\(s\) trouvée\(s\)$' 8
vt_assert vt_has_text '^Carte EOS_DIGITAL$'
vt_assert vt_has_text '^Ingérer 3 photo\(s\)$'
keep_shot ingest.png

# --- 2. Ingest to a destination with a backup: dated sub-folders in both roots,
# byte-identical copies, and the folder of the last copy opens.
mkdir -p "$VT_TMP/main" "$VT_TMP/backup"
vt_pick "$VT_TMP/main"
click_nth 'Dossier cible…' 1
vt_wait_text "^$VT_TMP/main\$"
click_exact 'Copier aussi vers un backup'
vt_wait_text '^Aucun dossier choisi$'
vt_pick "$VT_TMP/backup"
click_nth 'Dossier cible…' 2
vt_wait_text "^$VT_TMP/backup\$"
keep_shot ingest_ready.png
click_exact 'Ingérer 3 photo\(s\)'
wait_file "$VT_TMP/backup/20240602/IMG_0003.JPG"
for f in 20240501/IMG_0001.JPG 20240501/IMG_0002.JPG 20240602/IMG_0003.JPG; do
  src="$CARD/$(basename "$f")"
  vt_assert cmp -s "$src" "$VT_TMP/main/$f"
  vt_assert cmp -s "$src" "$VT_TMP/backup/$f"
done
vt_wait_text '^20240602$' 8  # the folder of the last main copy is the open one
vt_assert vt_has_text '^IMG_0003\.JPG$'
close_window Ingest 480

# --- 3. "Copier / Déplacer" with "Inclure les sidecars XMP" carries the ratings.
SHOOT="$VT_TMP/shoot"
mkdir -p "$SHOOT" "$VT_TMP/copies" "$VT_TMP/export"
for n in a b c; do convert -size 2000x1000 gradient:gray20-gray80 "$SHOOT/$n.jpg"; done
vt_pick "$SHOOT"
vt_click $OPEN_X $TOP_Y
vt_wait_text '^shoot$'
vt_wait_text '^c\.jpg$'
vt_key 3  # the first photo is the current one
vt_click $COPY_X $TOP_Y
wait_text_nudging '^Copier / Déplacer$' 4
vt_assert vt_has_text '^Photos affichées \(3\)$'
vt_pick "$VT_TMP/copies"
click_exact 'Dossier cible…'
vt_wait_text "^$VT_TMP/copies\$"
keep_shot transfer.png
click_exact 'Copier 3 photo\(s\)'
wait_file "$VT_TMP/copies/.vantelle.json"
for n in a b c; do vt_assert cmp -s "$SHOOT/$n.jpg" "$VT_TMP/copies/$n.jpg"; done
vt_assert grep -q 'xmp:Rating="3"' "$VT_TMP/copies/a.xmp"
vt_assert grep -q '"stars": 3' "$VT_TMP/copies/.vantelle.json"
close_window 'Copier / Déplacer' 420

# --- 4. Export at 1024 px writes JPEGs of that long side.
vt_click $EXPORT_X $TOP_Y
wait_text_nudging '^Exporter en JPEG$' 4
vt_pick "$VT_TMP/export"
click_exact 'Dossier cible…'
vt_wait_text "^$VT_TMP/export\$"
click_exact '1024'
keep_shot export.png
click_exact 'Exporter 3 photo\(s\)'
wait_file "$VT_TMP/export/c.jpg"
exported() { [ "$(identify -format '%w %h' "$VT_TMP/export/$1.jpg" 2>/dev/null)" == "1024 512" ]; }
for n in a b c; do vt_wait_for exported $n; done
for n in a b c; do
  vt_assert_eq "$(identify -format '%w %h' "$VT_TMP/export/$n.jpg" 2>/dev/null)" "1024 512" "export size of $n"
done
close_window 'Exporter en JPEG' 420

# --- 5. "Ville" applied to the tagged photos reaches their XMP sidecars only.
vt_key Right t  # tags b
for title in HISTOGRAMME AJUSTEMENTS ÉVALUATION; do  # brings the IPTC section into view
  pos=$(vt_text_lines "^$title\$" | awk -F'\t' '$1 > 1080 { printf "%d", $2; exit }')
  vt_click 1200 $(( pos + 6 ))
done
vt_wait_text '^Ville$'
pos=$(vt_text_origin Ville)
vt_click 1300 $(( ${pos#* } + 6 ))
vt_type Nantes
click_exact 'Photos taguées \(1\)'
vt_wait_text '^Appliquer à 1 photo\(s\)$'
keep_shot iptc.png
click_exact 'Appliquer à 1 photo\(s\)'
for i in $(seq 1 30); do grep -q 'photoshop:City' "$SHOOT/b.xmp" 2>/dev/null && break; vt_move 600 $((400 + i % 2)); done
vt_assert grep -q 'photoshop:City="Nantes"' "$SHOOT/b.xmp"
vt_assert_eq "$(cat "$SHOOT/a.xmp" "$SHOOT/c.xmp" 2>/dev/null | grep -c 'photoshop:City')" 0 "no city on the untagged photos"
vt_assert grep -q '"city": "Nantes"' "$SHOOT/.vantelle.json"

# --- 6. The caption template of "Affichage" shows in the grid.
vt_click 1052 63
wait_text_nudging '^Affichage$' 4
vt_assert vt_has_text '^Libellé des vignettes :$'
click_exact '\{filename\}'
vt_select_all
vt_type '{filename}-{seq}'
vt_wait_text '^a-1$'
vt_assert vt_has_text '^b-2$'
vt_assert vt_has_text '^c-3$'
click_exact 'Variables disponibles'
vt_wait_text '^\{seq\}$'
keep_shot display.png
click_exact 'Réinitialiser'
vt_wait_text '^a\.jpg$'
vt_assert_eq "$(vt_has_text '^a-1$' && echo still)" "" "the reset brings the file names back"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
