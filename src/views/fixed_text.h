#pragma once
// Fixed-point number text for the panels' read-outs.
#include <string>

namespace vt {

// `v` with `decimals` digits after the point, rounded half to even on the exact
// binary value; independent of the locale. NaN reads "NaN", infinities "inf"/"-inf".
std::string fixed_text(double v, int decimals);

}  // namespace vt
