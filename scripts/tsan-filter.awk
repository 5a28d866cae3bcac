# Sorts ThreadSanitizer reports into those that count and those set aside.
#
#   awk -v root=SOURCE_DIR/ -v out=COUNTED -v aside=SET_ASIDE -f scripts/tsan-filter.awk REPORT...
#
# Writes the reports that count to COUNTED and the others to SET_ASIDE, and
# prints one line per kind of finding: "count N  KIND: OUR LINES" for those
# that count (the pair of our source lines the two accesses name, or "(no
# frame of ours)"), "aside N  WHY" for those set aside.
#
# Two parties are not built with the sanitizer, so their hand-offs are
# invisible to it: oneTBB (its scheduler) and the software OpenGL renderer
# (Mesa's llvmpipe/swrast threads, up to their teardown at exit). A data race
# is set aside only when one of its two accesses lies in one of them and
# nothing of ours touches shared data: neither access is made by our code (its
# innermost frame outside the C++ standard library and the sanitizer is not
# ours), or the memory is a thread's stack, which a thread that ended left to
# be reused (an access with no frames on one of oneTBB's threads is such a
# thread's). An access lies in oneTBB or the renderer when its innermost frame
# is theirs, or, for oneTBB, when it has no frames and its thread is one that
# oneTBB created. Every other report counts, and every report that is not a
# data race.

function flush(   i, party, tbb, renderer, ours, why, key) {
  if (report == "") return
  tbb = 0; renderer = 0; ours = 0
  for (i = 1; i <= n_access; i++) {
    party = innermost[i]
    if (party == "none" && (thread[i] in tbb_thread)) party = "oneTBB"
    if (party == "oneTBB") tbb = 1
    if (party == "renderer") renderer = 1
    if (party == "ours") ours = 1
  }
  if (is_race && (tbb || renderer) && (!ours || on_stack)) {
    why = (tbb ? "oneTBB" : "") (tbb && renderer ? " and " : "") (renderer ? "the software OpenGL renderer" : "")
    why = why " on one side, "
    why = why (ours ? "ours only on a thread's stack (stack memory reused after a thread ended)" : "no frame of ours")
    printf "%s", report >aside
    set_aside[why]++
  } else {
    printf "%s", report >out
    key = kind ": " (n_locs > 0 ? locs : "(no frame of ours)")
    counted[key]++
  }
  report = ""; is_race = 0; n_locs = 0; locs = ""; in_access = 0; n_access = 0; on_stack = 0; creating = ""
  split("", innermost); split("", thread); split("", tbb_thread)
}

# Whose a stack frame line is: "std" (the C++ library, the sanitizer's
# interceptors: passed over), "oneTBB", "renderer", "ours" or "other".
function party_of(line) {
  if (line ~ /\/usr\/include\/c\+\+\/|libstdc\+\+|libtsan/) return "std"
  if (line ~ /\/oneapi\/tbb\/|\/include\/tbb\/|libtbb/) return "oneTBB"
  if (line ~ /[Mm]esa|llvmpipe|swrast|libgallium|_dri\.so|libGLX_mesa|libglapi/) return "renderer"
  if (index(line, root) > 0) return "ours"
  return "other"
}

/^WARNING: ThreadSanitizer:/ {
  flush(); in_report = 1; is_race = ($0 ~ /data race/)
  kind = $0; sub(/^WARNING: ThreadSanitizer: /, "", kind); sub(/ \(pid=.*$/, "", kind)
}
in_report {
  report = report $0 "\n"
  if ($0 ~ /^  (Previous )?([Aa]tomic )?([Rr]ead|[Ww]rite) of size/) {
    in_access = 1; access_loc = ""; innermost[++n_access] = "none"
    if ($0 ~ /by main thread/) thread[n_access] = "main"
    else if (match($0, /by thread T[0-9]+/)) thread[n_access] = substr($0, RSTART + 10, RLENGTH - 10)
  } else if (in_access && innermost[n_access] == "none" && $0 ~ /^    #[0-9]+ /) {
    p = party_of($0)
    if (p != "std") innermost[n_access] = p
  }
  if (in_access && access_loc == "" && index($0, root) > 0) {
    access_loc = substr($0, index($0, root) + length(root)); sub(/ .*$/, "", access_loc)
    locs = (n_locs++ > 0 ? locs " vs " : "") access_loc
  }
  if ($0 ~ /^$/) in_access = 0
  if ($0 ~ /^  Location is stack of /) on_stack = 1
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
