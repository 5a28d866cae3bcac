# Starts and stops the fake AI server program from an end-to-end test.
#
#   source "$SRC/tests/fake_ai/fake_ai.sh"
#   fake_ai_start "$BUILD_DIR" "$TMP/ai.log" [script.json] [port]   # port default 11434, 0: any
#   ... FAKE_AI_PORT holds the port; each request is one JSON line of $TMP/ai.log ...
#   fake_ai_stop
#
# fake_ai_start returns 1 when the server cannot listen (the port is taken);
# fake_ai_start_waiting tries again for up to 30 s, then ends the test.
# See tests/fake_ai/main.cpp for the script format and the default answers.

FAKE_AI_PID=""
FAKE_AI_PORT=""

fake_ai_start() {
  local build=$1 log=$2 script=${3:-} port=${4:-11434}
  local out
  out=$(mktemp)
  local args=(--port "$port" --log "$log" --max-seconds 600)
  [ -n "$script" ] && args+=(--script "$script")
  "$build/fake_ai_server" "${args[@]}" >"$out" 2>&1 &
  FAKE_AI_PID=$!
  for _ in $(seq 100); do
    if grep -q '^listening on ' "$out"; then
      FAKE_AI_PORT=$(awk '/^listening on /{print $3}' "$out")
      rm -f "$out"
      return 0
    fi
    kill -0 "$FAKE_AI_PID" 2>/dev/null || break
    sleep 0.05
  done
  cat "$out" >&2
  rm -f "$out"
  fake_ai_stop
  return 1
}

# fake_ai_start_waiting BUILD LOG SCRIPT PORT: another run may hold the port for a moment.
fake_ai_start_waiting() {
  local attempt
  for attempt in $(seq 1 30); do
    fake_ai_start "$@" && return 0
    sleep 1
  done
  echo "port ${4:-11434} stays taken" >&2
  exit 1
}

fake_ai_stop() {
  if [ -n "$FAKE_AI_PID" ]; then
    kill -TERM "$FAKE_AI_PID" 2>/dev/null
    wait "$FAKE_AI_PID" 2>/dev/null
  fi
  FAKE_AI_PID=""
}
