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
# oneTBB and the software OpenGL renderer are not built with ThreadSanitizer,
# so the hand-offs inside them are invisible to it. Our loops and pool jobs
# state theirs (util/parallel.h, util/threads.cpp); a data race is left out of
# the result (the reports are kept in TSAN_DIR/tsan-logs) only in the shapes of
# a hand-off inside oneTBB or the renderer that scripts/tsan-filter.awk names;
# the script says how many it set aside and why. Every other report counts.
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

# race_filter OUT ASIDE LOG...: writes the reports that count to OUT and those
# set aside to ASIDE; prints a line per kind of each (scripts/tsan-filter.awk).
# Our frames name their files from the source folder, or from the build folder
# when a compiler cache with a base folder compiled them.
race_filter() {
  local out=$1 aside=$2 from_build
  shift 2
  : >"$out"
  : >"$aside"
  from_build=$(realpath -m --relative-to="$TSAN_DIR" .)/
  awk -v out="$out" -v aside="$aside" -v root="$PWD/" -v rel_root="$from_build" -f scripts/tsan-filter.awk "$@" |
    sort -k1,1 -k2,2rn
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
      summary=$(race_filter "$logs/counted.txt" "$logs/set-aside.txt" /dev/null "$logs"/report.* 2>/dev/null || true)
      counted=$(grep -c '^WARNING: ThreadSanitizer:' "$logs/counted.txt" || true)
      aside=$(grep -c '^WARNING: ThreadSanitizer:' "$logs/set-aside.txt" || true)
      if [ "$aside" -gt 0 ]; then
        echo "ThreadSanitizer: $aside of $all report(s) set aside; in full: $logs/set-aside.txt"
        printf '%s\n' "$summary" | sed -n 's/^aside //p'
      fi
      if [ "$counted" -gt 0 ]; then
        printf '%s\n' "$summary" | sed -n 's/^count //p'
        echo "ThreadSanitizer: $counted of $all report(s) count; in full: $logs/counted.txt" >&2
        status=1
      else
        echo "ThreadSanitizer: clean ($all report(s), none that counts)"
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
