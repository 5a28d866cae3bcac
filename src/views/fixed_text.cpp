#include "views/fixed_text.h"

#include <cmath>
#include <cstdio>

namespace vt {

std::string fixed_text(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The program never changes LC_NUMERIC, so printf's decimal point is '.'.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace vt
