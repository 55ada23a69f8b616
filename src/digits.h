// digits.h - the arithmetic that every pipeline of the formatter shares: a
// double taken apart, the rounding rule of a cut, divisions by constants as
// products, and decimal digits as characters.
//
// The chain from a double to characters:
//   digits.h   a double's fields, the cut's rounding rule, digit characters;
//   cut.h      the general cuts: the first p significant digits ("%g"), or
//              the digits to p decimals ("%f"), exact or declined;
//   fmt.cpp    "%g", "%f" and "%d" of any width and precision from those cuts;
//   lines.cpp  the writers' elements ("%14.9g ", five a line), a line at a
//              time in stages of their own;
//   cells.cpp  the report's cells (" %6.1f", " %4.1f") from small tables;
//   sink.cpp   the output block, the plain stdio sink, and snprintf for what
//              every fast tier declines.
// All of it is inline: the hot loops of the other modules take it in place.
//
// Glossary:
//   binade   the biased exponent of a double, its 11 bits: the doubles in
//            [2^(b-1023), 2^(b-1022)) for a normal b;
//   cut      a number reduced to the digits a conversion keeps, rounded as
//            the rounding mode in force rounds printf's decimal digits;
//   rule     how a cut rounds for one sign in one rounding mode;
//   decline  a fast tier that cannot decide a cut exactly returns 0, and the
//            number goes to the next tier, at last to snprintf.
#ifndef MISC_DIGITS_H
#define MISC_DIGITS_H

#include <cstdint>
#include <cstring>

#include "platform.h"
#include "tens.h"

namespace misc::detail {

typedef unsigned __int128 u128;

// How a cut rounds the digits it keeps, for one sign in one rounding mode:
// to the nearest (ties to even), away from zero, toward zero; unknown sends
// every number to snprintf.
enum rule { nearest, away, toward, unknown };

// The rules for a positive [0] and a negative [1] value in the rounding
// mode in force.
void rules_now(int dir[2]);

// ---- A double taken apart: the one split of the formatter ----

// The fields of a double with bits: its sign, its binade and its
// significand with the leading one of a normal double.  For a binade of 0
// (zero and subnormals) the leading one is wrong, and for 2047 the value is
// not finite: callers look at the binade first.
struct fields {
  uint64_t m;   // below 2^53
  unsigned be;  // 0 to 2047
  int neg;
};
inline fields fields_of(uint64_t bits) {
  return {(bits & ((1ULL << 52) - 1)) | 1ULL << 52, (unsigned)(bits >> 52) & 0x7ff,
          (int)(bits >> 63)};
}

// The significand of a normal double with bits at the top of a word, the
// leading one in its top bit: fields_of(bits).m << 11, in [2^63, 2^64).
inline uint64_t top_significand(uint64_t bits) { return bits << 11 | 1ULL << 63; }

// A finite double's parts: *neg its sign, |x| = *m 2^*e with *m below 2^53.
// 0 for an infinity or a not-a-number.
inline int split(double x, uint64_t *m, int *e, int *neg) {
  fields f = fields_of(bits_of(x));
  int normal = f.be != 0;
  *neg = f.neg;
  *m = normal ? f.m : f.m & ((1ULL << 52) - 1);
  *e = (int)f.be - 1075 + !normal;  // subnormals: -1074
  return f.be != 0x7ff;
}

// ---- The rounding rule: the one place that decides a cut ----

// Whether a cut rounds the digits it keeps up under rule dir: r is what it
// drops, h half a unit of the last digit kept (h >= 1), sticky whether
// anything lies below r, and last the last kept digit, whose parity breaks
// ties.  To the nearest that is r above h, or r at h with something below
// or an odd last digit: r above h less (sticky or odd), one comparison
// that needs no room above r.  Without branches: r, sticky and parity are
// as good as random.
template <class U>
inline int rounds_up(int dir, U r, U h, int sticky, uint64_t last) {
  MISC_ASSERT(h >= 1);
  if (dir == nearest) return r > h - (U)((unsigned)sticky | (unsigned)(last & 1));
  return (dir == away) & ((r != 0) | sticky);
}

// The rule of a run of cuts whose kind is fixed: to the nearest when near,
// else the directed rule dir, which is away or toward.  With near a
// constant, the compiler keeps only one arm of rounds_up.
template <bool near>
inline int rule_of(int dir) {
  return near ? nearest : dir == away ? away : toward;
}

// ---- Division by a constant as a product and a shift ----
// x / d is (x * mul) >> shift for every x below limit, where mul =
// ceil(2^shift / d): the product exceeds x 2^shift / d by x e / d, with
// e = mul d - 2^shift, and while x e < 2^shift that is less than 1 / d,
// too little to carry x / d past the next integer (its fraction is at most
// (d - 1) / d).  divides_below checks that bound; the tests also try every
// x of each range.
constexpr bool divides_below(uint64_t d, uint64_t mul, int shift, uint64_t limit) {
  u128 p = (u128)1 << shift, e = (u128)mul * d - p;
  return (u128)mul * d >= p && (u128)(mul - 1) * d < p && (u128)(limit - 1) * e < p;
}

struct divider {
  uint64_t d, mul;
  int shift;
  uint64_t limit;  // x below it
};
// q / 10^4, for q below 2^32 (32-bit lanes: the nine-digit cuts' halves).
inline constexpr divider by10k = {10000, 0xd1b71759, 45, 1ULL << 32};
// x / 100 for x below 10^4, in 16-bit lanes (the high half of x times mul,
// shifted by 3 more), and in 32-bit lanes of a word.
inline constexpr divider by100_16 = {100, 5243, 19, 10000};
inline constexpr divider by100_32 = {100, 10486, 20, 10000};
// x / 10 for x below 100, in 16-bit lanes and in words.
inline constexpr divider by10_16 = {10, 6554, 16, 100};
inline constexpr divider by10_8 = {10, 103, 10, 100};
// x / 100 for x below 1000: the hundreds of a cell's whole part.
inline constexpr divider by100_8 = {100, 41, 12, 1000};
static_assert(divides_below(by10k.d, by10k.mul, by10k.shift, by10k.limit));
static_assert(divides_below(by100_16.d, by100_16.mul, by100_16.shift, by100_16.limit));
static_assert(divides_below(by100_32.d, by100_32.mul, by100_32.shift, by100_32.limit));
static_assert(divides_below(by10_16.d, by10_16.mul, by10_16.shift, by10_16.limit));
static_assert(divides_below(by10_8.d, by10_8.mul, by10_8.shift, by10_8.limit));
static_assert(divides_below(by100_8.d, by100_8.mul, by100_8.shift, by100_8.limit));

// x / v.d by v's product, for x below v.limit.
inline uint64_t divide(const divider &v, uint64_t x) {
  MISC_ASSERT(x < v.limit);
  return x * v.mul >> v.shift;
}

// ---- Digits as characters ----

// "00" to "99": the digits of the numbers below 100, two at a time.
inline constexpr struct pairtable {
  char c[200];
  constexpr pairtable() : c() {
    for (int i = 0; i < 100; i++) {
      c[2 * i] = (char)('0' + i / 10);
      c[2 * i + 1] = (char)('0' + i % 10);
    }
  }
} pairs;

inline void two(char *s, unsigned v) {
  MISC_ASSERT(v < 100);
  memcpy(s, pairs.c + 2 * v, 2);
}

// The k digits of v < 10^k into s, leading zeros included.
inline void digits(char *s, uint64_t v, int k) {
  MISC_ASSERT(k >= 0 && k <= 20 && (k == 20 || v < int_tens[k]));
  for (; k >= 2; k -= 2, v /= 100) two(s + k - 2, (unsigned)(v % 100));
  if (k == 1) s[0] = (char)('0' + v);
}

// The count of decimal digits of v, 1 for 0: floor(log10 2^(bits - 1)) + 1
// from the bit length, or one less, then one comparison (v | 1 has as many
// digits as v).
inline int decimal_digits(uint64_t v) {
  v |= 1;
  int t = floor_log10_pow2(64 - __builtin_clzll(v));  // digits of 2^(bits-1), or one less
  return t + (t < 20 && v >= int_tens[t]);
}

}  // namespace misc::detail

#endif
