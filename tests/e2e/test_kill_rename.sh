#!/usr/bin/env bash
# kill -9 in the middle of a batch rename, then the folder opened again. Five
# photos 1.jpg … 5.jpg rated 2, 3, 4, 5, 1 are renamed "{stars}": a rotation
# in which every new name is another photo's old one. Each round restores the
# folder, starts the rename with every file move slowed to 250 ms (a preload
# built here, tests/e2e/slow_rename.c), kills the program at a random moment
# of it, and opens the folder again: every photo is listed under a real name
# with its own bytes, rating and XMP sidecar, and nothing of the rename is left.
# The sidecar of photo 3 is named 3.XMP, as cameras name it: it follows its
# photo under that spelling.
# VT_ROUNDS sets the number of rounds: 2 by default, so that a run on a loaded
# machine stays within two minutes; more for a long run.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

ROUNDS=${VT_ROUNDS:-2}
DIR="$VT_TMP/shoot"
PRISTINE="$VT_TMP/pristine"
SLOW="$VT_TMP/slow_rename.so"
MOVES="$VT_TMP/moves.log"
cc -shared -fPIC -o "$SLOW" "$(dirname "$0")/slow_rename.c" -ldl || { echo "cannot build the preload" >&2; exit 2; }

mkdir -p "$DIR"
for i in 1 2 3 4 5; do
  convert -size 160x120 "xc:rgb($((i * 40)),90,140)" "$DIR/$i.jpg"
  # photo i (by its bytes) is rated i % 5 + 1
  echo "$(md5sum <"$DIR/$i.jpg" | cut -d' ' -f1) $((i % 5 + 1))" >>"$VT_TMP/ratings"
done

stars() { jq -r --arg n "$1" '.entries[$n].stars // empty' "$DIR/.vantelle.json" 2>/dev/null; }
xmp_rating() { sed -nE 's/.*xmp:Rating="([0-9])".*/\1/p' "$DIR/$1" 2>/dev/null | head -n 1; }
# The sidecars of photo $1 (a file name), in any spelling of their extension.
sidecars_of() { (cd "$DIR" && ls -A | grep -E "^${1%.jpg}\.[xX][mM][pP]\$"); }
rating_of_bytes() { grep "^$(md5sum <"$1" | cut -d' ' -f1) " "$VT_TMP/ratings" | cut -d' ' -f2; }
rated() { [ "$(stars "$1")" == "$2" ]; }
enabled() { [ "$(vt_text_colour '^Renommer 5 photo\(s\)$')" == "E7E9ECFF" ]; }

open_shoot() {
  vt_wait_text '^Grille$'
  vt_open_folder "$DIR"
  vt_wait_text '^1 / 5$' 20
}

# Every photo under a real name, with its own rating in .vantelle.json and in its sidecar.
check_folder() {
  local round=$1 n r spelled
  vt_assert_eq "$(cd "$DIR" && ls -A | grep -cE 'kx_ren|vantelle-rename')" 0 "round $round: nothing of the rename left"
  vt_assert_eq "$(cd "$DIR" && ls *.jpg | wc -l)" 5 "round $round: five photos"
  for n in $(cd "$DIR" && ls *.jpg); do
    r=$(rating_of_bytes "$DIR/$n")
    vt_assert test -n "$r"
    vt_assert_eq "$(stars "$n")" "$r" "round $round: $n keeps its own rating in .vantelle.json"
    # photo 3 (rated 4) has the sidecar spelled in capitals
    spelled=xmp
    [ "$r" == 4 ] && spelled=XMP
    vt_assert_eq "$(sidecars_of "$n")" "${n%.jpg}.$spelled" "round $round: $n has one sidecar, spelled as its own"
    vt_assert_eq "$(xmp_rating "${n%.jpg}.$spelled")" "$r" "round $round: ${n%.jpg}.$spelled is its own sidecar"
  done
}

# The template "{stars}" in place of the default one, the button enabled; tried
# again when a loaded machine drops the keys.
set_template() {
  local attempt pos
  for attempt in 1 2 3; do
    pos=$(vt_text_pos '^Motif :$')
    vt_click $(($(echo "$pos" | cut -d' ' -f1) + 100)) "$(echo "$pos" | cut -d' ' -f2)"
    vt_select_all
    vt_key BackSpace
    vt_wait_for vt_has_text '^\(nom vide\)$' || continue
    vt_type '{stars}'
    vt_wait_for vt_has_text '^\{stars\}$' && vt_wait_for enabled && return 0
  done
  return 1
}

# Rate the photos once and keep the folder as it is then.
vt_start
open_shoot
vt_wait_no_text '^Miniatures ' 15
vt_key 2 Right 3 Right 4 Right 5 Right 1
vt_wait_for rated 5.jpg 1
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after rating"
for i in 1 2 3 4 5; do vt_assert_eq "$(stars $i.jpg)" "$((i % 5 + 1))" "$i.jpg rated"; done
mv "$DIR/3.xmp" "$DIR/3.XMP"
cp -a "$DIR" "$PRISTINE"

for round in $(seq 1 "$ROUNDS"); do
  rm -rf "$DIR"
  cp -a "$PRISTINE" "$DIR"
  : >"$MOVES"
  vt_start LD_PRELOAD="$SLOW" VT_SLOW_RENAME_MS=250 VT_RENAME_LOG="$MOVES"
  open_shoot
  vt_key F2
  vt_wait_text '^Motif :$'
  vt_assert set_template
  # Once the first of the 20 moves of 250 ms is done, the kill falls anywhere in the others, or just after.
  delay=$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", rand() * 5.2 }')
  vt_click_text '^Renommer 5 photo\(s\)$'
  vt_assert vt_wait_for test -s "$MOVES"
  sleep "$delay"
  kill -KILL "$VT_APP_PID"
  wait "$VT_APP_PID" 2>/dev/null
  VT_APP_PID=""
  vt_log "round $round: killed ${delay}s after the first move, $(wc -l <"$MOVES") moves done"

  vt_start
  open_shoot
  vt_assert_eq "$(vt_text_lines '^Renommage interrompu' | wc -l)" 0 "round $round: nothing left undone"
  # A rotation is either finished or undone whole: 1.jpg holds the photo rated 1 or the one rated 2.
  case $( [ -f "$DIR/1.jpg" ] && rating_of_bytes "$DIR/1.jpg") in
    1) vt_log "round $round: renamed" ;;
    2) vt_log "round $round: names kept" ;;
    *) vt_log "round $round: neither" ;;
  esac
  check_folder "$round"
  [ "$round" == 1 ] && vt_screenshot reopened.png >/dev/null
  vt_stop
  vt_assert_eq "$VT_STATUS" 0 "round $round: exit status"
  check_folder "$round (after the exit's save)"
done

# A photo under its temporary name whose old and new names are both taken stays
# there: listed, and the status bar says why.
STUCK="$VT_TMP/stuck"
mkdir -p "$STUCK"
i=0
for n in a b c; do
  i=$((i + 1))
  convert -size 160x120 "xc:rgb(40,$((i * 60)),140)" "$STUCK/$n.jpg"
done
mv "$STUCK/c.jpg" "$STUCK/.kx_ren_0.tmp"
printf '{"records": null, "photos": [{"old": "a.jpg", "temp": ".kx_ren_0.tmp", "new": "b.jpg", "ino": %s, "size": %s}]}' \
  "$(stat -c %i "$STUCK/.kx_ren_0.tmp")" "$(stat -c %s "$STUCK/.kx_ren_0.tmp")" >"$STUCK/.vantelle-rename.json"
vt_start
vt_wait_text '^Grille$'
vt_open_folder "$STUCK"
vt_wait_text '^1 / 3$' 20
vt_wait_text '^Renommage interrompu : « a\.jpg » laissé sous « \.kx_ren_0\.tmp » : « b\.jpg » et « a\.jpg » existent déjà$'
vt_assert_eq "$(vt_text_colour '^Renommage interrompu')" "E26D6DFF" "the reason in red in the status bar"
vt_assert vt_has_text '^\.kx_ren_0\.tmp$'
vt_assert_eq "$(cd "$STUCK" && ls -A | sort | tr '\n' ' ')" ".kx_ren_0.tmp a.jpg b.jpg " "the photo stays, the plan is gone"
vt_screenshot stuck.png >/dev/null
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"

vt_finish
