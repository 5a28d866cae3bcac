#!/usr/bin/env bash
# kill -9 between a save's ".vantelle.json" and its XMP sidecars, then the
# folder opened again and closed: every XMP sidecar holds the rating of the
# JSON sidecar. The XMP renames are slowed (a preload built here,
# tests/e2e/slow_rename.c) so that the kill lands after the JSON sidecar is
# written and before the XMP sidecar of the photo rated is.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

DIR="$VT_TMP/shoot"
SLOW="$VT_TMP/slow_rename.so"
MOVES="$VT_TMP/moves.log"
cc -shared -fPIC -o "$SLOW" "$(dirname "$0")/slow_rename.c" -ldl || { echo "cannot build the preload" >&2; exit 2; }

mkdir -p "$DIR"
for i in 1 2 3; do convert -size 160x120 "xc:rgb($((i * 60)),90,140)" "$DIR/$i.jpg"; done

pending() { jq -r '.xmp_pending // {} | keys | join(" ")' "$DIR/.vantelle.json" 2>/dev/null; }
xmp_rated() { [ "$(vt_xmp_rating "$1")" == "$2" ]; }
# vt_wait_for for up to 20 s: a loaded machine writes slowly.
wait_long() { local i; for i in 1 2 3 4; do vt_wait_for "$@" && return 0; done; return 1; }

# Every photo's XMP sidecar holds its rating in .vantelle.json.
check_agree() {
  local when=$1 i
  for i in 1 2 3; do
    vt_assert_eq "$(vt_xmp_rating $i.xmp)" "$(vt_stars $i.jpg)" "$when: $i.xmp holds the rating of .vantelle.json"
  done
}

# A first run rates every photo 1.
vt_start
vt_open_shoot "$DIR" '^1 / 3$' 20
vt_key 1 Right 1 Right 1
vt_assert wait_long vt_rated 3.jpg 1
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after rating"
check_agree "rated"

# The second run rates the first photo 4, and every XMP rename waits 30 s: the
# program is killed as soon as .vantelle.json holds the new rating.
vt_start LD_PRELOAD="$SLOW" VT_SLOW_RENAME_MS=30000 VT_SLOW_RENAME_SUFFIX=.xmp VT_RENAME_LOG="$MOVES"
vt_open_shoot "$DIR" '^1 / 3$' 20
vt_key 4
vt_assert wait_long vt_rated 1.jpg 4
kill -KILL "$VT_APP_PID"
wait "$VT_APP_PID" 2>/dev/null
VT_APP_PID=""
vt_assert_eq "$(vt_xmp_rating 1.xmp)" 1 "killed before 1.xmp was written"
vt_assert_eq "$(cat "$MOVES" 2>/dev/null)" "" "no XMP rename done before the kill"
vt_assert_eq "$(pending)" "1.xmp" ".vantelle.json names the XMP sidecar left behind"

# The next run brings it in line when it opens the folder, and the exit keeps it so.
vt_start
vt_open_shoot "$DIR" '^1 / 3$' 20
vt_assert wait_long xmp_rated 1.xmp 4
vt_assert_eq "$(pending)" "" "nothing left to write"
vt_screenshot reopened.png >/dev/null
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after the reopening"
vt_assert_eq "$(vt_stars 1.jpg)" 4 "the rating made before the kill kept"
check_agree "reopened and closed"
vt_assert_eq "$(ls -A "$DIR" | grep -c 'vantelle-tmp')" 0 "no temporary file left"
vt_finish
