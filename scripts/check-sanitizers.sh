#!/usr/bin/env bash
# Builds the project with AddressSanitizer + UndefinedBehaviorSanitizer and
# with ThreadSanitizer, each in a build folder of its own, and runs the unit
# tests under each (not the end-to-end ones: the slowdown changes their
# timing). Too slow for every CI run; run it after changing threads, channels
# or buffers.
#
#   scripts/check-sanitizers.sh [asan] [tsan]   (both when none is named)
#
# JOBS (default 4) sets the build and test parallelism; ASAN_DIR and TSAN_DIR
# the build folders (build-asan, build-tsan). Exits non-zero when a build
# fails, a test fails, or a sanitizer reports anything.
#
# oneTBB is not built with ThreadSanitizer, so the hand-offs inside its
# scheduler are invisible to it. Our loops and pool jobs state theirs
# (util/parallel.h); what remains are oneTBB's own objects, so a race is left
# out of the result (the reports are kept in TSAN_DIR/tsan-logs) when it is
# between threads that oneTBB created, and only such threads, or when one of
# its two accesses is made by oneTBB's code (its innermost frame outside the C++
# standard library is oneTBB's): that code touches only its tasks and the wait
# state it keeps on the caller's stack, which our code meets again only once
# that memory is reused. Every other report counts.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-4}
ASAN_DIR=${ASAN_DIR:-build-asan}
TSAN_DIR=${TSAN_DIR:-build-tsan}
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(asan tsan)

# build DIR FLAGS: configures (once) and builds with the sanitizer flags.
build() {
  local dir=$1 flags="$2 -g -fno-omit-frame-pointer"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$dir/configure.log" 2>&1 ||
      { cat "$dir/configure.log" >&2; return 1; }
  fi
  cmake --build "$dir" -j"$JOBS"
}

# unit_tests DIR [ARG...]: every unit test program, JOBS at a time, each as a
# whole and from the build folder as CTest would: the per-test time limits of
# CTest do not allow for the sanitizers' slowdown. ARGs go to every program.
# Logs in DIR/unit-logs.
unit_tests() {
  local dir=$1 logs="$1/unit-logs" bin
  shift
  rm -rf "$logs"
  mkdir -p "$logs"
  for bin in "$dir"/test_*; do [ -x "$bin" ] && printf '%s\n' "$(basename "$bin")"; done |
    (cd "$dir" && xargs -P "$JOBS" -I{} sh -c \
      'p=$1; shift; timeout 3600 ./"$p" "$@" >unit-logs/"$p".log 2>&1; echo "$? $p"' _ {} "$@") >"$logs/status"
  sort -k2 "$logs/status" | while read -r rc name; do
    printf '%-16s %s\n' "$name" "$( [ "$rc" -eq 0 ] && grep -h '^\[  PASSED  \]' "$logs/$name.log" ||
      echo "FAILED (exit $rc), see $logs/$name.log")"
  done
  ! awk '$1 != 0 { bad = 1 } END { exit !bad }' "$logs/status"
}

# tbb_filter OUT LOG...: writes the reports that count (see above) to OUT and
# prints one line per distinct pair of our own source lines they name, with
# how many reports name it.
tbb_filter() {
  local out=$1
  shift
  : >"$out"
  awk -v out="$out" -v root="$PWD/" '
    function flush(   t, keep, key) {
      if (report == "") return
      keep = !is_race
      if (!by_tbb_code) for (t in accessor) if (!(t in tbb_thread)) keep = 1
      if (keep) {
        printf "%s", report >out
        key = kind ": " (n_locs > 0 ? locs : "(no frame of ours)")
        count[key]++
      }
      report = ""; is_race = 0; n_locs = 0; locs = ""; in_access = 0; by_tbb_code = 0
      split("", accessor); split("", tbb_thread)
    }
    /^WARNING: ThreadSanitizer:/ {
      flush(); in_report = 1; is_race = ($0 ~ /data race/)
      kind = $0; sub(/^WARNING: ThreadSanitizer: /, "", kind); sub(/ \(pid=.*$/, "", kind)
    }
    in_report {
      report = report $0 "\n"
      if ($0 ~ /^  (Previous )?([Aa]tomic )?([Rr]ead|[Ww]rite) of size/) {
        in_access = 1; access_loc = ""; innermost = 1
        if ($0 ~ /by main thread/) accessor["main"] = 1
        else if (match($0, /by thread T[0-9]+/)) accessor[substr($0, RSTART + 10, RLENGTH - 10)] = 1
      } else if (in_access && innermost && $0 ~ /^    #[0-9]+ / && $0 !~ /\/usr\/include\/c\+\+\/|libstdc\+\+|libtsan/) {
        innermost = 0
        if ($0 ~ /\/oneapi\/tbb\/|\/include\/tbb\/|libtbb/) by_tbb_code = 1
      }
      if (in_access && access_loc == "" && index($0, root) > 0) {
        access_loc = substr($0, index($0, root) + length(root)); sub(/ .*$/, "", access_loc)
        locs = (n_locs++ > 0 ? locs " vs " : "") access_loc
      }
      if ($0 ~ /^$/) in_access = 0
      if (match($0, /^  Thread T[0-9]+ /)) creating = substr($0, RSTART + 9, RLENGTH - 10)
      else if ($0 ~ /^$/) creating = ""
      else if (creating != "" && $0 ~ /libtbb/) tbb_thread[creating] = 1
    }
    /^SUMMARY: ThreadSanitizer:/ { in_report = 0; flush() }
    END { flush(); for (k in count) printf "%6d  %s\n", count[k], k }
  ' "$@" | sort -rn
}

status=0
for mode in "${modes[@]}"; do
  case $mode in
    asan)
      echo "== AddressSanitizer + UndefinedBehaviorSanitizer in $ASAN_DIR"
      build "$ASAN_DIR" "-fsanitize=address,undefined -fno-sanitize-recover=undefined" || { status=1; continue; }
      ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" unit_tests "$ASAN_DIR" || status=1
      ;;
    tsan)
      echo "== ThreadSanitizer in $TSAN_DIR"
      build "$TSAN_DIR" "-fsanitize=thread" || { status=1; continue; }
      logs="$TSAN_DIR/tsan-logs"
      rm -rf "$logs"
      mkdir -p "$logs"
      # Reports go to files and do not fail the test itself: the filter decides.
      # The linear-time test of the embedded-JPEG scan is left out: ThreadSanitizer
      # checks the whole range given to memrchr on each call, not just the bytes
      # read, so the scan's backward search becomes quadratic there (hours on its
      # 8 MiB, against a fraction of a second without the sanitizer).
      TSAN_OPTIONS="halt_on_error=0:exitcode=0:second_deadlock_stack=1:log_path=$PWD/$logs/report" \
        unit_tests "$TSAN_DIR" --gtest_filter=-ScanEmbeddedJpegs.RepeatedStartMarkersScanInLinearTime || status=1
      all=$(cat "$logs"/report.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer:' || true)
      summary=$(tbb_filter "$logs/counted.txt" /dev/null "$logs"/report.* 2>/dev/null || true)
      if [ -n "$summary" ]; then
        printf '%s\n' "$summary"
        echo "ThreadSanitizer: $(grep -c '^WARNING: ThreadSanitizer:' "$logs/counted.txt") of $all" \
          "report(s) count; in full: $logs/counted.txt" >&2
        status=1
      else
        echo "ThreadSanitizer: clean ($all report(s), all within oneTBB: its own threads or its own code)"
      fi
      ;;
    *)
      echo "unknown mode: $mode (asan or tsan)" >&2
      exit 2
      ;;
  esac
done
[ $status -eq 0 ] && echo "sanitizers: clean" || echo "sanitizers: findings above" >&2
exit $status
