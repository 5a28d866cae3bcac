#!/usr/bin/env bash
# Runs scripts/tsan-filter.awk on the sample reports of tests/fixtures/tsan:
# each "aside-*" report must be set aside, each "count-*" one must count.
# Exits non-zero, naming the sample, when one does not.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for sample in tests/fixtures/tsan/*.txt; do
  name=$(basename "$sample" .txt)
  rm -f "$tmp/counted" "$tmp/aside"
  summary=$(awk -v root=/src/vantelle/ -v rel_root=../ -v out="$tmp/counted" -v aside="$tmp/aside" \
    -f scripts/tsan-filter.awk "$sample")
  want=${name%%-*}
  got=$(printf '%s\n' "$summary" | cut -d' ' -f1 | sort -u | tr '\n' ' ')
  kept=$(grep -c '^WARNING: ThreadSanitizer:' "$tmp/$([ "$want" = aside ] && echo aside || echo counted)" || true)
  if [ "$got" != "$want " ] || [ "$kept" -ne 1 ]; then
    echo "FAILED $name: $summary" >&2
    status=1
  else
    echo "ok $name: $summary"
  fi
done
exit $status
