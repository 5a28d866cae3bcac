#!/usr/bin/env bash
# The program's shell: its window, the panel layout's fills, a quiet idle
# loop, clean exits on the termination signals, the crash log on a fatal
# signal, and the error exit without a display.
source "$(dirname "$0")/lib.sh"
vt_init "$@"

CRASH="$VT_TMP/data/vantelle/crash.log"

# Without a display the window cannot be made: "Error: …" and status 1.
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$VT_TMP/home" XDG_DATA_HOME="$VT_TMP/data" \
  timeout 20 "$VT_BIN" >"$VT_TMP/nodisplay.out" 2>"$VT_TMP/nodisplay.err"
vt_assert_eq "$?" 1 "exit status without a display"
vt_assert_eq "$(head -c 7 "$VT_TMP/nodisplay.err")" "Error: " "error text on stderr"
vt_assert grep -q '^Error: aucune session graphique : vantelle a besoin d.un bureau' "$VT_TMP/nodisplay.err"
vt_assert_eq "$(tail -c 1 "$VT_TMP/nodisplay.err" | od -An -c | tr -d ' ')" '\n' "error line ends in LF"
vt_assert_eq "$(test -e "$VT_TMP/data/vantelle" && echo yes || echo no)" no "no data folder after a failed start"

# The window.
vt_start
vt_assert_eq "$(xdotool getwindowname "$VT_WIN")" vantelle "window title"
vt_assert_eq "$(xwininfo -id "$VT_WIN" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')" \
  1400x900 "inner size"
vt_assert_eq "$(xprop -id "$VT_WIN" WM_CLASS | sed 's/.*= //')" '"vantelle", "vantelle"' "X11 class"

# Fills and separators of the panel layout (no window manager: window = screen coordinates).
shot=$(vt_screenshot start.png)
probe() { vt_assert_eq "$(vt_pixel "$shot" "$1" "$2")" "$3" "$4 at ($1,$2)"; }
probe 4 4 21,23,26 "top bar fill"
probe 1390 30 21,23,26 "top bar fill, right margin"
probe 4 43 42,46,52 "top bar separator (bottom row of the 44-point bar)"
probe 4 872 42,46,52 "status bar separator (top row of the 28-point bar)"
probe 4 890 21,23,26 "status bar fill"
probe 700 760 21,23,26 "strip fill (124 points above the status bar)"
probe 120 500 21,23,26 "left panel fill"
probe 1088 700 21,23,26 "right panel fill (left of the IPTC form)"
probe 264 86 14,15,17 "central fill (below the 40-point toolbar, right of the 260-point panel)"
probe 1076 745 14,15,17 "central fill, bottom-right corner"
probe 260 84 14,15,17 "central fill, its first pixel"
probe 1079 747 14,15,17 "central fill, its last pixel"
probe 259 84 42,46,52 "left panel separator, beside the central fill"

# The text dump holds well-formed lines.
bad=$(grep -cvP '^-?[0-9]+\.[0-9]\t-?[0-9]+\.[0-9]\t[0-9]+\.[0-9]\t[0-9A-F]{8}\t.+$' "$VT_DUMP")
vt_assert_eq "$bad" 0 "text dump lines are X Y SIZE RRGGBBAA TEXT"

# Idle: with nothing to do the loop waits for input and uses (almost) no CPU.
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$VT_APP_PID/stat"; }
t0=$(ticks); sleep 2; t1=$(ticks)
vt_assert [ $((t1 - t0)) -lt 20 ]
# Input wakes it: a key press is drawn and the loop goes back to sleep.
vt_key a
t0=$(ticks); sleep 2; t1=$(ticks)
vt_assert [ $((t1 - t0)) -lt 20 ]

# A window opens over the panels (F2: "Renommer par lot") and its close
# button clears its flag in that frame; F2 opens it again.
vt_key F2
vt_wait_text '^Renommer par lot$'
vt_assert_eq "$(vt_text_colour '^Renommer par lot$')" E7E9ECFF "window title colour"
shot=$(vt_screenshot window.png)
probe 300 300 21,23,26 "window fill"
# New windows sit at (60,60), 480 wide; the close button is at the title bar's right end.
vt_click 525 71
vt_wait_no_text '^Renommer par lot$'
vt_key F2
vt_wait_text '^Renommer par lot$'

# SIGTERM closes the window the normal way: status 0, no crash log, no data folder.
vt_stop TERM
vt_assert_eq "$VT_STATUS" 0 "exit status after SIGTERM"
vt_assert_eq "$(test -e "$VT_TMP/data/vantelle" && echo yes || echo no)" no "a normal run creates no vantelle folder"

for sig in INT HUP; do
  vt_start
  vt_stop "$sig"
  vt_assert_eq "$VT_STATUS" 0 "exit status after SIG$sig"
done
vt_assert_eq "$(test -e "$CRASH" && echo yes || echo no)" no "no crash log after normal exits"

# An edit made within half a second of the previous save is still written
# while the program runs, with no further input: the loop wakes itself.
mkdir -p "$VT_TMP/photos"
convert -size 64x48 xc:red "$VT_TMP/photos/a.jpg"
convert -size 64x48 xc:blue "$VT_TMP/photos/b.jpg"
vt_pick "$VT_TMP/photos"
vt_start
vt_click_text '^Ouvrir un dossier…$'
vt_wait_text '^b\.jpg$'
sleep 1.5
vt_key Right      # b.jpg
xdotool key 3; sleep 0.1; xdotool key 4
# No input from here: vt_wait_for only reads the file.
vt_wait_for grep -q '"stars": 4' "$VT_TMP/photos/.vantelle.json"
vt_assert grep -q '"stars": 4' "$VT_TMP/photos/.vantelle.json"
# Every thumbnail made and the edit saved: the loop is idle again.
t0=$(ticks); sleep 2; t1=$(ticks)
vt_assert [ $((t1 - t0)) -lt 20 ]
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after the edit"

# A fatal signal appends one well-formed record and still ends the process by that signal.
record_re='^=== panic at SystemTime \{ intervals: [0-9]+ \} ===$'
vt_start
vt_stop SEGV
vt_assert_eq "$VT_STATUS" 139 "killed by SIGSEGV"
vt_assert_eq "$(grep -cE "$record_re" "$CRASH")" 1 "one record after one crash"
vt_assert_eq "$(sed -n 2p "$CRASH")" "panicked at <signal>:0:0:" "description line"
vt_assert_eq "$(sed -n 3p "$CRASH")" "SIGSEGV" "description message"
vt_assert_eq "$(head -n 1 "$CRASH" | grep -cE "$record_re")" 1 "the log starts with the header"
vt_assert [ "$(wc -l <"$CRASH")" -ge 4 ]
vt_assert_eq "$(grep -c $'\r' "$CRASH")" 0 "no carriage returns"
vt_assert_eq "$(tail -c 1 "$CRASH" | od -An -c | tr -d ' ')" '\n' "record ends in LF"
vt_assert_eq "$(grep -c '^$' "$CRASH")" 0 "no empty lines between items"
# The header's time is the Windows file time of now (within a minute).
n=$(head -n 1 "$CRASH" | sed -E 's/.*intervals: ([0-9]+).*/\1/')
now=$(( ($(date +%s) + 11644473600) * 10000000 ))
vt_assert [ $(( (now - n) / 10000000 )) -lt 60 ]
cp "$CRASH" "$VT_TMP/first.log"

# A second crash appends a second record and leaves the first untouched.
vt_start
vt_stop SEGV
vt_assert_eq "$(grep -cE "$record_re" "$CRASH")" 2 "two records after two crashes"
size1=$(stat -c %s "$VT_TMP/first.log")
vt_assert cmp -s -n "$size1" "$VT_TMP/first.log" "$CRASH"
second_first_line=$(tail -c +"$((size1 + 1))" "$CRASH" | head -n 1)
vt_assert_eq "$(grep -cE "$record_re" <<<"$second_first_line")" 1 "second record starts right after the first"

# Without any application-data folder the log lands under the working directory.
mkdir -p "$VT_TMP/cwd"
pushd "$VT_TMP/cwd" >/dev/null
vt_start HOME= XDG_DATA_HOME=
popd >/dev/null
vt_stop SEGV
vt_assert_eq "$(grep -cE "$record_re" "$VT_TMP/cwd/vantelle/crash.log")" 1 "record under ./vantelle without app data"
vt_assert_eq "$(grep -cE "$record_re" "$CRASH")" 2 "the other log is untouched"

vt_finish
