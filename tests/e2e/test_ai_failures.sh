#!/usr/bin/env bash
# AI answers that fail part-way, against the fake server on 127.0.0.1:11434: a
# description cut by an error line and a rating whose stream ends without its
# "done" line show in "Console IA" as failed lines, in red, with the partial
# answer and the reason; the photo's record and sidecars stay byte for byte as
# they were. A model download cut by an error line ends.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../fake_ai/fake_ai.sh"
VT_NEEDS_OWN_NETWORK=1  # its fake AI server listens on 127.0.0.1:11434
vt_init "$@"
trap 'fake_ai_stop; vt_cleanup' EXIT

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
convert -size 600x400 xc:steelblue "$PHOTOS/s.jpg"

cat >"$VT_TMP/script.json" <<'JSON'
{"routes": {
  "/api/tags": [{"status": 200, "framing": "length",
                 "lines": ["{\"models\":[{\"name\":\"llava:13b\",\"size\":8000000000}]}"]}],
  "/api/chat": [
    {"line_delay_ms": 200, "lines": ["{\"message\":{\"content\":\"Un port \"}}",
                                     "{\"message\":{\"content\":\"au petit\"}}",
                                     "{\"error\":\"model runner has unexpectedly stopped\"}",
                                     "{\"message\":{\"content\":\" jamais lu\"}}",
                                     "{\"done\":true}"]},
    {"framing": "close",
     "lines": ["{\"message\":{\"content\":\"{\\\"artistique\\\": 5, \\\"technique\\\": 5, \\\"global\\\": 5}\"}}"]}],
  "/api/pull": [{"line_delay_ms": 600, "lines": ["{\"status\":\"pulling manifest\"}",
                           "{\"error\":\"pull model manifest: file does not exist\"}",
                           "{\"status\":\"success\"}"]}]}}
JSON
fake_ai_start_waiting "$VT_BUILD" "$VT_TMP/ai.log" "$VT_TMP/script.json" 11434

ask() { # ask ENTRY: the context-menu entry for the single photo
  local x y
  read -r x y < <(vt_cell_xy 's\.jpg')
  vt_click "$x" "$y" 3
  vt_wait_text "$1"
  vt_click_text "$1"
}
RED=E26D6DFF

vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^Ollama actif$'
vt_wait_text '^llava:13b$'
read -r x y < <(vt_text_pos '^Ouvrir un dossier')
vt_click "$x" "$y"
vt_wait_text '^s\.jpg$'

# A record of the user's own, on disk in both sidecars before the AI is asked.
read -r x y < <(vt_cell_xy 's\.jpg')
vt_click "$x" "$y"
vt_key 2
for i in $(seq 1 50); do [ "$(vt_entry s.jpg stars "$PHOTOS")" == "2" ] && [ -s "$PHOTOS/s.xmp" ] && break; vt_nudge 1; done
vt_assert_eq "$(vt_entry s.jpg stars "$PHOTOS")" "2" "the user's stars are saved"
vt_nudge 10  # any save still on its way lands before the snapshot
before=$(cd "$PHOTOS" && sha256sum .vantelle.json s.xmp s.jpg)

# The description: two pieces, then the server's error; the line after it is never read.
ask '^✏ Décrire la photo$'
vt_wait_text 'Erreur du serveur : model runner has unexpectedly stopped' 15
vt_wait_text '^✗$'
vt_assert_eq "$(vt_text_colour 'Erreur du serveur : model runner')" "$RED" "the reason in red"
vt_assert_eq "$(vt_text_colour 'Un port au petit')" "$RED" "the partial answer in red"
vt_assert_eq "$(vt_texts | grep -c 'jamais lu')" "0" "nothing after the error line"
vt_assert_eq "$(vt_texts | grep -c '^✓$')" "0" "no line counted as a success"
vt_wait_text '^✓ Idle$'
vt_screenshot console_server_error.png >/dev/null
vt_close_console

# The rating: a whole score, but the stream ends before its "done" line.
ask '^★ Noter la photo$'
vt_wait_text 'Réponse incomplète \(pas de fin de flux\)' 15
vt_assert_eq "$(vt_text_colour 'Réponse incomplète')" "$RED" "the reason in red"
vt_assert_eq "$(vt_texts | grep -c '^✗$')" "2" "both lines failed"
vt_wait_text '^✓ Idle$'
vt_screenshot console_incomplete.png >/dev/null

vt_nudge 10
vt_assert_eq "$(cd "$PHOTOS" && sha256sum .vantelle.json s.xmp s.jpg)" "$before" "record and sidecars untouched"
vt_assert_eq "$(vt_entry s.jpg ai_rating_overall "$PHOTOS")" "" "no AI score"
vt_assert_eq "$(vt_entry s.jpg ai_description "$PHOTOS")" "" "no AI description"
vt_assert_eq "$(find "$PHOTOS" -type f | wc -l)" "3" "no other file in the folder"
vt_close_console

# The download: the server's error line ends it (its reason is the last
# status, which the section stops showing with the download); "⬇ Pull" works again.
vt_click_text '^⬇ Pull$'
vt_wait_text '^Pull llava:13b: pulling manifest$' 10
vt_wait_no_text '^Pull llava:13b' 10
vt_click_text '^⬇ Pull$'
vt_wait_text '^Pull llava:13b: pulling manifest$' 10
vt_assert_eq "$(grep -c '"target":"/api/pull"' "$VT_TMP/ai.log")" "2" "a second download could start"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_assert_eq "$(cd "$PHOTOS" && sha256sum .vantelle.json s.xmp s.jpg)" "$before" "nothing written at exit either"
vt_finish
