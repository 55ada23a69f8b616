// tokens.cpp - the out-of-line parts of the token rules (tokens.h): the
// thread's scratch for long tokens read from the stream, and the copy of a
// token's units for the tiers that convert its text.
#include "tokens.h"

#include <cstdlib>
#include <cstring>

#include "misc.h"
#include "store.h"

namespace misc::detail {

// Scratch for the characters of a token too long for a reader's own array
// (a digit string of any length is a valid token).  Each thread has its own,
// kept for its next long token and released when the thread ends.  It is
// the scanner's own, never handed to a caller, so it comes from realloc
// itself rather than from the caller-owned allocators.
struct scratch {
  uint16_t *p = nullptr;
  int cap = 0;
  ~scratch() { free(p); }
};
static thread_local scratch longtoken;

[[gnu::noinline]] tokenstore grow_store(uint16_t *s, int n, int cap) {
  int fits;
  int want = nbytes(cap, 2, &fits);  // units
  int bytes = nbytes(want, 2, &fits);
  if (!fits) error("cant allocate memory size=%d", bytes);
  int moved = s != longtoken.p;  // the units are elsewhere, not in the scratch that grows
  if (longtoken.cap < want) {
    uint16_t *grown = (uint16_t *)realloc(longtoken.p, bytes);
    if (grown == nullptr) error("cant reallocate memory size=%d", bytes);
    longtoken.p = grown;
    longtoken.cap = want;
  }
  if (moved) memcpy(longtoken.p, s, (size_t)n * 2);
  return {longtoken.p, longtoken.cap};
}

tokentext unitcopy::of(const uint16_t *u, int n) {
  char *t = small;
  if (n >= (int)sizeof small) {
    t = text = (char *)malloc(n);
    if (t == nullptr) error("cant allocate memory size=%d", n);
  }
  for (int k = 0; k < n; k++) t[k] = (char)u[k];
  return {t, t + n};
}

}  // namespace misc::detail
