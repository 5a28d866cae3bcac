# Sorts ThreadSanitizer reports into those that count and those set aside.
#
#   awk -v root=SOURCE_DIR/ [-v rel_root=SOURCE_DIR_FROM_BUILD_DIR/] -v out=COUNTED \
#       -v aside=SET_ASIDE -f scripts/tsan-filter.awk REPORT...
#
# Writes the reports that count to COUNTED and the others to SET_ASIDE, and
# prints one line per kind of finding: "count N  KIND: OUR LINES" for those
# that count (the pair of our source lines the two accesses name, or "(no
# frame of ours)"), "aside N  WHY" for those set aside. A frame is ours when
# its file lies under root, or under rel_root when written relative to the
# build folder (as a compiler cache with a base folder has it compiled).
#
# Two parties are not built with the sanitizer, so their hand-offs are
# invisible to it: oneTBB (its scheduler, its task allocator) and the software
# OpenGL renderer (Mesa's llvmpipe/swrast threads, up to their teardown at
# exit). A data race is set aside in three shapes only, each a hand-off inside
# one of them:
# - one access lies in oneTBB or the renderer and neither is made by our code
#   (no innermost frame outside the C++ standard library and the sanitizer is
#   ours);
# - a loop's wait node on its caller's stack: the earlier access is oneTBB's
#   worker releasing it (fold_tree or wait_context, from start_for's
#   finalize) after the loop's last chunk, the later one ours on the thread
#   that owns the stack, which waited for that release inside libtbb;
# - a loop's task built in memory freed from a pool job's task: the later
#   access is oneTBB's loop code (parallel_for.h) writing, or reading while it
#   builds a loop's task (a start_for its allocator hands out, new_object),
#   the earlier one made by our pool job wrapper (util/threads.cpp) building,
#   running or destroying the job's task (task_arena.h), on memory that is no
#   thread's stack; oneTBB's allocator hands that memory from the job's
#   threads back to the loop's thread.
# An access lies in oneTBB or the renderer when its innermost frame is theirs,
# or, for oneTBB, when it has no frames and its thread is one that oneTBB
# created. Every other report counts, and every report that is not a data
# race.

# Why a data race is set aside, or "" when it counts. Access 1 is the later
# one, access 2 the earlier ("Previous").
function aside_reason(   i, party, tbb, renderer, ours) {
  tbb = 0; renderer = 0; ours = 0
  for (i = 1; i <= n_access; i++) {
    party = innermost[i]
    if (party == "none" && (thread[i] in tbb_thread)) party = "oneTBB"
    innermost[i] = party
    if (party == "oneTBB") tbb = 1
    if (party == "renderer") renderer = 1
    if (party == "ours") ours = 1
  }
  if ((tbb || renderer) && !ours)
    return (tbb ? "oneTBB" : "") (tbb && renderer ? " and " : "") (renderer ? "the software OpenGL renderer" : "") \
      " on one side, no frame of ours"
  if (n_access != 2) return ""
  if (stack_owner != "" && innermost[1] == "ours" && thread[1] == stack_owner && wait_release[2])
    return "a loop's wait node on its caller's stack: oneTBB's release after the last chunk (fold_tree, wait_context), then ours on the stack's own thread"
  if (stack_owner == "" && (is_write[1] || building_loop_task[1]) && innermost[1] == "oneTBB" && in_loop_code[1] &&
      job_wrapper[2])
    return "a loop's task built by oneTBB in memory its allocator took back from a pool job's task (util/threads.cpp)"
  return ""
}

function flush(   why, key) {
  if (report == "") return
  why = is_race ? aside_reason() : ""
  if (why != "") {
    printf "%s", report >aside
    set_aside[why]++
  } else {
    printf "%s", report >out
    key = kind ": " (n_locs > 0 ? locs : "(no frame of ours)")
    counted[key]++
  }
  report = ""; is_race = 0; n_locs = 0; locs = ""; in_access = 0; n_access = 0; stack_owner = ""; creating = ""
  split("", innermost); split("", thread); split("", tbb_thread); split("", is_write); split("", first_ours)
  split("", lead); split("", wait_release); split("", in_loop_code); split("", job_wrapper)
  split("", building_loop_task)
}

# The file:line of a frame of ours, relative to the source folder, or "" when
# the frame is not ours.
function ours_at(line,   at) {
  at = line; sub(/ \([^()]*\)$/, "", at); sub(/^.* /, "", at)
  if (index(at, root) == 1) return substr(at, length(root) + 1)
  if (rel_root != "" && index(at, rel_root) == 1 && substr(at, length(rel_root) + 1, 3) != "../")
    return substr(at, length(rel_root) + 1)
  return ""
}

# Whose a stack frame line is: "std" (the C++ library, the sanitizer's
# interceptors: passed over), "oneTBB", "renderer", "ours" or "other".
function party_of(line) {
  if (line ~ /\/usr\/include\/c\+\+\/|libstdc\+\+|libtsan/) return "std"
  if (line ~ /\/oneapi\/tbb\/|\/include\/tbb\/|libtbb/) return "oneTBB"
  if (line ~ /[Mm]esa|llvmpipe|swrast|libgallium|_dri\.so|libGLX_mesa|libglapi/) return "renderer"
  if (ours_at(line) != "") return "ours"
  return "other"
}

/^WARNING: ThreadSanitizer:/ {
  flush(); in_report = 1; is_race = ($0 ~ /data race/)
  kind = $0; sub(/^WARNING: ThreadSanitizer: /, "", kind); sub(/ \(pid=.*$/, "", kind)
}
in_report {
  report = report $0 "\n"
  if ($0 ~ /^  (Previous )?([Aa]tomic )?([Rr]ead|[Ww]rite) of size/) {
    in_access = 1; innermost[++n_access] = "none"; first_ours[n_access] = ""
    is_write[n_access] = ($0 ~ /[Ww]rite of size/)
    if ($0 ~ /by main thread/) thread[n_access] = "main"
    else if (match($0, /by thread T[0-9]+/)) thread[n_access] = substr($0, RSTART + 10, RLENGTH - 10)
  } else if (in_access && $0 ~ /^    #[0-9]+ /) {
    p = party_of($0)
    if (innermost[n_access] == "none" && p != "std") {
      innermost[n_access] = p
      # What the innermost frame is, for the shapes the outer frames confirm.
      if (p == "oneTBB" && $0 ~ /fold_tree<|wait_context::/) lead[n_access] = "wait"
      else if (p == "ours" && ours_at($0) ~ /^src\/util\/threads\.cpp:/) lead[n_access] = "pool wrapper"
    }
    if (p == "ours" && first_ours[n_access] == "") {
      first_ours[n_access] = ours_at($0)
      locs = (n_locs++ > 0 ? locs " vs " : "") first_ours[n_access]
    }
    if (lead[n_access] == "wait" && $0 ~ /finalize[( ].*\/oneapi\/tbb\/parallel_for\.h:/) wait_release[n_access] = 1
    if (lead[n_access] == "pool wrapper" && $0 ~ /\/oneapi\/tbb\/task_arena\.h:/) job_wrapper[n_access] = 1
    if (innermost[n_access] == "oneTBB" && $0 ~ /\/oneapi\/tbb\/parallel_for\.h:/) in_loop_code[n_access] = 1
    if (innermost[n_access] == "oneTBB" && $0 ~ /new_object<tbb::detail::d1::start_for</) building_loop_task[n_access] = 1
  }
  if ($0 ~ /^$/) in_access = 0
  if ($0 ~ /^  Location is stack of main thread/) stack_owner = "main"
  else if (match($0, /^  Location is stack of thread T[0-9]+/)) { stack_owner = substr($0, 1, RLENGTH); sub(/.* /, "", stack_owner) }
  if (match($0, /^  Thread T[0-9]+ /)) creating = substr($0, RSTART + 9, RLENGTH - 10)
  else if ($0 ~ /^$/) creating = ""
  else if (creating != "" && $0 ~ /libtbb/) tbb_thread[creating] = 1
}
/^SUMMARY: ThreadSanitizer:/ { in_report = 0; flush() }
END {
  flush()
  for (k in counted) printf "count %6d  %s\n", counted[k], k
  for (k in set_aside) printf "aside %6d  %s\n", set_aside[k], k
}
