// cut.h - the general cuts of the formatter: a finite double reduced to the
// digits that "%.*g" or "%.*f" prints, exact in every rounding mode, or
// declined.  Second in the chain (digits.h lists it): fmt.cpp makes text of
// what these give, and the tests call them directly.
//
// - A finite double is m 2^e exactly.  Its first p significant digits come
//   from V = |x| 10^(p-k), with k = floor(log10 |x|) or one less, as m times
//   the 128-bit entry of 10^(p-k) from tens.h: the upper bits of that
//   192-bit product are the integer part of V, the lower bits its fraction.
//   The integer has p + 1 or p + 2 digits; the last one or two of them, with
//   whether the fraction is zero, decide how the cut to p digits rounds.
// - Where the entry of 10^(p-k) is exact all of that is exact.  Elsewhere
//   the entry is short of 10^(p-k) by less than one of its units, so the
//   true product exceeds the computed one by less than m such units: V lies
//   strictly above the computed value, and less than 2^64 units of the
//   fraction above it.  Unless the computed fraction lies within that bound
//   below the next integer, V has the same integer part and a fraction that
//   is not zero; where it does, the cut declines.
// - "%.*f" of |x| below 2^64 with up to 19 decimals splits x into its
//   integer part and its binary fraction, which times 10^prec is an exact
//   128-bit product: its upper bits are the decimals, its lower bits the
//   remainder that decides the rounding.
//
// Glossary (beside digits.h's):
//   V        |x| scaled by a power of ten so that the digits kept are its
//            integer part;
//   fb       the count of fraction bits of V in the top word of the product;
//   sticky   whether anything is left below the digits that decide a cut.
#ifndef MISC_CUT_H
#define MISC_CUT_H

#include <cstdint>

#include "digits.h"
#include "platform.h"
#include "tens.h"

namespace misc::detail {

// V = m 2^e 10^s (m in [2^63, 2^64)) from the entry of 10^s, for a V that
// has a top word with fb fraction bits (fb from 1 to 63): *v the integer
// part, *sticky whether a fraction is left.  One word takes the entry's
// upper half alone, one multiplication, exact where that half is all of
// the entry; two take all of it.  An inexact entry is short of 10^s, so
// the true V lies above the computed one by less than m units of the
// lowest word taken: it has a fraction, and the same integer part unless
// the computed fraction lies within m units below the next integer, where
// 0 is returned.
template <int words>
inline int scale(uint64_t m, int e, int s, uint64_t *v, int *sticky) {
  const tens128 &t = tens(s);
  int fb = -(e + tens_exp2(s)) - 128;
  MISC_ASSERT(m >> 63 && fb >= 1 && fb <= 63);
  uint64_t mask = (1ULL << fb) - 1, w1, w2, low;
  u128 hi = (u128)m * t.hi;
  if (words == 1) {
    w1 = (uint64_t)hi;
    w2 = (uint64_t)(hi >> 64);
    low = 0;
  } else {
    u128 lo = (u128)m * t.lo;
    low = (uint64_t)lo;
    w2 = (uint64_t)(hi >> 64) + __builtin_add_overflow((uint64_t)(lo >> 64), (uint64_t)hi, &w1);
  }
  uint64_t f = w2 & mask;
  int known = words == 1 ? tens_hi_exact(s) : tens_exact(s);
  if (__builtin_expect(f == mask, 0)) {  // within m units below the next integer?
    int close = words == 1 ? w1 > ~m : w1 == ~0ULL && low > ~m;
    if (!known && close) return 0;
  }
  *v = w2 >> fb;
  *sticky = ((f | w1 | low) != 0) | !known;  // no branch: known is as good as random
  return 1;
}

// The first p (1 to 17) significant digits of m 2^e (m not 0), cut as dir
// says: *d the p-digit integer, *x10 the decimal exponent of its first
// digit.  0 where the bound cannot decide, or dir is unknown: the caller
// prints the number exactly.  V = |x| 10^(p-k) has p + 1 or p + 2 digits;
// the last one or two, with the fraction, decide the cut.  Up to 9 digits
// the entry's upper half decides nearly always (the fraction has some 90
// bits); beyond, all of it.
inline int sig(uint64_t m, int e, int p, int dir, uint64_t *d, int *x10) {
  MISC_ASSERT(m != 0 && p >= 1 && p <= 17);
  int lz = m >> 52 ? 11 : __builtin_clzll(m);  // 11 for every normal double
  m <<= lz;                                    // m in [2^63, 2^64): |x| in [2^(63+e), 2^(64+e))
  e -= lz;
  int k = floor_log10_pow2(63 + e);  // |x| / 10^k in [1, 20)
  int s = p - k;
  if (s < tens_min || s > tens_max || dir == unknown) return 0;
  // V in [10^p, 2 10^(p+1)) and m T in [2^190, 2^192) put fb in [2, 60].
  uint64_t v;
  int sticky;
  if (!(p <= 9 ? scale<1>(m, e, s, &v, &sticky) : scale<2>(m, e, s, &v, &sticky))) return 0;
  MISC_ASSERT(v >= int_tens[p] && v < 2 * int_tens[p + 1]);
  int wide = v >= int_tens[p + 1];  // p + 2 digits: |x| >= 10^(k+1)
  uint64_t q10 = v / 10, q100 = v / 100;
  uint64_t q = wide ? q100 : q10, r = wide ? v - q100 * 100 : v - q10 * 10;
  q += rounds_up<uint64_t>(dir, r, wide ? 50 : 5, sticky, q);
  if (q == int_tens[p]) {
    q = int_tens[p - 1];  // 9...9 became 10...0
    wide++;
  }
  *d = q;
  *x10 = k + wide;
  return 1;
}

// |x| = m 2^e (m below 2^53) to prec (0 to 19) decimals, cut as dir says:
// *ip the integer part, *fr the decimals as an integer below 10^prec.  0
// when |x| >= 2^64 or dir is unknown.
inline int fixed(uint64_t m, int e, int prec, int dir, uint64_t *ip, uint64_t *fr) {
  MISC_ASSERT(m < 1ULL << 53 && prec >= 0 && prec <= 19);
  if (dir == unknown || e > 11) return 0;  // m 2^12 >= 2^64 for any m >= 2^52
  if (e >= 0) {                            // a whole number
    *ip = m << e;
    *fr = 0;
    return 1;
  }
  int sh = -e;  // 1 to 1074 bits of fraction
  // The fraction, below 2^53 and 2^sh, times 10^prec < 16^prec fits a word
  // with a bit to spare: the cells' common case.
  if (sh < 64 && (sh < 53 ? sh : 53) + 4 * prec < 64) {
    uint64_t mask = (1ULL << sh) - 1, i = m >> sh, prod = (m & mask) * int_tens[prec];
    uint64_t dec = prod >> sh;
    dec += rounds_up<uint64_t>(dir, prod & mask, 1ULL << (sh - 1), 0, prec > 0 ? dec : i);
    int carry = dec == int_tens[prec];
    *ip = i + carry;
    *fr = carry ? 0 : dec;
    return 1;
  }
  uint64_t i = sh < 64 ? m >> sh : 0, f = sh < 64 ? m & ((1ULL << sh) - 1) : m;
  u128 prod = (u128)f * int_tens[prec];  // below 2^117
  uint64_t dec = 0;
  int up;
  if (sh < 128) {
    dec = (uint64_t)(prod >> sh);
    u128 rem = prod - ((u128)dec << sh);
    up = rounds_up<u128>(dir, rem, (u128)1 << (sh - 1), 0, prec > 0 ? dec : i);
  } else {  // prod < 2^117 < half a unit, 2^(sh-1): all of it lies below
    up = rounds_up<u128>(dir, 0, 1, prod != 0, 0);
  }
  dec += up;
  if (dec == int_tens[prec]) {
    dec = 0;
    i++;
  }
  *ip = i;
  *fr = dec;
  return 1;
}

}  // namespace misc::detail

#endif
