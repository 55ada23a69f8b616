// tokens.cpp - the out-of-line parts of the token rules (tokens.h): the
// thread's scratch for the units of long tokens read from the stream, and
// for a token's text as bytes, for the tiers that convert its text; and the
// full rules on a double token in memory.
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

[[gnu::noinline]] int full_double(const char **p, const char *end, int nearest, double *x,
                                  int *ok) {
  inbuf b{*p, end};
  skipjunk(b);
  const char *token = b.p;
  number v;
  int took = take_double(b, &v);
  if (!b.decided()) return 0;
  *ok = took && to_double(v, nearest, x, [&] { return tokentext{token, b.p}; });
  *p = b.p;
  return 1;
}

// The bytes of the token that unit_text copies, grown to the longest.
struct textscratch {
  char *p = nullptr;
  int cap = 0;
  ~textscratch() { free(p); }
};
static thread_local textscratch longtext;

tokentext unit_text(const uint16_t *u, int n) {
  if (longtext.cap < n || longtext.p == nullptr) {
    int want = n < 64 ? 64 : n;
    char *grown = (char *)realloc(longtext.p, want);
    if (grown == nullptr) error("cant reallocate memory size=%d", want);
    longtext.p = grown;
    longtext.cap = want;
  }
  for (int k = 0; k < n; k++) longtext.p[k] = (char)u[k];
  return {longtext.p, longtext.p + n};
}

}  // namespace misc::detail
