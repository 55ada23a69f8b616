// harness.h - what the fuzz targets share.
//
// The fuzz build of the library (MISC_FUZZ) ends a fatal error in
// fuzz_fatal, which comes back to the guarded call that ran the library, and
// keeps its blocks on a list so that guarded can release what the run left
// behind.  A fatal end is an expected outcome of hostile input, not a
// finding; a crash, a sanitizer report, a leak, a hang or a broken promise
// (checked with must) is.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "misc.h"
#include "store.h"
#include "stream.h"

extern std::jmp_buf fuzz_back;

// Run f, which must keep no library storage beyond its own end.  1 when it
// ended through error, 0 when it returned.
template <class F>
int guarded(F f) {
  if (setjmp(fuzz_back)) {
    misc::detail::fuzz_release();
    return 1;
  }
  f();
  return 0;
}

// A promise of the library that must hold.
#define must(cond)                                                       \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                           \
    }                                                                    \
  } while (0)

// The bytes of the input, read one at a time; zeros once they run out.
struct bytes {
  const uint8_t *p, *end;
  unsigned byte() { return p < end ? *p++ : 0; }
  int small() { return (int)(byte() % 9) - 2; }  // a size from -2 to 6
  uint64_t word() {
    uint64_t w = 0;
    for (int k = 0; k < 8; k++) w = w << 8 | byte();
    return w;
  }
  size_t left() const { return end - p; }
};

// A stream over the n bytes at s (the caller keeps them alive).
inline FILE *stream(const void *s, size_t n) {
  static char none;
  return fmemopen(n ? (void *)s : &none, n, "r");
}

#endif
