#!/usr/bin/env bash
# kill -9 at a random moment of a move of rated photos with their XMP
# sidecars ("Inclure les sidecars XMP" ticked), rounds alternating between a
# move to another file system and one within the temp file system. Then,
# under every name that one of the two folders lacks, another shoot's unrated
# photo is copied in by hand, and both folders are opened in the program:
# every photo of the shoot stands whole somewhere with its own rating in that
# folder's ".vantelle.json" and its sidecar beside at least one of its
# copies; every sidecar stands beside a whole copy of its own photo (none is
# left alone for another photo to take up); no other photo has a record.
# VT_ROUNDS sets the number of rounds (default 10).
source "$(dirname "$0")/lib.sh"
vt_init "$@"

ROUNDS=${VT_ROUNDS:-10}
FILES=8
MB=6
TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon

SHM=""
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$VT_TMP")" ]; then
  SHM=$(mktemp -d /dev/shm/vt_mvxmp.XXXXXX)
fi
trap '[ -n "$SHM" ] && rm -rf "$SHM"; vt_cleanup' EXIT

MASTER="$VT_TMP/master"
mkdir -p "$MASTER"
# Photo i is rated i % 5 + 1; its sidecar (in capitals for even i, as
# cameras name them) says so and carries an exposure of +0.0i, its own.
rating_of() { local n=${1#IMG_00}; echo $(( (10#${n%.CR2}) % 5 + 1 )); }
sidecar_of() { local i=$((10#$1)); if [ $((i % 2)) == 0 ]; then echo "IMG_00$1.XMP"; else echo "IMG_00$1.xmp"; fi; }
for i in $(seq -w 1 $FILES); do
  head -c $((MB << 20)) /dev/urandom >"$MASTER/IMG_00$i.CR2"
  cat >"$MASTER/$(sidecar_of "$i")" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="IMG_00$i.CR2" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
    xmp:Rating="$(rating_of "IMG_00$i.CR2")" crs:Exposure2012="+0.0$((10#$i))" crs:HasSettings="True"/>
 </rdf:RDF>
</x:xmpmeta>
EOF
done
vt_rating_records rating_of "$MASTER"/*.CR2 >"$VT_TMP/ratings.json"

arrived() { find "$DEST" -maxdepth 1 -name 'IMG_*.CR2' | wc -l; }

# kill_at K MS: until K photos have arrived (looking often: the move goes
# fast), then MS more milliseconds.
kill_at() {
  local i
  for i in $(seq 1 1500); do
    [ "$(arrived)" -ge "$1" ] && break
    sleep 0.01
  done
  sleep "0.$(printf '%03d' "$2")"
}

# open_in_program DIR: opened and shown, then the program ends (saving).
open_in_program() {
  vt_start
  vt_wait_text '^Grille$'
  vt_open_folder "$1"
  vt_wait_text "^1 / $FILES\$" 20
  vt_stop
}

check_round() {
  local round=$1 f n i where beside whole side
  for i in $(seq -w 1 $FILES); do
    n="IMG_00$i.CR2"
    whole=0
    beside=0
    for where in "$SRC" "$DEST"; do
      if cmp -s "$MASTER/$n" "$where/$n"; then
        whole=1
        vt_assert_eq "$(vt_stars "$n" "$where")" "$(rating_of "$n")" "round $round: $n rated in $(basename "$where")"
        for side in "$where/IMG_00$i.xmp" "$where/IMG_00$i.XMP"; do
          [ -f "$side" ] && grep -q "crs:Exposure2012=\"+0.0$((10#$i))" "$side" && beside=1
        done
      elif [ -e "$where/$n" ]; then
        vt_assert_eq "$(vt_stars "$n" "$where")" "" "round $round: no record for the other shoot's $n in $(basename "$where")"
      fi
    done
    vt_assert_eq "$whole" 1 "round $round: $n stands whole somewhere"
    vt_assert_eq "$beside" 1 "round $round: $n has its sidecar beside one of its copies"
  done
  for where in "$SRC" "$DEST"; do
    for side in "$where"/*.xmp "$where"/*.XMP; do
      [ -f "$side" ] || continue
      n=$(basename "$side")
      n=${n%.*}
      i=${n#IMG_00}
      vt_assert cmp -s "$MASTER/$n.CR2" "$where/$n.CR2"
      vt_assert grep -q "crs:Exposure2012=\"+0.0$((10#$i))" "$side"
    done
  done
}

for round in $(seq 1 "$ROUNDS"); do
  if [ -n "$SHM" ] && [ $((round % 2)) == 1 ]; then
    SRC="$SHM/shoot"
  else
    SRC="$VT_TMP/shoot"
  fi
  DEST="$VT_TMP/dest"
  rm -rf "$SHM/shoot" "$VT_TMP/shoot" "$DEST"
  mkdir -p "$SRC" "$DEST"
  cp "$MASTER"/* "$SRC/"
  cp "$VT_TMP/ratings.json" "$SRC/.vantelle.json"
  k=$((RANDOM % FILES))
  ms=$((RANDOM % 400))
  vt_start
  vt_wait_text '^Grille$'
  vt_open_folder "$SRC"
  vt_wait_text "^1 / $FILES\$" 20
  vt_click $COPY_X $TOP_Y
  vt_wait_text '^Copier / Déplacer$'
  vt_click_text '^Déplacer$'
  vt_wait_text "^Déplacer $FILES photo\\(s\\)\$"
  vt_pick "$DEST"
  vt_click_text '^Dossier cible…$'
  vt_wait_text "^$DEST\$"
  # shellcheck disable=SC2046
  xdotool mousemove $(vt_text_pos "^Déplacer $FILES photo\\(s\\)\$") click 1
  kill_at "$k" "$ms"
  kill -KILL "$VT_APP_PID"
  wait "$VT_APP_PID" 2>/dev/null
  VT_APP_PID=""
  vt_log "round $round ($([ "$SRC" == "$SHM/shoot" ] && echo across || echo same file system)): killed with $(arrived) of $FILES arrived (at $k, +$ms ms)"

  # Another shoot's unrated photos under the names each folder lacks.
  for i in $(seq -w 1 $FILES); do
    for where in "$SRC" "$DEST"; do
      [ -e "$where/IMG_00$i.CR2" ] || head -c 4096 /dev/urandom >"$where/IMG_00$i.CR2"
    done
  done
  open_in_program "$SRC"
  open_in_program "$DEST"
  check_round "$round"
done

vt_finish
