#!/usr/bin/env bash
# kill -9 during a move of rated photos to another file system, "Inclure les
# sidecars XMP" unticked, once the window has dropped some moved photos from
# the source folder's ".vantelle.json": every photo stands whole in the source
# or in the destination, and the ".vantelle.json" of the folder where it
# stands holds its own rating. Twelve photos of 20 MB go from /dev/shm to a
# folder on the temp file system, each flushed there before its source is
# removed; a round kills after a random number of them (3 to 8) have arrived.
# Rounds of a second kind kill as soon as a few photos (1 to 3) have arrived.
# Then, under every name whose photo never arrived, an unrated photo of another
# shoot is copied into the destination by hand: opened in the program, it
# shows unrated (the records written ahead for the photos that never came do
# not land on it), and the next save keeps no record under those names.
# VT_ROUNDS sets the number of rounds of the first kind (default 2),
# VT_EARLY_ROUNDS that of the second (default 1).
source "$(dirname "$0")/lib.sh"
vt_init "$@"

ROUNDS=${VT_ROUNDS:-2}
EARLY_ROUNDS=${VT_EARLY_ROUNDS:-1}
FILES=12
MB=20
TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon

if [ ! -d /dev/shm ] || [ "$(stat -c %d /dev/shm)" == "$(stat -c %d "$VT_TMP")" ]; then
  vt_log "no second file system: nothing to test"
  vt_finish
fi
SHM=$(mktemp -d /dev/shm/vt_mvrec.XXXXXX)
trap 'rm -rf "$SHM"; vt_cleanup' EXIT

SRC="$SHM/shoot"
DEST="$VT_TMP/dest"
MASTER="$VT_TMP/master"
mkdir -p "$MASTER"
for i in $(seq -w 1 $FILES); do
  head -c $((MB << 20)) /dev/urandom >"$MASTER/IMG_00$i.CR2"
done
# Photo i is rated i % 5 + 1.
rating_of() { local n=${1#IMG_00}; echo $(( (10#${n%.CR2}) % 5 + 1 )); }
vt_rating_records rating_of "$MASTER"/*.CR2 >"$VT_TMP/ratings.json"
vt_assert_eq "$(jq '.entries | length' "$VT_TMP/ratings.json")" "$FILES" "the ratings file reads"

arrived() { find "$DEST" -maxdepth 1 -name 'IMG_*.CR2' | wc -l; }
source_entries() { jq '.entries | length' "$SRC/.vantelle.json" 2>/dev/null || echo 0; }

kill_point() { [ "$(arrived)" -ge "$1" ] && [ "$(source_entries)" -lt "$FILES" ]; }
late() { [ "$(arrived)" -ge "$FILES" ]; }
killable() { kill_point "$1" || late; }

# Every photo whole where it stands, with its own rating in that folder's sidecar.
check_round() {
  local round=$1 f n where found
  for f in "$MASTER"/*.CR2; do
    n=$(basename "$f")
    found=0
    for where in "$SRC" "$DEST"; do
      [ -e "$where/$n" ] || continue
      found=1
      vt_assert cmp -s "$f" "$where/$n"
      vt_assert_eq "$(vt_stars "$n" "$where")" "$(rating_of "$n")" "round $round: $n rated in $(basename "$where")"
    done
    vt_assert_eq "$found" 1 "round $round: $n stands somewhere"
  done
}

# early K: waits (looking often: the move goes fast) until K photos have arrived.
early() {
  local i
  for i in $(seq 1 200); do
    [ "$(arrived)" -ge "$1" ] && return 0
    sleep 0.02
  done
  return 1
}

for round in $(seq 1 $((ROUNDS + EARLY_ROUNDS))); do
  rm -rf "$SRC" "$DEST"
  mkdir -p "$SRC" "$DEST"
  cp "$MASTER"/*.CR2 "$SRC/"
  cp "$VT_TMP/ratings.json" "$SRC/.vantelle.json"
  if [ "$round" -le "$ROUNDS" ]; then
    k=$(( 3 + RANDOM % 6 ))
    when=killable
  else
    k=$(( 1 + RANDOM % 3 ))
    when=early
  fi
  vt_start
  vt_wait_text '^Grille$'
  vt_open_folder "$SRC"
  vt_wait_text "^1 / $FILES\$" 20
  vt_click $COPY_X $TOP_Y
  vt_wait_nudged 8 vt_has_text '^Copier / Déplacer$' || vt_fail "round $round: no transfer window"
  vt_click_text '^Déplacer$'
  vt_wait_text "^Déplacer $FILES photo\\(s\\)\$"
  vt_click_text '^Inclure les sidecars XMP$'  # unticked: the ratings travel in .vantelle.json only
  vt_pick "$DEST"
  vt_click_text '^Dossier cible…$'
  vt_wait_text "^$DEST\$"
  vt_screenshot "round$round.png" >/dev/null
  # Clicked without the harness's pause after it: the kill point may come at once.
  # shellcheck disable=SC2046
  xdotool mousemove $(vt_text_pos "^Déplacer $FILES photo\\(s\\)\$") click 1
  vt_wait_nudged 90 "$when" "$k" || vt_fail "round $round: the move did not get to photo $k"
  vt_log "round $round: move started, kill point ($when $k) reached"
  kill -KILL "$VT_APP_PID"
  wait "$VT_APP_PID" 2>/dev/null
  VT_APP_PID=""
  vt_log "round $round: killed with $(arrived) of $FILES arrived (aimed at $k), $(source_entries) records left in the source"
  check_round "$round"

  # Another shoot's unrated photos under the names whose photos never came.
  strays=0
  for f in "$SRC"/IMG_*.CR2; do
    [ -e "$f" ] || continue
    n=$(basename "$f")
    [ -e "$DEST/$n" ] && continue
    [ -n "$(vt_stars "$n" "$DEST")" ] && vt_log "round $round: $n written ahead, never arrived"
    head -c 4096 /dev/urandom >"$DEST/$n"
    strays=$((strays + 1))
  done
  if [ "$strays" == 0 ]; then
    vt_log "round $round: every photo arrived before the kill"
    continue
  fi
  vt_start
  vt_wait_text '^Grille$'
  vt_open_folder "$DEST"
  vt_wait_text "^1 / $FILES\$" 20
  vt_wait_text '^Sans notation$'
  vt_wait_eq "$strays" vt_count_on_row 'Sans notation'
  vt_assert_eq "$(vt_count_on_row 'Sans notation')" "$strays" "round $round: the photos copied in by hand show unrated"
  vt_stop
  for f in "$DEST"/IMG_*.CR2; do
    n=$(basename "$f")
    if cmp -s "$f" "$MASTER/$n"; then
      vt_assert_eq "$(vt_stars "$n" "$DEST")" "$(rating_of "$n")" "round $round: $n keeps its rating"
    else
      vt_assert_eq "$(vt_stars "$n" "$DEST")" "" "round $round: no record for the other shoot's $n"
    fi
  done
  vt_assert_eq "$(jq 'has("written_ahead")' "$DEST/.vantelle.json")" "false" "round $round: nothing left written ahead"
done

vt_finish
