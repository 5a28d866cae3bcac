#!/usr/bin/env bash
# Runs tests in the situations of an ordinary machine that a clean test
# machine never shows, one after the other, then all at once:
#   - the POSIX locale: LANG, LANGUAGE and every LC_* unset (as `su - user`
#     leaves them);
#   - a second copy of the program running on a display of its own and kept
#     drawing (by pointer moves), so that it probes 127.0.0.1:11434 every 10 s
#     as a copy in use does;
#   - a server already listening on 127.0.0.1:11434 and answering as an AI
#     server does (the test suite's fake server with its default answers,
#     a model list with a vision model).
# Usage: bash scripts/check-ordinary-machine.sh [CTEST_REGEX]
# The default regex names the tests these situations upset and their
# neighbours; "^e2e_" runs every end-to-end test, "." the whole suite. Build
# first (scripts/build.sh, or scripts/test.sh). Exits non-zero when a run fails.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=$(readlink -f "${BUILD_DIR:-build}")
TESTS=${1:-'^e2e_test_(small_window|long_names|grid_captions|ai|ai_failures|ai_long|panels|shell)$'}
for p in vantelle fake_ai_server; do
  [ -x "$BUILD/$p" ] || { echo "no $BUILD/$p: build first (bash scripts/build.sh)" >&2; exit 2; }
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vt_ordinary.XXXXXX")
XVFB_PID="" COPY_PID="" NUDGE_PID="" SERVER_PID=""
stop_pid() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
stop_copy() { stop_pid "$NUDGE_PID"; stop_pid "$COPY_PID"; stop_pid "$XVFB_PID"; NUDGE_PID="" COPY_PID="" XVFB_PID=""; }
stop_server() { stop_pid "$SERVER_PID"; SERVER_PID=""; }
trap 'stop_copy; stop_server; rm -rf "$TMP"' EXIT
trap 'exit 130' INT TERM HUP

# The POSIX locale: the variables to unset for `env`.
posix=()
for v in LANG LANGUAGE LC_ALL $(compgen -e | grep '^LC_'); do posix+=(-u "$v"); done

start_copy() {
  : >"$TMP/displayfd"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$TMP/displayfd" >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$TMP/displayfd" ] && break; sleep 0.1; done
  local display=":$(tr -dc '0-9' <"$TMP/displayfd")"
  mkdir -p "$TMP/home" "$TMP/data" "$TMP/cards"
  env DISPLAY="$display" HOME="$TMP/home" XDG_DATA_HOME="$TMP/data" VANTELLE_CARD_ROOTS="$TMP/cards" \
    LIBGL_ALWAYS_SOFTWARE=1 "$BUILD/vantelle" >"$TMP/copy.out" 2>&1 &
  COPY_PID=$!
  if ! DISPLAY="$display" timeout 30 xdotool search --sync --name '^vantelle$' >/dev/null 2>&1; then
    echo "the second copy did not start:" >&2
    cat "$TMP/copy.out" >&2
    return 1
  fi
  # A copy in use draws frames; each frame may probe the AI port.
  (while kill -0 "$COPY_PID" 2>/dev/null; do
     DISPLAY="$display" xdotool mousemove $((RANDOM % 1000 + 100)) $((RANDOM % 600 + 100)) 2>/dev/null
     sleep 1
   done) &
  NUDGE_PID=$!
  echo "second copy running on $display (pid $COPY_PID)"
}

start_server() {
  "$BUILD/fake_ai_server" --port 11434 --log "$TMP/server.log" --max-seconds 7200 >"$TMP/server.out" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$TMP/server.out" && break; sleep 0.05; done
  if ! grep -q '^listening on ' "$TMP/server.out"; then
    echo "cannot listen on 127.0.0.1:11434 (taken already? then that is the situation):" >&2
    cat "$TMP/server.out" >&2
    SERVER_PID=""
    return 1
  fi
  echo "a server answers on 127.0.0.1:11434 (pid $SERVER_PID)"
}

results=()
run() { # run TITLE [env ARGS...]: the chosen tests in the present situation
  local title=$1
  shift
  echo "=== $title"
  if (cd "$BUILD" && env "$@" ctest -R "$TESTS" --output-on-failure); then
    results+=("ok    $title")
  else
    results+=("FAIL  $title")
  fi
}

run "POSIX locale" "${posix[@]}"
if start_copy; then run "beside a second running copy"; else results+=("FAIL  second copy: not started"); fi
stop_copy
# Requests the server got: a second copy's probes reach it, a test's never.
requests() { cat "$TMP/server.log" 2>/dev/null | wc -l; }
if start_server; then
  run "beside a server on 127.0.0.1:11434"
  echo "the server on 11434 received $(requests) request(s) from the tests (none expected)"
fi
if start_copy && { [ -n "$SERVER_PID" ] || start_server; }; then
  before=$(requests)
  run "all at once: POSIX locale, a second copy, a server on 11434" "${posix[@]}"
  echo "the server on 11434 received $(($(requests) - before)) request(s), the second copy's"
fi
stop_copy
stop_server

echo "=== summary (tests: $TESTS)"
printf '%s\n' "${results[@]}"
! printf '%s\n' "${results[@]}" | grep -q '^FAIL'
