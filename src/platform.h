// platform.h - what the library asks of the compiler and the processor, in
// one place: the instruction sets it uses, the byte order, counts of zero
// bits, a double's bits, the sanitizers, and the debug assertions.
//
// Glossary:
//   SSE2 copy    the code that every x86-64 processor runs (MISC_SSE2);
//   AVX copy     the scanner's runs compiled once more for AVX and lzcnt,
//                taken where the processor has both (MISC_AVX_COPY);
//   scalar twin  the portable C++ twin of an SSE2 routine, standing beside
//                it; taken on other processors, or everywhere when the build
//                defines MISC_SCALAR_TWINS, so that CI tests it.
#ifndef MISC_PLATFORM_H
#define MISC_PLATFORM_H

#include <cstdint>
#include <cstring>

// SSE2 where the processor has it and the scalar twins are not asked for.
#if defined(__SSE2__) && !defined(MISC_SCALAR_TWINS)
#include <emmintrin.h>
#define MISC_SSE2 1
// GCC builds an AVX copy of the scanner's runs from the same source, unless
// the whole build targets AVX already.  (clang 14 inlines only the first
// level of calls into such a copy, which would leave the runs in SSE2.)
#if !defined(__AVX__) && defined(__GNUC__) && !defined(__clang__)
#define MISC_AVX_COPY 1
#endif
#endif

// 1 where loads and stores of words put the lowest byte first, and the
// scalar twins are not asked for: the word-at-a-time digit routines assume
// it; the others take their byte-by-byte twins.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(MISC_SCALAR_TWINS)
#define MISC_LITTLE_WORDS 1
#endif

// Builds under a sanitizer: AddressSanitizer or ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MISC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MISC_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define MISC_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MISC_UNDER_TSAN 1
#endif
#endif

// MISC_ASSERT(c): a stated precondition, checked in Debug builds and under
// the sanitizers, and compiled out of Release builds (NDEBUG), where the fast
// paths run.  A failed check prints where and aborts.
#if !defined(NDEBUG) || defined(MISC_SANITIZED)
#define MISC_ASSERTS 1
namespace misc::detail {
[[noreturn]] void assert_failed(const char *cond, const char *file, int line);
}
#define MISC_ASSERT(c) ((c) ? (void)0 : ::misc::detail::assert_failed(#c, __FILE__, __LINE__))
#else
#define MISC_ASSERT(c) ((void)0)
#endif

namespace misc::detail {

// Counts of zero bits below the lowest one bit (trailing) and above the
// highest (leading); x must not be 0.
inline int ctz32(uint32_t x) {
  MISC_ASSERT(x != 0);
  return __builtin_ctz(x);
}
inline int ctz64(uint64_t x) {
  MISC_ASSERT(x != 0);
  return __builtin_ctzll(x);
}
inline int clz64(uint64_t x) {
  MISC_ASSERT(x != 0);
  return __builtin_clzll(x);
}

// The bits of a double, and the double of bits.
inline uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}
inline double from_bits(uint64_t b) {
  double x;
  memcpy(&x, &b, sizeof x);
  return x;
}

// Words stored with their lowest byte first, whatever the byte order.
inline void store4(char *p, uint32_t w) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  memcpy(p, &w, sizeof w);
}
inline void store8(char *p, uint64_t w) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  memcpy(p, &w, sizeof w);
}

}  // namespace misc::detail

#endif
