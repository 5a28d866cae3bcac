# Harness for end-to-end tests: runs the real program under Xvfb.
# Source it from tests/e2e/test_<topic>.sh, which CTest runs as
#   bash test_<topic>.sh <vantelle binary> <build dir>
#
# Typical test:
#   source "$(dirname "$0")/lib.sh"
#   vt_init "$@"                 # temp dirs, Xvfb, stubs, cleanup trap
#   vt_start                     # start the app, wait for its window
#   vt_key 3; vt_wait_text 'Miniatures'
#   vt_screenshot s.png; vt_assert_eq "$(vt_pixel s.png 5 5)" "21,23,26" "top bar fill"
#   vt_stop; vt_assert_eq "$VT_STATUS" 0 "exit status"
#   vt_finish                    # exit 1 if any check failed
#
# Environment of the program (set by vt_start):
#   DISPLAY (the Xvfb of this test), HOME=$VT_TMP/home, XDG_DATA_HOME=$VT_TMP/data
#   (so the crash log is $VT_TMP/data/vantelle/crash.log), LIBGL_ALWAYS_SOFTWARE=1,
#   PATH with $VT_TMP/stub first, VANTELLE_TEXT_DUMP=$VT_DUMP,
#   VANTELLE_CARD_ROOTS=$VT_TMP/cards (empty: no memory card).
#   Extra variables: pass NAME=VALUE words to vt_start.
#
# Stubs on PATH:
#   zenity   - the folder picker. Prints $VT_PICK_FOLDER when set in the program's
#              environment, else the first line of $VT_TMP/pick (see vt_pick);
#              with neither it exits 1 (= cancelled). Each call appends its
#              arguments to $VT_TMP/zenity.log.
#   xdg-open - appends its arguments to $VT_TMP/xdg-open.log and exits 0.
#
# Text dump ($VT_DUMP): the program rewrites it (atomically, by rename) after
# every frame whose drawn texts differ from the previous frame. One line per
# text the painter drew, in drawing order, five TAB-separated fields:
#   X  Y  SIZE  RRGGBBAA  TEXT
# X, Y: top-left corner of the text in window points, one decimal ("260.0");
# SIZE: font size in points ("12.5"); RRGGBBAA: colour in hex, upper case
# ("E7E9ECFF" for (231,233,236)); TEXT: the UTF-8 text with "\" written "\\",
# TAB "\t", LF "\n" and CR "\r". Texts entirely outside their clip rectangle
# (scrolled away, clipped by a panel) are left out. Every toolkit widget label
# is included, since all text goes through the same painter call.

set -u

VT_BIN=""
VT_BUILD=""
VT_TMP=""
VT_DUMP=""
VT_XVFB_PID=""
VT_APP_PID=""
VT_STATUS=""
VT_FAILS=0
VT_CHECKS=0
export DISPLAY=""

vt_log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

vt_fail() {
  VT_FAILS=$((VT_FAILS + 1))
  printf 'FAIL: %s\n' "$*" >&2
}

vt_pass() { printf 'ok: %s\n' "$*" >&2; }

# vt_assert_eq ACTUAL EXPECTED MESSAGE
vt_assert_eq() {
  VT_CHECKS=$((VT_CHECKS + 1))
  if [ "$1" == "$2" ]; then vt_pass "$3"; else vt_fail "$3: got '$1', expected '$2'"; fi
}

# vt_assert_ends_with TEXT END MESSAGE: TEXT ends with END, compared as bytes.
# Slicing ("${x: -1}", "${#x}") counts bytes in the POSIX locale and would cut
# a UTF-8 character in two; whole strings compare alike in every locale.
vt_assert_ends_with() {
  VT_CHECKS=$((VT_CHECKS + 1))
  if [[ $1 == *"$2" ]]; then vt_pass "$3"; else vt_fail "$3: got '$1', expected it to end with '$2'"; fi
}

# vt_assert COMMAND... : passes when the command succeeds (message = the command).
vt_assert() {
  VT_CHECKS=$((VT_CHECKS + 1))
  if "$@"; then vt_pass "$*"; else vt_fail "$*"; fi
}

# vt_own_network ARGS...: runs this test script again, with ARGS, in a network
# namespace of its own whose loopback is up and empty: what listens on the
# machine's 127.0.0.1 (a real AI server on 11434, another run's fake one) is
# not there, and no program outside (another copy of vantelle probing 11434)
# reaches the servers the test starts. As root with `unshare -n`; otherwise
# with `unshare -rn`, then back to the caller's own user and group, so that
# file permissions hold as for the caller. Returns only when that cannot be
# done (VT_OWN_NETWORK is then "no"); inside, VT_OWN_NETWORK is "yes".
vt_own_network() {
  [ "${VT_OWN_NETWORK:-}" == yes ] && return 0
  local lo_up='ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null'
  if [ "$(id -u)" -eq 0 ]; then
    if unshare -n -- sh -c "($lo_up)" 2>/dev/null; then
      VT_OWN_NETWORK=yes exec unshare -n -- bash -c "($lo_up)"' && exec bash "$0" "$@"' "$0" "$@"
    fi
  else
    local back="unshare --map-user=$(id -u) --map-group=$(id -g) --"
    if unshare -rn -- sh -c "($lo_up) && $back true" 2>/dev/null; then
      VT_OWN_NETWORK=yes exec unshare -rn -- bash -c "($lo_up)"' && exec '"$back"' bash "$0" "$@"' "$0" "$@"
    fi
  fi
  VT_OWN_NETWORK=no
}

# vt_init BIN BUILD_DIR: temp dirs, stubs, Xvfb, cleanup trap. Every test runs
# in a network namespace of its own where one can be made (vt_own_network);
# a test that sets VT_NEEDS_OWN_NETWORK=1 first (one that starts a server on
# the AI port) is skipped where none can.
vt_init() {
  vt_own_network "$@"
  if [ "$VT_OWN_NETWORK" != yes ]; then
    if [ -n "${VT_NEEDS_OWN_NETWORK:-}" ]; then
      echo "SKIP: no network namespace of its own for this test (neither 'unshare -n' as root nor" \
        "'unshare -rn' works here): its AI server on 127.0.0.1:11434 would meet the machine's." >&2
      exit 77
    fi
    vt_log "no network namespace of its own: the machine's 127.0.0.1 is shared"
  else
    vt_log "in a network namespace of its own"
  fi
  VT_BIN=$(readlink -f "$1")
  VT_BUILD=${2:-}
  [ -x "$VT_BIN" ] || { echo "no program at $1" >&2; exit 2; }
  VT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vt_e2e.XXXXXX")
  VT_DUMP="$VT_TMP/dump.txt"
  mkdir -p "$VT_TMP/home" "$VT_TMP/data" "$VT_TMP/stub" "$VT_TMP/cards" "$VT_TMP/shots"
  trap vt_cleanup EXIT
  trap 'exit 130' INT TERM HUP
  cat >"$VT_TMP/stub/zenity" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$VT_TMP/zenity.log"
if [ -n "\${VT_PICK_FOLDER:-}" ]; then printf '%s\n' "\$VT_PICK_FOLDER"; exit 0; fi
if [ -f "$VT_TMP/pick" ]; then head -n 1 "$VT_TMP/pick"; exit 0; fi
exit 1
EOF
  cat >"$VT_TMP/stub/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$VT_TMP/xdg-open.log"
exit 0
EOF
  chmod +x "$VT_TMP/stub/zenity" "$VT_TMP/stub/xdg-open"
  vt_start_xvfb
}

# Starts Xvfb on a display it picks itself (-displayfd), so parallel runs never
# collide; the screen is 1600x1000 unless VT_SCREEN (WIDTHxHEIGHT) says otherwise.
vt_start_xvfb() {
  local fdfile="$VT_TMP/displayfd" i
  : >"$fdfile"
  Xvfb -displayfd 3 -screen 0 "${VT_SCREEN:-1600x1000}x24" -nolisten tcp -noreset 3>"$fdfile" \
    >"$VT_TMP/xvfb.log" 2>&1 &
  VT_XVFB_PID=$!
  for i in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    if ! kill -0 "$VT_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  local n
  n=$(tr -dc '0-9' <"$fdfile")
  [ -n "$n" ] || { cat "$VT_TMP/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$n"
  vt_log "Xvfb on $DISPLAY"
}

# vt_start [NAME=VALUE...]: starts the program and waits for its window ($VT_WIN).
vt_start() {
  rm -f "$VT_DUMP"
  env HOME="$VT_TMP/home" XDG_DATA_HOME="$VT_TMP/data" LIBGL_ALWAYS_SOFTWARE=1 \
    PATH="$VT_TMP/stub:$PATH" VANTELLE_TEXT_DUMP="$VT_DUMP" \
    VANTELLE_CARD_ROOTS="$VT_TMP/cards" "$@" \
    "$VT_BIN" >"$VT_TMP/app.out" 2>"$VT_TMP/app.err" &
  VT_APP_PID=$!
  VT_WIN=$(timeout 30 xdotool search --sync --name '^vantelle$' 2>/dev/null | head -n 1)
  if [ -z "$VT_WIN" ]; then
    cat "$VT_TMP/app.err" >&2
    echo "the window did not appear" >&2
    exit 1
  fi
  # The first frames are drawn once the dump exists (or $VT_READY_FILE, for a
  # run started without the dump).
  local i ready=${VT_READY_FILE:-$VT_DUMP}
  for i in $(seq 1 100); do
    [ -s "$ready" ] && break
    sleep 0.1
  done
  sleep 0.2
}

# vt_running: the program is still alive.
vt_running() { [ -n "$VT_APP_PID" ] && kill -0 "$VT_APP_PID" 2>/dev/null; }

# vt_stop [SIGNAL]: sends SIGTERM (or SIGNAL), waits up to 20 s; status in $VT_STATUS.
vt_stop() {
  local sig=${1:-TERM} i
  VT_STATUS=""
  [ -n "$VT_APP_PID" ] || return 0
  kill -"$sig" "$VT_APP_PID" 2>/dev/null
  for i in $(seq 1 200); do
    vt_running || break
    sleep 0.1
  done
  if vt_running; then
    vt_fail "the program did not end after SIG$sig"
    kill -KILL "$VT_APP_PID" 2>/dev/null
  fi
  wait "$VT_APP_PID" 2>/dev/null
  VT_STATUS=$?
  VT_APP_PID=""
}

# Input. Window and screen coordinates match (no window manager: the window sits at 0,0).
vt_focus() { xdotool windowfocus --sync "$VT_WIN" 2>/dev/null || true; }
vt_key() { vt_focus; xdotool key --delay 40 "$@"; sleep 0.25; }
vt_type() { vt_focus; xdotool type --delay 40 "$1"; sleep 0.25; }
# vt_select_all: Ctrl+A held down long enough for a slow frame to see it (the
# toolkit reads shortcut keys from their state, so a press and its release
# inside one frame are lost; typed characters are queued and never are).
vt_select_all() { vt_focus; xdotool keydown ctrl keydown a; sleep 0.5; xdotool keyup a keyup ctrl; sleep 0.25; }
vt_move() { xdotool mousemove "$1" "$2"; sleep 0.15; }
vt_click() { xdotool mousemove "$1" "$2"; sleep 0.1; xdotool click "${3:-1}"; sleep 0.3; }
vt_double_click() { xdotool mousemove "$1" "$2"; sleep 0.1; xdotool click --repeat 2 --delay 80 1; sleep 0.3; }
# vt_double_click_until X Y COMMAND...: double-clicks at X Y until COMMAND holds.
# The toolkit sees a double-click only when both clicks fall in frames less than
# its double-click time apart; on a loaded machine frames can be slower than
# that, so the pair is sent again (five times at most) while its effect is not
# there. Use it only where a click that stays single cannot make COMMAND hold.
vt_double_click_until() {
  local x=$1 y=$2 attempt i
  shift 2
  for attempt in 1 2 3 4 5; do
    vt_double_click "$x" "$y"
    for i in $(seq 1 $((20 * VT_WAIT_SCALE))); do
      "$@" && return 0
      sleep 0.1
    done
  done
  return 1
}
vt_wheel() { # vt_wheel X Y COUNT (positive: down)
  local b=5 n=$3
  [ "$n" -lt 0 ] && { b=4; n=$((-n)); }
  xdotool mousemove "$1" "$2" click --repeat "$n" --delay 30 "$b"; sleep 0.3
}
# vt_pick DIR: the next folder-picker call returns DIR; vt_pick with no argument cancels.
vt_pick() { if [ $# -gt 0 ]; then printf '%s\n' "$1" >"$VT_TMP/pick"; else rm -f "$VT_TMP/pick"; fi; }

# vt_screenshot NAME: saves the screen to $VT_TMP/shots/NAME and prints the path.
vt_screenshot() {
  local f="$VT_TMP/shots/$1"
  import -window root "$f"
  printf '%s\n' "$f"
}
# vt_pixel FILE X Y: prints "r,g,b".
vt_pixel() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null |
    sed -E 's/^s?rgba?\(([0-9]+),([0-9]+),([0-9]+).*$/\1,\2,\3/'
}
# vt_shot_pixel X Y: screenshot now and print the pixel.
vt_shot_pixel() { vt_pixel "$(vt_screenshot probe.png)" "$1" "$2"; }
# vt_pixels FILE GEOMETRY: "r,g,b" of every pixel of the crop WxH+X+Y, row by row.
vt_pixels() { convert "$1" -crop "$2" +repage txt:- | sed -nE 's/.*srgb\(([0-9]+),([0-9]+),([0-9]+)\).*/\1,\2,\3/p'; }
# vt_pixel_row FILE Y X0 X1: the pixels of one row from X0 to X1.
vt_pixel_row() { vt_pixels "$1" "$(($4 - $3 + 1))x1+$3+$2"; }

# Text dump helpers. Patterns are extended regular expressions on the TEXT field.
vt_texts() { cut -f5 "$VT_DUMP" 2>/dev/null; }
vt_has_text() { vt_texts | grep -Eq -- "$1"; }
# vt_text_lines REGEX: the whole dump lines whose TEXT matches.
vt_text_lines() { awk -F'\t' -v re="$1" '$5 ~ re' "$VT_DUMP" 2>/dev/null; }
# vt_text_colour REGEX: RRGGBBAA of the first matching text.
vt_text_colour() { vt_text_lines "$1" | head -n 1 | cut -f4; }
# vt_text_pos REGEX [INSET]: "X Y" (whole points) INSET points (default 3) inside
# the start of the first matching text, at half its height.
vt_text_pos() {
  vt_text_lines "$1" | head -n 1 | awk -F'\t' -v inset="${2:-3}" '{ printf "%d %d\n", $1 + inset, $2 + $3 / 2 }'
}
# vt_text_origin REGEX [MIN_X MAX_X]: "X Y" (whole points) where the first text
# that matches REGEX exactly (between MIN_X and MAX_X) is drawn.
vt_text_origin() {
  vt_text_lines "^$1\$" | awk -F'\t' -v lo="${2:-0}" -v hi="${3:-99999}" \
    '$1 >= lo && $1 <= hi { printf "%d %d\n", $1, $2; exit }'
}
# vt_text_field REGEX N: field N (1: X, 2: Y, 3: size) of the first matching text, in whole points.
vt_text_field() { vt_text_lines "$1" | head -n 1 | cut -f"$2" | cut -d. -f1; }
# vt_count_on_row LABEL: the number drawn on the row of the left panel's label
# that reads LABEL exactly (a regex), "" when there is none.
vt_count_on_row() {
  local y
  y=$(vt_text_origin "$1" 0 200 | cut -d' ' -f2)
  [ -n "$y" ] || return 0
  awk -F'\t' -v y="$y" '$5 ~ /^[0-9]+$/ && $1 > 100 && $1 < 260 && $2 - y < 5 && y - $2 < 5 { print $5; exit }' "$VT_DUMP"
}
# vt_kept_count: the number of the "Retenues (★≥4)" collection.
vt_kept_count() { vt_count_on_row 'Retenues \(★≥4\)'; }
# vt_value_on_row LABEL: the value text of a develop slider row (right of its label, same row).
vt_value_on_row() {
  local y
  y=$(vt_text_origin "$1" | cut -d' ' -f2)
  [ -n "$y" ] || return 0
  awk -F'\t' -v y="$y" '$5 ~ /^([+-]?[0-9.]+|NaN)$/ && $1 > 1300 && $2 - y < 5 && y - $2 < 5 { print $5; exit }' "$VT_DUMP"
}
# vt_drag_track LABEL TO_X EXPECTED: drags the slider of row LABEL from its track
# start to TO_X and lets go once the row shows EXPECTED. On a loaded machine the
# last move and the release can land in one frame, and a release the slider sees
# before the move leaves the value short of the end.
vt_drag_track() {
  local pos x y
  pos=$(vt_text_origin "$1")
  x=$(( ${pos% *} + 90 ))
  y=$(( ${pos#* } + 7 ))
  xdotool mousemove "$x" "$y"; sleep 0.1
  xdotool mousedown 1; sleep 0.1
  xdotool mousemove $(( (x + $2) / 2 )) "$y"; sleep 0.1
  xdotool mousemove "$2" "$y"; sleep 0.2
  vt_wait_eq "$3" vt_value_on_row "$1"
  xdotool mouseup 1; sleep 0.3
}
# vt_current_name: the name of the current photo, as the status bar shows it.
vt_current_name() { awk -F'\t' '$2 > 860 && $5 ~ /^IMG_[0-9]+\.JPG$/ { print $5; exit }' "$VT_DUMP"; }
# vt_click_text REGEX: clicks the first matching text (a label, button or list row).
vt_click_text() {
  local pos
  pos=$(vt_text_pos "$1")
  if [ -z "$pos" ]; then vt_fail "no text /$1/ to click"; return 1; fi
  # shellcheck disable=SC2086
  vt_click $pos
}
# vt_folder_button_x: the X of the top bar's folder button ("Ouvrir un
# dossier"), four places left of the view tabs; its Y is 22.
vt_folder_button_x() {
  local gx
  gx=$(vt_text_lines '^Grille$' | head -n 1 | cut -f1 | cut -d. -f1)
  echo $((gx - 30 - 103))
}
# vt_click_folder_button: clicks the top bar's folder button.
vt_click_folder_button() { vt_click "$(vt_folder_button_x)" 22; }
# vt_open_folder DIR: opens DIR with the top bar's folder button (the folder
# picker answers DIR).
vt_open_folder() {
  vt_pick "$1"
  vt_click_folder_button
}
# Waits end as soon as their state is there; their deadlines (the SECONDS
# below) are stretched by VT_WAIT_SCALE (default 3) so that a loaded machine,
# whose frames come late, reaches the state before a deadline that only a
# fault should reach.
VT_WAIT_SCALE=${VT_WAIT_SCALE:-3}
# vt_wait_text REGEX [SECONDS]: waits until a drawn text matches; fails the check otherwise.
vt_wait_text() {
  local re=$1 t=${2:-10} i
  for i in $(seq 1 $((t * 10 * VT_WAIT_SCALE))); do
    vt_has_text "$re" && return 0
    sleep 0.1
  done
  vt_fail "text /$re/ never drawn"
  return 1
}
# vt_wait_for COMMAND...: up to 5 s (scaled) for the command to succeed.
vt_wait_for() {
  local i
  for i in $(seq 1 $((50 * VT_WAIT_SCALE))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# vt_nudge [N]: N (default 1) small pointer moves a tenth of a second apart:
# frames come with input, and with them the throttled saves.
vt_nudge() {
  local i
  for i in $(seq 1 "${1:-1}"); do xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0; sleep 0.1; done
}
# vt_wait_nudged SECONDS COMMAND...: like vt_wait_for, within SECONDS; the
# pointer moves by a point every half second, since frames (and the throttled
# saves they run) come with input.
vt_wait_nudged() {
  local i n=$(($1 * 10 * VT_WAIT_SCALE))
  shift
  for i in $(seq 1 "$n"); do
    "$@" && return 0
    if [ $((i % 5)) -eq 0 ]; then xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0; fi
    sleep 0.1
  done
  return 1
}
# vt_wait_file_text FILE REGEX [SECONDS]: until FILE holds a line matching REGEX.
vt_wait_file_text() { vt_wait_nudged "${3:-5}" grep -sEq -- "$2" "$1"; }
# vt_wait_eq VALUE COMMAND...: like vt_wait_for, until COMMAND prints VALUE. The
# command runs again at each try, which `vt_wait_for [ "$(COMMAND)" == VALUE ]`,
# whose output is read once, would not do.
vt_output_is() { local want=$1; shift; [ "$("$@")" == "$want" ]; }
vt_wait_eq() { vt_wait_for vt_output_is "$@"; }
# vt_wait_no_text REGEX [SECONDS]
vt_wait_no_text() {
  local re=$1 t=${2:-10} i
  for i in $(seq 1 $((t * 10 * VT_WAIT_SCALE))); do
    vt_has_text "$re" || return 0
    sleep 0.1
  done
  vt_fail "text /$re/ still drawn"
  return 1
}

vt_cleanup() {
  if [ -n "$VT_APP_PID" ]; then
    kill -KILL "$VT_APP_PID" 2>/dev/null
    wait "$VT_APP_PID" 2>/dev/null
  fi
  if [ -n "$VT_XVFB_PID" ]; then
    kill -TERM "$VT_XVFB_PID" 2>/dev/null
    wait "$VT_XVFB_PID" 2>/dev/null
  fi
  if [ -n "$VT_TMP" ] && [ -z "${VT_KEEP:-}" ]; then rm -rf "$VT_TMP"; fi
}

# vt_finish: summary and exit status of the test script.
vt_finish() {
  if [ "$VT_FAILS" -gt 0 ]; then
    echo "$VT_FAILS of $VT_CHECKS checks failed" >&2
    [ -f "$VT_TMP/app.err" ] && { echo "--- program stderr" >&2; tail -n 30 "$VT_TMP/app.err" >&2; }
    exit 1
  fi
  echo "all $VT_CHECKS checks passed" >&2
  exit 0
}

# Records of a folder ($DIR unless FOLDER is given), "" when absent.
# vt_entry NAME FIELD [FOLDER]: the field of NAME's record in .vantelle.json.
vt_entry() { jq -r --arg n "$1" ".entries[\$n].$2 // empty" "${3:-$DIR}/.vantelle.json" 2>/dev/null; }
# vt_stars NAME [FOLDER]: its stars.
vt_stars() { vt_entry "$1" stars "${2:-$DIR}"; }
# vt_full_disk DIR FLAG: a disk at DIR that `fill` fills and `free_space`
# frees again. Where this may mount, a 2-MB tmpfs on DIR (VT_FULL_TMPFS=yes;
# the caller unmounts it); else the preload of full_disk.c, which fails writes
# under DIR while FLAG exists: PRELOAD holds its environment for vt_start.
vt_full_disk() {
  VT_FULL_AT=$1 VT_FULL_FLAG_FILE=$2 VT_FULL_TMPFS="" PRELOAD=()
  if [ -z "${VT_NO_TMPFS:-}" ] && mount -t tmpfs -o size=2m tmpfs "$1" 2>/dev/null; then
    VT_FULL_TMPFS=yes
    fill() { head -c 8M /dev/zero >"$VT_FULL_AT/filler" 2>/dev/null || true; }
    free_space() { rm -f "$VT_FULL_AT/filler"; }
    vt_log "full disk: tmpfs"
  else
    local so="$VT_TMP/full_disk.so"
    cc -shared -fPIC -o "$so" "$(dirname "${BASH_SOURCE[0]}")/full_disk.c" -ldl ||
      { echo "cannot build the preload" >&2; exit 2; }
    PRELOAD=(LD_PRELOAD="$so" VT_FULL_DIR="$1/" VT_FULL_FLAG="$2")
    fill() { : >"$VT_FULL_FLAG_FILE"; }
    free_space() { rm -f "$VT_FULL_FLAG_FILE"; }
    vt_log "full disk: preload"
  fi
}
# vt_raw_with_preview RAW PREVIEW [TAG...]: RAW made as a camera makes a
# TIFF-based raw file (a CR2, a NEF): a small TIFF with the EXIF tags TAG
# (exiftool arguments), then the picture PREVIEW as its JPEG preview after its
# directories. Padding in a comment makes the preview a stream long enough to
# be taken for one (8 KiB at least).
vt_raw_with_preview() {
  local raw=$1 preview=$2
  shift 2
  convert -size 64x48 xc:gray50 "$VT_TMP/raw.tif"
  [ $# -eq 0 ] || exiftool -q -overwrite_original "$@" "$VT_TMP/raw.tif"
  convert "$preview" -set comment "$(printf '%*s' 9000 '' | tr ' ' x)" "$VT_TMP/preview.jpg"
  cat "$VT_TMP/raw.tif" "$VT_TMP/preview.jpg" >"$raw"
}
# vt_rating_records RATE FILE...: a ".vantelle.json" text rating each FILE
# (by its name) with the stars the command `RATE NAME` prints.
vt_rating_records() {
  local rate=$1 f sep=""
  shift
  printf '{\n  "entries": {\n'
  for f in "$@"; do
    printf '%s    "%s": {"stars": %d, "color": null, "reject": false, "tagged": false}' \
      "$sep" "$(basename "$f")" "$("$rate" "$(basename "$f")")"
    sep=$',\n'
  done
  printf '\n  }\n}'
}
# vt_rated NAME STARS [FOLDER]: true when NAME has STARS stars.
vt_rated() { [ "$(vt_stars "$1" "${3:-$DIR}")" == "$2" ]; }
# vt_xmp_rating FILE [FOLDER]: the xmp:Rating of the sidecar FILE, -1 for a reject.
vt_xmp_rating() { sed -nE 's/.*xmp:Rating="(-?[0-9]+)".*/\1/p' "${2:-$DIR}/$1" 2>/dev/null | head -n 1; }
# vt_assert_below A B: A (default 9999) is less than B (default 0).
vt_assert_below() { vt_assert test "${1:-9999}" -lt "${2:-0}"; }
# vt_resize W H: resizes the window and waits for a frame laid out for it (the
# view tabs follow the right edge).
vt_laid_out_for() { local x; x=$(vt_text_field '^Grille$' 1); [ -n "$x" ] && [ "$x" -lt $(($1 - 200)) ] && [ "$x" -gt $(($1 - 600)) ]; }
vt_resize() {
  xdotool windowsize "$VT_WIN" "$1" "$2"
  vt_wait_for vt_laid_out_for "$1" || vt_fail "no frame laid out for $1 × $2"
}
# vt_open_shoot FOLDER REGEX [SECONDS]: once the window is up, opens FOLDER and
# waits until a text matching REGEX is drawn.
vt_open_shoot() {
  vt_wait_text '^Grille$'
  vt_open_folder "$1"
  vt_wait_text "$2" "${3:-10}"
}

# vt_cell_xy NAME [TOP]: a point inside the grid thumbnail whose caption (grid
# caption text, right of the left panel and above TOP, by default the strip)
# is NAME, above the caption.
vt_cell_xy() {
  vt_text_lines "^$1\$" | awk -F'\t' -v top="${2:-740}" '$3 == "11.5" && $1 > 260 && $2 < top { printf "%d %d\n", $1 + 40, $2 - 80; exit }'
}

# vt_close_console: the AI section's console toggle closes the console window
# (it lies over the grid).
vt_close_console() {
  local x y
  read -r x y < <(vt_text_lines '^Console IA$' | awk -F'\t' '$1 > 1000 { printf "%d %d\n", $1 + 3, $2 + $3 / 2; exit }')
  vt_click "$x" "$y"
  vt_wait_no_text '^✓ Idle$'
}
