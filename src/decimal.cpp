// decimal.cpp - the last tiers of decimal conversion (decimal.h): a
// token's text through std::from_chars and through strtod.  Out of line:
// they are rare, and their calls would cost the runs' registers.
#include "decimal.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "misc.h"
#include "stream.h"

namespace misc::detail {

tier from_chars_tier(const char *s, const char *e, double *x) {
  std::from_chars_result r = std::from_chars(s + (*s == '+'), e, *x);
  if (r.ec != std::errc()) return declined;
  double a = fabs(*x);
  if (a == DBL_MIN || (a < DBL_MIN && a != 0 && e - s >= 700)) return declined;
  if (a < DBL_MIN && a != 0) errno = ERANGE;
  return taken;
}

int strtod_tier(const char *s, const char *e, double *x) {
  char small[64];
  long len = e - s;
  char *z = small;
  if (len >= (long)sizeof small) {
    z = (char *)malloc(len + 1);
    if (z == nullptr) error("cant allocate memory size=%d", (int)(len + 1));
  }
  memcpy(z, s, len);
  z[len] = 0;
  char *end;
  cform c;
  *x = strtod(z, &end);
  int ok = end != z;
  if (z != small) free(z);
  return ok;
}

}  // namespace misc::detail
