#!/usr/bin/env bash
# Drives the real window for bench_window: under Xvfb (software GL), opens a
# folder of big JPEGs with cold pages, in turn with djpeg on the same files,
# opens a folder from the top bar, waits for its last thumbnail, opens a large
# folder up to its first screen of thumbnails, and steps the loupe.
#   bash window_run.sh BIN OUT LOAD_DIR LOAD_COUNT LOUPE_DIR LOUPE_COUNT OPEN_DIR BIG_DIR BIG_COUNT
# Writes OUT/frames_<run>.log (the program's VANTELLE_FRAME_LOG), OUT/click_<run>
# (frames logged before the click) and prints "<run> <key> <value>" lines:
# hwm_kb, rss_kb, rss_at_<n>_kb, djpeg_ms, load_avg.
source "$(dirname "$0")/../tests/e2e/lib.sh"
# In a network namespace of its own with all of this run's arguments (vt_init
# would run the script again with the program's alone).
vt_own_network "$@"
BIN=$1 OUT=$2 LOAD_DIR=$3 LOAD_COUNT=$4 LOUPE_DIR=$5 LOUPE_COUNT=$6 OPEN_DIR=$7 BIG_DIR=$8 BIG_COUNT=$9
vt_init "$BIN"

status_kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$VT_APP_PID/status"; }
last_frame() { tail -n 1 "$LOG" 2>/dev/null; }

# wait_frames AWK_CONDITION SECONDS: until the last logged frame meets it.
wait_frames() {
  local deadline=$((SECONDS + $2))
  until last_frame | awk "{ exit !($1) }"; do
    [ $SECONDS -ge $deadline ] && { echo "timeout waiting for $1" >&2; return 1; }
    sleep 0.02
  done
}

# The top bar's folder button, found once with the text dump: the measured
# runs go without it, since writing it costs the GUI thread every frame.
vt_start
vt_wait_text '^Grille$'
GX=$(vt_text_lines '^Grille$' | head -n 1 | cut -f1 | cut -d. -f1)
vt_stop

# open_folder RUN DIR COUNT: starts the program, opens DIR, waits for every thumbnail.
open_folder() {
  LOG="$OUT/frames_$1.log"
  rm -f "$LOG"
  VT_READY_FILE=$LOG vt_start VANTELLE_TEXT_DUMP= VT_PICK_FOLDER="$2" VANTELLE_FRAME_LOG="$LOG"
  xdotool mousemove $((GX - 133)) 22 click 1
  wait_frames "\$4 == $3" 60 && wait_frames "\$4 == $3 && \$5 == 0" 300
}

# wait_idle: until no frame was logged for half a second (10 s at most).
wait_idle() {
  local deadline=$((SECONDS + 10)) n
  while [ $SECONDS -lt $deadline ]; do
    n=$(wc -l <"$LOG")
    sleep 0.5
    [ "$n" -eq "$(wc -l <"$LOG")" ] && return 0
  done
}

# open_at_rest RUN DIR CONDITION SECONDS: starts the program, opens DIR from a
# window at rest and waits until a logged frame meets CONDITION.
open_at_rest() {
  LOG="$OUT/frames_$1.log"
  rm -f "$LOG"
  VT_READY_FILE=$LOG vt_start VANTELLE_TEXT_DUMP= VT_PICK_FOLDER="$2" VANTELLE_FRAME_LOG="$LOG"
  xdotool mousemove $((GX - 133)) 22
  wait_idle
  wc -l <"$LOG" >"$OUT/click_$1"
  xdotool click 1
  wait_frames "$3" "$4"
}

# first_screen RUN DIR: the first twelve thumbnails of DIR (the first screen).
first_screen() { open_at_rest "$1" "$2" '$7 >= 12' 60; }

# drop_pages DIR: its photos leave the page cache (dd's nocache is
# posix_fadvise(DONTNEED) on the whole file), so the next reads are the disk's.
drop_pages() {
  local f
  for f in "$1"/*.JPG; do dd if="$f" iflag=nocache count=0 status=none; done
}

load_avg() { cut -d' ' -f1 /proc/loadavg; }

# Big JPEGs with cold pages, each run with a cold thumbnail cache, in turn with
# djpeg at 1/8 in eight processes (the way a user runs it on many files).
sync "$BIG_DIR"/*.JPG
for round in 1 2; do
  run="big_$round"
  rm -rf "$VT_TMP/data/vantelle"
  drop_pages "$BIG_DIR"
  echo "$run load_avg $(load_avg)"
  open_at_rest "$run" "$BIG_DIR" "\$4 == $BIG_COUNT && \$5 == 0" 120
  vt_stop
  drop_pages "$BIG_DIR"
  echo "djpeg_$round load_avg $(load_avg)"
  t0=$(date +%s%N)
  printf '%s\0' "$BIG_DIR"/*.JPG | xargs -0 -n 1 -P 8 djpeg -scale 1/8 -outfile /dev/null
  t1=$(date +%s%N)
  echo "djpeg_$round djpeg_ms $(((t1 - t0) / 1000000))"
done

for run in cold warm; do
  open_folder "$run" "$LOAD_DIR" "$LOAD_COUNT"
  echo "$run hwm_kb $(status_kb VmHWM)"
  echo "$run rss_kb $(status_kb VmRSS)"
  vt_stop
done

# The first open fills the thumbnail cache of the first screen; the three
# after it are measured (one figure alone is at the mercy of the scheduler).
for run in open_first open_warm_1 open_warm_2 open_warm_3; do
  first_screen "$run" "$OPEN_DIR"
  vt_stop
done

open_folder loupe "$LOUPE_DIR" "$LOUPE_COUNT"
vt_focus
xdotool key Return
wait_frames '$6 == 0' 20
for i in $(seq 1 "$LOUPE_COUNT"); do
  xdotool key Right
  sleep 0.03
  wait_frames '$6 == 0' 20
  [ $((i % 20)) -eq 0 ] && echo "loupe rss_at_${i}_kb $(status_kb VmRSS)"
done
echo "loupe hwm_kb $(status_kb VmHWM)"
vt_stop
vt_cleanup
