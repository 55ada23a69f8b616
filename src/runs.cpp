// runs.cpp - the runs over bytes in memory (runs.h) compiled for each
// element kind, and once more for processors with AVX.
//
// The runs are SSE2, which every x86-64 processor has.  The same source
// compiled for AVX's encodings of those instructions (three operands, so
// the loop needs fewer register copies, and it is short of registers) and
// for lzcnt (one instruction for a count of leading zeros, where SSE2
// takes bsr and a correction) reads faster on the benchmarks, most on the
// exponent forms.  Nothing in the source is written for AVX and neither
// target enables fused multiply-adds, so both copies compute the same
// results; the tests run once more on the SSE2 copy (sse2only) to hold it
// to them.  Each AVX entry has its whole span inlined into it (flatten),
// with the position and the count in locals of its own, which then stay in
// registers.
// The copies are made where GCC compiles (platform.h, MISC_AVX_COPY).
#include "runs.h"

#include "scan.h"

namespace misc::detail {

int sse2only = 0;

#ifdef MISC_AVX_COPY
template <class K>
[[gnu::target("avx,lzcnt"), gnu::flatten]] static spanned avx_span(const char **p, const char *lo,
                                                                   const char *end, int nearest,
                                                                   typename K::type *v, long *i,
                                                                   long n) {
  const char *at = *p;
  long k = *i;
  spanned r = span<K>(&at, lo, end, nearest, v, &k, n);
  *p = at;
  *i = k;
  return r;
}

// 1 when the AVX copies are taken: the processor has AVX (with the system's
// support for its registers) and lzcnt, which is asked once, and the tests
// have not asked for the SSE2 copies.
static int avx_copy() {
  static const int has =
      (__builtin_cpu_init(), __builtin_cpu_supports("avx") && __builtin_cpu_supports("lzcnt"));
  return has && !sse2only;
}
#endif

// A span of kind K, on the AVX copy where it is taken.
template <class K>
static spanned span_on_isa(const char **p, const char *lo, const char *end, int nearest,
                           typename K::type *v, long *i, long n) {
#ifdef MISC_AVX_COPY
  if (avx_copy()) return avx_span<K>(p, lo, end, nearest, v, i, n);
#endif
  return span<K>(p, lo, end, nearest, v, i, n);
}

spanned span_of(const char **p, const char *lo, const char *end, int nearest, int *v, long *i,
                long n) {
  return span_on_isa<int_kind>(p, lo, end, nearest, v, i, n);
}

spanned span_of(const char **p, const char *lo, const char *end, int nearest, double *v, long *i,
                long n) {
  return span_on_isa<double_kind>(p, lo, end, nearest, v, i, n);
}

}  // namespace misc::detail
