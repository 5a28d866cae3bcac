#!/usr/bin/env bash
# An AI answer of nearly the 256 KiB cap in "Console IA" and in IA LOCALE:
# the program stays alive, only the lines in view are drawn and they are the
# answer's own lines in order, the console scrolls through it, and the
# prompt line ends with "…" at the window's edge; at 1400 × 900 and 900 × 600.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../fake_ai/fake_ai.sh"
VT_NEEDS_OWN_NETWORK=1  # its fake AI server listens on 127.0.0.1:11434
vt_init "$@"
trap 'fake_ai_stop; vt_cleanup' EXIT

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
convert -size 600x400 xc:steelblue "$PHOTOS/s.jpg"

# The answer: 140 pieces of 250 numbered words ("w00001 w00002 …"), 245,000 bytes.
LINES=140 PER_LINE=250
awk -v lines=$LINES -v per=$PER_LINE 'BEGIN {
  printf "{\"routes\": {\"/api/tags\": [{\"status\": 200, \"framing\": \"length\", \"lines\": "
  printf "[\"{\\\"models\\\":[{\\\"name\\\":\\\"llava:13b\\\",\\\"size\\\":8000000000}]}\"]}],\n"
  printf "\"/api/chat\": [{\"lines\": [\"{\\\"message\\\":{\\\"content\\\":\\\"Un port au petit matin.\\\"}}\", \"{\\\"done\\\":true}\"]},\n"
  printf "{\"line_delay_ms\": 5, \"lines\": ["
  n = 0
  for (l = 0; l < lines; l++) {
    s = ""
    for (k = 0; k < per; k++) s = s sprintf("w%05d ", ++n)
    printf "%s\n\"{\\\"message\\\":{\\\"content\\\":\\\"%s\\\"}}\"", (l ? "," : ""), s
  }
  printf ",\n\"{\\\"done\\\":true}\"]}]}}\n"
}' >"$VT_TMP/script.json"
LAST=$((LINES * PER_LINE))
vt_assert jq -e . "$VT_TMP/script.json" >/dev/null

fake_ai_start_waiting "$VT_BUILD" "$VT_TMP/ai.log" "$VT_TMP/script.json" 11434

# The answer lines drawn in the console (monospace 11.5, at the left edge of
# its content, where its header "✓ Idle" stands), top to bottom.
answer_lines() {
  local x0
  x0=$(vt_text_lines '^✓ Idle$' | head -n 1 | cut -f1)
  awk -F'\t' -v x0="$x0" '$3 == "11.5" && $1 == x0 && $5 ~ /^(w[0-9][0-9][0-9][0-9][0-9] ?)+$/' "$VT_DUMP" |
    sort -t$'\t' -k2,2n
}
# The section's toggle opens and closes the console.
console_toggle() {
  local x y
  read -r x y < <(vt_text_lines '^Console IA$' | awk -F'\t' -v min="$1" '$1 > min { printf "%d %d\n", $1 + 3, $2 + $3 / 2; exit }')
  vt_click "$x" "$y"
}
# Every drawn line holds consecutive words and starts with the word after the
# previous line's last: the lines drawn are the answer's lines, in order.
in_order() {
  answer_lines | cut -f5 | awk '{
    for (i = 1; i <= NF; i++) {
      w = substr($i, 2) + 0
      if (prev && w != prev + 1) { print "gap after w" prev " at w" w; exit 1 }
      prev = w
    }
  } END { if (!prev) { print "no answer line"; exit 1 } }'
}
first_word() { answer_lines | head -n 1 | cut -f5 | awk '{ print substr($1, 2) + 0 }'; }
last_word() { answer_lines | tail -n 1 | cut -f5 | awk '{ print substr($NF, 2) + 0 }'; }
# describe MAX_Y: "✏ Décrire la photo" from the grid cell's menu (its caption above MAX_Y).
describe() {
  local x y
  read -r x y < <(vt_text_lines '^s\.jpg$' |
    awk -F'\t' -v max="$1" '$3 == "11.5" && $1 > 200 && $2 < max { printf "%d %d\n", $1 + 40, $2 - 80; exit }')
  vt_click "$x" "$y" 3
  vt_wait_text '^✏ Décrire la photo$'
  vt_click_text '^✏ Décrire la photo$'
}
# wait_description BYTES: the folder sidecar holds a description of that length.
wait_description() {
  local i n
  for i in $(seq 1 100); do
    n=$(jq -r '.entries["s.jpg"].ai_description // "" | length' "$PHOTOS/.vantelle.json" 2>/dev/null)
    [ "${n:-0}" -eq "$1" ] && break
    xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0  # the throttled save runs inside a frame
    sleep 0.1
  done
  vt_assert_eq "${n:-0}" "$1" "description of $1 bytes in .vantelle.json"
}

vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^Ollama actif$'
read -r x y < <(vt_text_pos '^Ouvrir un dossier')
vt_click "$x" "$y"
vt_wait_text '^1 photos?$'

# A short answer first: its prompt line, one long sentence, ends with "…" inside the window.
describe 740
vt_wait_text '^Un port au petit matin\.$' 15
vt_wait_text '^— [0-9.]+ (ms|s)$' 10
vt_assert_eq "$(vt_texts | grep -c '^▶ Décris cette photo .*…$')" 1 "prompt line elided"
read -r px pw < <(vt_text_lines '^▶ Décris' | awk -F'\t' '{ print int($1), length($5) }')
read -r ex < <(vt_text_lines '^Effacer$' | awk -F'\t' '{ print int($1); exit }')
vt_assert test "$px" -lt "$ex"
vt_screenshot prompt_line.png >/dev/null
wait_description 23
console_toggle 1000  # the console lies over the grid cell
vt_wait_no_text '^✓ Idle$'

# The long answer streams in and the job ends (its status row is then scrolled away above).
describe 740
vt_wait_text "^w[0-9]+ .*w$(printf %05d $LAST) ?\$" 30
vt_wait_text '^✓ Idle$' 15
vt_assert vt_running
vt_running || vt_finish  # nothing more to see once it is gone
vt_screenshot long_console.png >/dev/null
# Scrolled to the end: a screenful of lines, the last one ending the answer.
vt_assert_eq "$(last_word)" "$LAST" "the console shows the answer's end"
vt_assert in_order
n=$(answer_lines | wc -l)
vt_assert test "$n" -ge 10 -a "$n" -le 40
# Up the answer with the wheel: earlier lines, still in order.
before=$(first_word)
vt_wheel 400 300 -40
scrolled_up() { local w; w=$(first_word); [ "${w:-$LAST}" -lt "${before:-0}" ]; }
vt_wait_for scrolled_up
after=$(first_word)
vt_assert test "${after:-$LAST}" -lt "${before:-0}"
vt_assert in_order
vt_assert vt_running
vt_screenshot long_console_scrolled.png >/dev/null
# Emptied, so that the next answer is followed to its end again.
vt_click_text '^Effacer$'
for i in $(seq 1 30); do [ -z "$(answer_lines)" ] && break; sleep 0.1; done
vt_assert_eq "$(answer_lines | wc -l)" 0 "the console emptied"

# The description is the whole answer (its final blank trimmed); IA LOCALE shows it.
wait_description $((LAST * 7 - 1))
console_toggle 1000
vt_wait_no_text '^✓ Idle$'
vt_wait_text '^Description IA$'
section=$(awk -F'\t' '$1 > 1000 && $5 ~ /^(w[0-9][0-9][0-9][0-9][0-9] ?)+$/' "$VT_DUMP" | wc -l)
vt_assert test "$section" -ge 5 -a "$section" -le 80
vt_wheel 1200 500 30
vt_assert vt_running
vt_screenshot long_section.png >/dev/null

# 900 × 600: the long answer once more, in a console that opens over the grid.
vt_resize 900 600
describe 450
vt_wait_text "^w[0-9]+ .*w$(printf %05d $LAST) ?\$" 30
vt_wait_text '^✓ Idle$' 15
vt_assert_eq "$(last_word)" "$LAST" "the console shows the answer's end at 900 × 600"
vt_assert in_order
vt_assert vt_running
vt_screenshot long_console_small.png >/dev/null

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_assert_eq "$(test -s "$VT_TMP/data/vantelle/crash.log" && echo crash || echo none)" none "no crash log"
vt_finish
