#!/bin/bash
# kill -9 at random moments of copies, moves across file systems and ingests
# of big files (the program's own file jobs, run by tests/support/file_job_driver.cpp):
# after every kill, each file under a final name is byte-identical to its
# source, no source is lost or changed, and the next job clears the partial
# files left behind.
#   bash test_kill_copy.sh <vantelle binary> <build dir>
# By default 2 rounds per kind on 10 files of 10 MB, so that a loaded machine
# runs it within two minutes; a long run sets VT_KILL_ROUNDS (per kind),
# VT_KILL_FILES and VT_KILL_MB.
source "$(dirname "$0")/lib.sh"

DRIVER=$(readlink -f "${2:-build}/file_job_driver")
[ -x "$DRIVER" ] || { echo "no driver at ${2:-build}/file_job_driver" >&2; exit 2; }
ROUNDS=${VT_KILL_ROUNDS:-2}
FILES=${VT_KILL_FILES:-10}
MB=${VT_KILL_MB:-10}

VT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vt_kill.XXXXXX")
SHM=""
JOB_PID=""
cleanup() {
  [ -n "$JOB_PID" ] && kill -KILL "$JOB_PID" 2>/dev/null && wait "$JOB_PID" 2>/dev/null
  rm -rf "$VT_TMP"
  [ -n "$SHM" ] && rm -rf "$SHM"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The originals, kept apart; every job reads copies of them.
mkdir -p "$VT_TMP/master"
for i in $(seq -w 1 $FILES); do
  head -c $((MB << 20)) /dev/urandom >"$VT_TMP/master/IMG_00$i.CR2"
done
printf '<x:xmpmeta/>\n' >"$VT_TMP/master/IMG_0001.xmp"
(cd "$VT_TMP/master" && sha256sum -- * >"$VT_TMP/master.sha")

# A second file system for the moves, when /dev/shm is one.
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$VT_TMP")" ]; then
  SHM=$(mktemp -d /dev/shm/vt_kill.XXXXXX)
fi

is_partial() { [[ $1 == .*.vantelle-part ]]; }

# check_dest DIR LABEL: every final name in DIR holds its source's bytes; adds
# the number of partial files found to $PARTIALS. Whole files are then removed, so that the
# next round writes under the same names; partial files stay for its clean-up.
check_dest() {
  local dir=$1 label=$2 f name base bad=0
  [ -d "$dir" ] || return 0
  while IFS= read -r -d '' f; do
    name=$(basename "$f")
    if is_partial "$name"; then PARTIALS=$((PARTIALS + 1)); continue; fi
    base=$(printf '%s' "$name" | sed -E 's/ \([0-9]+\)(\.[^.]*)?$/\1/')
    if ! cmp -s "$f" "$VT_TMP/master/$base"; then
      bad=$((bad + 1))
      vt_fail "$label: $f ($(stat -c %s "$f") bytes) is not its source $base"
    fi
    rm -f "$f"
  done < <(find "$dir" -type f -print0)
  VT_CHECKS=$((VT_CHECKS + 1))
  [ $bad -eq 0 ] && vt_pass "$label: every final name whole"
  return 0
}
PARTIALS=0

# run_killed LABEL SECONDS CMD...: runs the job, kills it with SIGKILL after SECONDS.
run_killed() {
  local label=$1 delay=$2
  shift 2
  "$@" >"$VT_TMP/job.out" 2>&1 &
  JOB_PID=$!
  sleep "$delay"
  kill -KILL "$JOB_PID" 2>/dev/null
  wait "$JOB_PID" 2>/dev/null
  JOB_PID=""
}

# How long a whole job of that kind takes here, to spread the kills over it.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >"$VT_TMP/job.out" 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

random_delay() { # 0 .. $1 seconds
  awk -v max="$1" -v seed="$RANDOM$RANDOM" 'BEGIN { srand(seed); printf "%.3f\n", rand() * max }'
}

sources() { ls -d "$1"/IMG_*.CR2; }

total_rounds=0
torn_seen=0

kill_rounds() { # KIND
  local kind=$1 dur round delay dest="$VT_TMP/dest_$1" backup="$VT_TMP/backup_$1" src="$VT_TMP/master"
  mkdir -p "$dest" "$backup"
  case $kind in
    copy) dur=$(timed "$DRIVER" copy "$dest" $(sources "$src")) ;;
    ingest) dur=$(timed "$DRIVER" ingest "$dest" "$backup" $(sources "$src")) ;;
    move)
      src="$SHM/card"
      mkdir -p "$src"
      cp "$VT_TMP/master"/* "$src/"
      dur=$(timed "$DRIVER" move "$dest" $(sources "$src"))
      ;;
  esac
  check_dest "$dest" "$kind, whole run"
  check_dest "$backup" "$kind backup, whole run"
  [ "$kind" = move ] && cp -n "$VT_TMP/master"/* "$src/"
  vt_log "$kind: a whole job takes ${dur}s"
  for round in $(seq 1 "$ROUNDS"); do
    delay=$(random_delay "$dur")
    case $kind in
      copy) run_killed "$kind" "$delay" "$DRIVER" copy "$dest" $(sources "$src") ;;
      ingest) run_killed "$kind" "$delay" "$DRIVER" ingest "$dest" "$backup" $(sources "$src") ;;
      move)
        # The moved photos are back on the card, except those of this round to check.
        run_killed "$kind" "$delay" "$DRIVER" move "$dest" $(sources "$src")
        for f in "$VT_TMP/master"/*; do
          if [ -e "$src/$(basename "$f")" ]; then
            cmp -s "$f" "$src/$(basename "$f")" || vt_fail "move, round $round: source $(basename "$f") changed"
          fi
        done
        ;;
    esac
    PARTIALS=0
    check_dest "$dest" "$kind, round $round (killed after ${delay}s)"
    check_dest "$backup" "$kind backup, round $round"
    [ "$PARTIALS" -gt 0 ] && torn_seen=$((torn_seen + 1))
    [ "$kind" = move ] && cp -n "$VT_TMP/master"/* "$src/"
    total_rounds=$((total_rounds + 1))
  done
  # A last whole job in the same folders clears what the killed ones left.
  case $kind in
    copy) "$DRIVER" copy "$dest" $(sources "$src") >/dev/null ;;
    ingest) "$DRIVER" ingest "$dest" "$backup" $(sources "$src") >/dev/null ;;
    move) "$DRIVER" move "$dest" $(sources "$src") >/dev/null ;;
  esac
  vt_assert_eq "$(find "$dest" "$backup" -name '.*.vantelle-part' | wc -l)" 0 "$kind: no partial file after the next job"
  check_dest "$dest" "$kind, after the next job"
  check_dest "$backup" "$kind backup, after the next job"
}

kill_rounds copy
kill_rounds ingest
if [ -n "$SHM" ]; then kill_rounds move; else vt_log "no second file system: moves skipped"; fi

vt_assert_eq "$(cd "$VT_TMP/master" && sha256sum -c --quiet "$VT_TMP/master.sha" 2>&1 | wc -l)" 0 "sources unchanged"
vt_log "$total_rounds rounds killed, $torn_seen of them left a partial file (cleared by the next job)"
vt_finish
