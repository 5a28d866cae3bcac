#!/usr/bin/env bash
# The local AI assistant against the fake server on 127.0.0.1:11434: IA LOCALE
# online, the grid's context menu, a streamed description in the console that
# lands in ".vantelle.json", a burst pick that rejects the others, and the
# section once the server is gone.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../fake_ai/fake_ai.sh"
VT_NEEDS_OWN_NETWORK=1  # its fake AI server listens on 127.0.0.1:11434
vt_init "$@"
trap 'fake_ai_stop; vt_cleanup' EXIT

PHOTOS="$VT_TMP/photos"
mkdir -p "$PHOTOS"
# A burst of three photos 200 ms apart, and one photo ten seconds later.
colours=(firebrick orange seagreen)
for i in 1 2 3; do
  convert -size 600x400 "xc:${colours[$((i - 1))]}" "$PHOTOS/b$i.jpg"
  exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:00" \
    -SubSecTimeOriginal="$(((i - 1) * 200))" "$PHOTOS/b$i.jpg"
done
convert -size 600x400 xc:steelblue "$PHOTOS/s.jpg"
exiftool -q -overwrite_original -DateTimeOriginal="2024:05:01 10:00:10" "$PHOTOS/s.jpg"

# The description streams in three pieces; the burst answer picks the third photo.
cat >"$VT_TMP/script.json" <<'JSON'
{"routes": {
  "/api/tags": [{"status": 200, "framing": "length",
                 "lines": ["{\"models\":[{\"name\":\"mistral:7b\",\"size\":4100000000},{\"name\":\"llava:13b\",\"size\":8000000000}]}"]}],
  "/api/chat": [
    {"line_delay_ms": 400, "lines": ["{\"message\":{\"content\":\"Un port \"}}",
                                     "{\"message\":{\"content\":\"au petit \"}}",
                                     "{\"message\":{\"content\":\"matin.\"}}",
                                     "{\"done\":true}"]},
    {"lines": ["{\"message\":{\"content\":\"{\\\"artistique\\\": 4, \\\"technique\\\": 3, \\\"global\\\": 4, \\\"commentaire\\\": \\\"Belle lumière\\\"}\"}}",
               "{\"done\":true}"]},
    {"lines": ["{\"message\":{\"content\":\"{\\\"meilleure\\\": 3, \\\"note\\\": 4, \\\"raison\\\": \\\"La plus nette\\\"}\"}}",
               "{\"done\":true}"]}]}}
JSON
fake_ai_start_waiting "$VT_BUILD" "$VT_TMP/ai.log" "$VT_TMP/script.json" 11434

wait_json() { # wait_json NAME FIELD VALUE: waits (10 s) for the sidecar to hold the value
  local i
  for i in $(seq 1 100); do
    [ "$(vt_entry "$1" "$2" "$PHOTOS")" == "$3" ] && break
    # The throttled save runs inside a frame: a small pointer move brings one.
    if [ $((i % 5)) -eq 0 ]; then xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0; fi
    sleep 0.1
  done
  vt_assert_eq "$(vt_entry "$1" "$2" "$PHOTOS")" "$3" "$1 $2 in .vantelle.json"
}
requests_to() { grep -c "\"target\":\"$1\"" "$VT_TMP/ai.log"; }

started=$(date +%s%N)
vt_start VT_PICK_FOLDER="$PHOTOS"
vt_wait_text '^Ollama actif$'
vt_assert_eq "$(vt_text_colour '^Ollama actif$')" "E7E9ECFF" "online status in the text colour"
# The first vision model is chosen and shown as the combo box's closed text.
vt_wait_text '^llava:13b$'
vt_assert vt_has_text '^⬇ Pull$'
vt_assert vt_has_text '^768 px$'
vt_assert vt_has_text '^Console IA$'
# One model list, after the first probe that found the server; the probe is
# due again only 10 s after the last one ended. A loaded machine can make a
# probe miss its 2 s time-out: then one more probe per 10 s that passed.
tags=$(requests_to /api/tags)
extra_probes=$((($(date +%s%N) - started) / 10000000000))
vt_log "$tags model requests, $extra_probes later probes allowed"
vt_assert test "$tags" -ge 2 -a "$tags" -le $((2 + extra_probes))
vt_screenshot ai_online.png >/dev/null
vt_assert_eq "$(vt_shot_pixel 1 1)" "21,23,26" "the window is drawn"

# The model list opens with sizes in GiB; only vision models are listed.
vt_click_text '^llava:13b$'
vt_wait_text '^llava:13b \(7\.5 Go\)$'
vt_assert_eq "$(vt_texts | grep -c '^mistral')" "0" "a model that takes no images is not listed"
vt_screenshot ai_models.png >/dev/null
vt_click_text '^llava:13b \(7\.5 Go\)$'
vt_wait_no_text '^llava:13b \(7\.5 Go\)$'

read -r x y < <(vt_text_pos '^Ouvrir un dossier')
vt_click "$x" "$y"
vt_wait_text '^4 photos$'
vt_wait_text '^s\.jpg$'

# Right click on the single photo: the menu, the current photo unchanged.
read -r x y < <(vt_cell_xy 's\.jpg')
vt_click "$x" "$y" 3
vt_wait_text '^✏ Décrire la photo$'
vt_assert vt_has_text '^Fichier$'
vt_assert vt_has_text '^IA Locale$'
vt_assert vt_has_text 'Exporter en JPEG…$'
vt_assert vt_has_text 'Générer corrections XMP$'
vt_assert vt_has_text '^⚡ Tout \(1 seul appel\)$'
vt_assert_eq "$(vt_texts | grep -c 'Comparer la rafale')" "0" "no burst entries with grouping off"
vt_assert_eq "$(vt_text_colour '^Fichier$')" "6EA8FFFF" "group label in the accent colour"
vt_screenshot menu.png >/dev/null
vt_click_text '^✏ Décrire la photo$'

# The console opens and shows the answer as it streams, then ✓ and the duration.
vt_wait_text '^▶ ' 10
vt_wait_text '^▌$' 5
vt_assert vt_has_text '^⏳ 1 en attente$'
vt_assert vt_has_text '^⏳ 1 tâche\(s\) en attente$'
vt_wait_text '^Un port' 5
vt_screenshot console_streaming.png >/dev/null
vt_wait_text '^Un port au petit matin\.$' 15
vt_wait_text '^— [0-9.]+ (ms|s)$' 10
vt_assert vt_has_text '^✓$'
vt_assert vt_has_text '^\[[0-9]{2}:[0-9]{2}:[0-9]{2}\] s\.jpg$'
vt_assert vt_has_text '^✓ Idle$'
vt_screenshot console.png >/dev/null
wait_json s.jpg ai_description "Un port au petit matin."
vt_assert_eq "$(vt_entry s.jpg stars "$PHOTOS")" "0" "a description gives no stars"

vt_close_console

# Rated by the AI: stars for the unrated photo, and its texts in IA LOCALE once it is current.
read -r x y < <(vt_cell_xy 's\.jpg')
vt_click "$x" "$y" 3
vt_wait_text '^★ Noter la photo$'
vt_click_text '^★ Noter la photo$'
wait_json s.jpg ai_rating_overall 4
vt_assert_eq "$(vt_entry s.jpg stars "$PHOTOS")" "4" "the AI's score becomes the stars of an unrated photo"
vt_assert_eq "$(vt_entry s.jpg ai_rating_comment "$PHOTOS")" "Belle lumière" "the AI comment"
vt_assert_eq "$(vt_texts | grep -c '^Description IA$')" "0" "the current photo has no AI texts"
vt_wait_text '^✓ Idle$'
vt_close_console
vt_click "$x" "$y"
vt_wait_text '^Description IA$'
vt_assert vt_has_text '^★ 4/5$'
vt_assert vt_has_text '^Art:4  Tech:3$'
vt_assert vt_has_text '^Belle lumière$'
vt_assert_eq "$(vt_text_colour '^★ 4/5$')" "F1C24BFF" "the AI score in gold"
vt_screenshot ai_photo_texts.png >/dev/null

# Burst grouping on: the burst's cell offers the burst entries.
vt_click_text '^Grouper rafales$'
for attempt in $(seq 1 30); do
  read -r x y < <(vt_cell_xy 'b1\.jpg')
  [ -n "${x:-}" ] && ! vt_has_text '^b2\.jpg$' && break
  sleep 0.2
done
vt_click "$x" "$y" 3
vt_wait_text 'IA: choisir la meilleure de la rafale$'
vt_assert vt_has_text '^⊞ Comparer la rafale$'
vt_screenshot menu_burst.png >/dev/null
vt_click_text 'IA: choisir la meilleure de la rafale$'
vt_wait_text '^\[[0-9:]+\] Rafale \(3 photos\)$' 10
wait_json b1.jpg reject true
wait_json b2.jpg reject true
vt_assert_eq "$(vt_entry b3.jpg reject "$PHOTOS")" "" "the pick is not rejected"
vt_screenshot console_burst.png >/dev/null
vt_close_console

# The server goes away: "↺" checks again and the section falls back.
fake_ai_stop
vt_click_text '^↺$'
vt_wait_text '^Ollama inactif$'
vt_assert vt_has_text '^Télécharger Ollama$'
vt_assert_eq "$(vt_texts | grep -c '^⬇ Pull$')" "0" "no model row offline"
vt_screenshot ai_offline.png >/dev/null
# The menu keeps its file entries; the AI group says why it has none.
read -r x y < <(vt_cell_xy 's\.jpg')
vt_click "$x" "$y" 3
vt_wait_text '^Ollama non disponible$'
vt_assert_eq "$(vt_text_colour '^Ollama non disponible$')" "6B7280FF" "muted"
vt_assert_eq "$(vt_texts | grep -c 'Décrire la photo')" "0" "no AI entry offline"
vt_assert vt_has_text '^⧉ Copier / Déplacer…$'
vt_click 900 700  # a click elsewhere closes it
vt_wait_no_text '^Ollama non disponible$'
vt_click_text '^Télécharger Ollama$'
for i in $(seq 1 30); do [ -s "$VT_TMP/xdg-open.log" ] && break; sleep 0.1; done
vt_assert grep -q 'https://' "$VT_TMP/xdg-open.log"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
vt_finish
