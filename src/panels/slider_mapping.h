#pragma once
// Value mapping and read-out of the develop sliders, apart from any drawing.
#include <string>

namespace vt {

// Narrow ranges (span of at most 50) move in hundredths, wide ones in units.
float slider_step(float lo, float hi);

// The value a pointer at fraction `f` of the track picks: snapped to the step,
// halves away from zero; `f` is clamped to [0, 1].
float slider_candidate(float lo, float hi, float f);

// Whether a click or drag that picks `candidate` replaces `value`: only a move of
// more than half a step does, except that a non-finite value is always replaced.
bool slider_takes(float value, float candidate, float step);

// Whether a double-click resets `value` to 0 (also true for a non-finite value).
bool slider_resets(float value);

// Values this close to 0 show in the muted colour.
bool slider_value_muted(float value);

// "+0.50" / "-1.00" / "0.00" for narrow ranges, "+12" / "-3" / "0" for wide ones.
std::string slider_value_text(float value, float lo, float hi);

// x of `value` on a track starting at `left` that is `span` wide; not clamped,
// so an out-of-range value lies beyond the track's end.
float slider_x(float value, float lo, float hi, float left, float span);

}  // namespace vt
