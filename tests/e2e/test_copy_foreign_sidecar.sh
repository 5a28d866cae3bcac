#!/usr/bin/env bash
# "Copier / Déplacer" with "Inclure les sidecars XMP" carries IMG_1.NEF and
# its IMG_1.xmp into a folder holding another shot, IMG_1.jpg, with its own
# IMG_1.xmp written by exiftool: that sidecar stays byte for byte as it was,
# the NEF and its sidecar arrive together under a free name (the sidecar
# naming the NEF's new name in rdf:about), and the JPEG does not take the
# RAW's rating.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon
SRC="$VT_TMP/card"
DEST="$VT_TMP/other_body"
mkdir -p "$SRC" "$DEST"

head -c 300000 /dev/urandom >"$SRC/IMG_1.NEF"
cat >"$SRC/IMG_1.xmp" <<'XMP'
<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="IMG_1.NEF" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
    xmp:Rating="5" xmp:Label="Red" crs:Exposure2012="+0.70" crs:HasSettings="True"/>
 </rdf:RDF>
</x:xmpmeta>
XMP
convert -size 600x400 gradient:gray20-gray80 "$DEST/IMG_1.jpg"
exiftool -q -o "$DEST/IMG_1.xmp" -XMP-xmp:Rating=2 -XMP-xmp:Label=Green -XMP-dc:Subject=autre "$DEST/IMG_1.jpg"
vt_assert [ -s "$DEST/IMG_1.xmp" ]
cp "$DEST/IMG_1.xmp" "$VT_TMP/foreign.xmp"
# The carried sidecar as it must arrive: byte for byte but for its rdf:about.
sed 's/rdf:about="IMG_1.NEF"/rdf:about="IMG_1 (1).NEF"/' "$SRC/IMG_1.xmp" >"$VT_TMP/carried.xmp"
vt_assert grep -q 'rdf:about="IMG_1 (1).NEF"' "$VT_TMP/carried.xmp"

vt_start
vt_wait_text '^Grille$'
vt_open_folder "$SRC"
vt_wait_text '^1 / 1$' 20
vt_click $COPY_X $TOP_Y
vt_wait_text '^Copier / Déplacer$'
vt_pick "$DEST"
vt_click_text '^Dossier cible…$'
vt_wait_text "^$DEST\$"
vt_screenshot copy.png >/dev/null
vt_click_text '^Copier 1 photo\(s\)$'
vt_wait_for [ -e "$DEST/IMG_1 (1).NEF" ]
vt_wait_for [ -e "$DEST/.vantelle.json" ]
vt_stop

vt_assert cmp -s "$VT_TMP/foreign.xmp" "$DEST/IMG_1.xmp"
vt_assert cmp -s "$SRC/IMG_1.NEF" "$DEST/IMG_1 (1).NEF"
vt_assert cmp -s "$VT_TMP/carried.xmp" "$DEST/IMG_1 (1).xmp"
vt_assert_eq "$(find "$DEST" -iname '*.xmp' | wc -l)" 2 "no third sidecar"
vt_assert_eq "$(jq -r '.entries["IMG_1 (1).NEF"].stars' "$DEST/.vantelle.json")" 5 "the RAW's record under its new name"
vt_assert_eq "$(jq -r '.entries["IMG_1.jpg"].stars // "none"' "$DEST/.vantelle.json")" none "no record on the JPEG"

# Opened, the JPEG shows its own sidecar's rating, not the RAW's.
vt_start
vt_wait_text '^Grille$'
vt_open_folder "$DEST"
vt_wait_text '^1 / 2$' 20
vt_stop
vt_assert cmp -s "$VT_TMP/foreign.xmp" "$DEST/IMG_1.xmp"
jpeg_stars=$(jq -r '.entries["IMG_1.jpg"].stars // 0' "$DEST/.vantelle.json")
vt_assert [ "$jpeg_stars" != 5 ]
vt_finish
