#!/usr/bin/env bash
# The fake AI server program that end-to-end runs talk to: it answers from its
# script, keeps its default answers without one, and logs every request.
# No window is involved.
set -u
BUILD=$2
source "$(dirname "$0")/../fake_ai/fake_ai.sh"
TMP=$(mktemp -d)
trap 'fake_ai_stop; rm -rf "$TMP"' EXIT
FAILED=0
check() {  # check <actual> <expected> <what>
  if [ "$1" != "$2" ]; then
    echo "FAIL: $3: got [$1], want [$2]"
    FAILED=1
  fi
}
# One HTTP/1.1 exchange over bash's /dev/tcp; prints the body.
http() {  # http <method> <path> [body]
  local body=${3:-}
  exec 3<>"/dev/tcp/127.0.0.1/$FAKE_AI_PORT"
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$1" "$2" "${#body}" "$body" >&3
  timeout 5 cat <&3 | tr -d '\r' | sed '1,/^$/d'
  exec 3<&-
}

cat >"$TMP/script.json" <<'JSON'
{"routes": {"/api/tags": [{"status": 200, "framing": "length", "lines": ["{\"models\":[{\"name\":\"llava:7b\"}]}"]}],
            "/api/chat": [{"framing": "close", "lines": ["{\"message\":{\"content\":\"Un\"}}", "{\"done\":true}"]}]}}
JSON
fake_ai_start "$BUILD" "$TMP/scripted.log" "$TMP/script.json" 0 || { echo "FAIL: cannot start"; exit 1; }
check "$(http GET /api/tags)" '{"models":[{"name":"llava:7b"}]}' "scripted model list"
check "$(http POST /api/chat '{"a":1}' | head -1)" '{"message":{"content":"Un"}}' "scripted chat"
check "$(wc -l <"$TMP/scripted.log")" 2 "requests logged"
check "$(sed -n 2p "$TMP/scripted.log" | grep -o '"body":"[^"]*\\"a\\":1}"')" '"body":"{\"a\":1}"' "body logged"
fake_ai_stop

fake_ai_start "$BUILD" "$TMP/default.log" "" 0 || { echo "FAIL: cannot start"; exit 1; }
check "$(http GET /api/tags | grep -c llava)" 1 "default model list"
check "$(http POST /api/chat '{"stream":true}' | grep -c '"done":true')" 1 "default description stream ends"
check "$(http POST /api/pull '{"model":"m"}' | grep -c '^{"status":"success"}$')" 1 "default pull ends in success"
fake_ai_stop

[ "$FAILED" = 0 ] && echo "fake AI server: all checks passed"
exit "$FAILED"
