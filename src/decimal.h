// decimal.h - decimal conversion: a decimal significand and power of ten,
// or the text of a token, to the double that strtod gives for it.
//
// The last link of the chain from a stream to a double.  The token rules
// (tokens.h) read a token's digits into a number; to_double, below, then
// asks the tiers in order, each of which takes the number or declines it,
// and the last, strtod, takes everything.  The runs over bytes in memory
// (forms.h) have their own short forms of the first two tiers, which
// decline to these.
//
// Glossary:
//   w, q       a decimal w x 10^q: w the first 19 significant digits as an
//              integer, q the power of ten of the last of them;
//   cut        digits beyond the 19 kept, not all zero: the value lies
//              strictly between w and w + 1 times 10^q;
//   tier       one way of converting; it gives the value exactly as strtod
//              would in the rounding mode in force, or declines;
//   nearest    the rounding mode is round-to-nearest (ties to even).
#ifndef MISC_DECIMAL_H
#define MISC_DECIMAL_H

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform.h"
#include "tens.h"

namespace misc::detail {

// What a tier gives: the value, or declined, and the next tier is asked.
enum tier { declined = 0, taken = 1 };

// What the token rules learn of a double token on the way: its form, and
// for a decimal token its first 19 significant digits (leading zeros not
// counted) with their power of ten.
struct number {
  int neg = 0;                             // a "-" leads the token
  int rare = 0;                            // hexadecimal or named: strtod converts it
  uint64_t sig = 0;                        // w, the significant digits kept
  int digits = 0;                          // significant digits seen
  int cut = 0;                             // a digit not 0 beyond the ones kept
  int mantissa = 0;                        // a digit stands before the exponent
  int scale = 0;                           // the power of ten of the last digit kept
  int pow = 0, powdigits = 0, powneg = 0;  // the exponent, when it has digits
};

// a, which is not negative, with the sign neg (0 or 1) put in without a
// branch.
inline double with_sign(double a, int neg) { return from_bits(bits_of(a) | (uint64_t)neg << 63); }

// Clinger's fast path (W. D. Clinger, "How to read floating point numbers
// accurately", PLDI 1990): w x 10^q as one product or quotient of two exact
// doubles, the significand w up to 2^53 and a power of ten up to 10^22.
// One operation on exact operands is rounded once, in the rounding mode in
// force, which is what strtod gives; the sign goes in before the rounding,
// since a directed mode rounds -a otherwise than a.  A power above 10^22
// moves onto the significand as long as it stays exact.  Any mode; declines
// every other w and q.
[[gnu::always_inline]] inline tier clinger(int neg, uint64_t w, int q, double *x) {
  const uint64_t limit = 1ULL << 53;
  if (w > limit || q < -22 || q > 22 + 19) return declined;
  if (q > 22) {
    if (__builtin_mul_overflow(w, int_tens[q - 22], &w) || w > limit) return declined;
    q = 22;
  }
  double a = with_sign((double)(int64_t)w, neg);  // w fits the signed range: one conversion
  *x = q < 0 ? a / exact_tens[-q] : a * exact_tens[q];
  return taken;
}

// The subnormal double of the 54 bits m (a significand and one bit more)
// whose biased exponent would be 1 - shift: m moved right by shift, and
// rounded half up, since a decimal of 19 digits or so never lies exactly
// halfway between two subnormals (that takes some 700 digits).  Declines a
// result that underflows to 0 or rounds up to the least normal double,
// which the text tiers decide, with strtod's errno.  The caller sets errno
// (eisel_lemire_errno).
inline tier subnormal(int neg, uint64_t m, int shift, double *x) {
  if (shift > 60) return declined;
  m >>= shift;
  m = (m + (m & 1)) >> 1;
  if (m == 0 || m >> 52) return declined;
  *x = from_bits((uint64_t)neg << 63 | m);
  return taken;
}

// The Eisel-Lemire product (D. Lemire, "Number parsing at a gigabyte per
// second", Software: Practice and Experience, 2021): w x 10^q rounded to
// nearest, from the 128-bit truncated power of ten (tens.h): the product of
// w and its upper half, and of w and its lower half when the first leaves
// the result in doubt.  The truncation makes the product short of the
// exact one by less than w units of its lowest word, so the result is
// certain unless the bits below the 54 kept are all ones and a carry could
// still reach them, or all zero, where an exact halfway case would have to
// round to even.  A subnormal result comes from the same product, one
// rounding of its bits (subnormal).  Round-to-nearest only; declines those
// rare cases, w = 0, and results that are out of range or the least normal
// double.
inline tier eisel_lemire(int neg, uint64_t w, int q, double *x) {
  if (w == 0 || q < tens_min || q > 308) return declined;
  int lz = clz64(w);
  w <<= lz;
  const tens128 &t = tens(q);
  unsigned __int128 z = (unsigned __int128)w * t.hi;
  uint64_t hi = (uint64_t)(z >> 64), lo = (uint64_t)z;
  if ((hi & 0x1FF) == 0x1FF && lo + w < lo) {
    unsigned __int128 s = (unsigned __int128)w * t.lo;
    uint64_t shi = (uint64_t)(s >> 64), slo = (uint64_t)s;
    lo += shi;
    hi += lo < shi;
    if ((hi & 0x1FF) == 0x1FF && lo + 1 == 0 && slo + w < slo) return declined;
  }
  int upper = (int)(hi >> 63);
  uint64_t m = hi >> (upper + 9);            // 54 bits: the significand and one more
  int e2 = 138 + upper + tens_exp2(q) - lz;  // the double is m x 2^e2, m rounded to 53 bits
  if (e2 + 52 + 1023 < 1) return subnormal(neg, m, 1 - (e2 + 52 + 1023), x);
  if (lo == 0 && (hi & 0x1FF) == 0 && (m & 3) == 1) return declined;
  m = (m + (m & 1)) >> 1;
  if (m >> 53) {
    m >>= 1;
    e2++;
  }
  int biased = e2 + 52 + 1023;
  if (biased > 2046) return declined;
  // The least normal double may come from a value below it, for which strtod
  // reports underflow (errno): the text tiers decide.
  if (biased == 1 && (m & ((1ULL << 52) - 1)) == 0) return declined;
  *x = from_bits((uint64_t)neg << 63 | (uint64_t)biased << 52 | (m & ((1ULL << 52) - 1)));
  return taken;
}

// eisel_lemire as strtod reports it: a subnormal result is an underflow,
// inexact for any decimal of fewer than some 700 digits, and sets errno to
// ERANGE.
inline tier eisel_lemire_errno(int neg, uint64_t w, int q, double *x) {
  if (!eisel_lemire(neg, w, q, x)) return declined;
  if ((bits_of(*x) & 0x7FF0000000000000ULL) == 0) errno = ERANGE;
  return taken;
}

// The w / w+1 check (Lemire, 2021, as above) for a significand whose digits
// go on beyond the 19 kept: the value lies between w and w + 1 times 10^q,
// so when both ends round to the same double the value does too.
// Round-to-nearest only; declines when the ends part or either declines.
inline tier w_plus_one(int neg, uint64_t w, int q, double *x) {
  double a, b;
  if (!eisel_lemire(neg, w, q, &a) || !eisel_lemire(neg, w + 1, q, &b)) return declined;
  // A subnormal of so many digits might be exact, without strtod's errno.
  if (bits_of(a) != bits_of(b) || (bits_of(a) & 0x7FF0000000000000ULL) == 0) return declined;
  *x = a;
  return taken;
}

// The decimal [s, e) by std::from_chars, which rounds correctly to nearest;
// round-to-nearest only.  Declines values out of range (where strtod gives
// infinity or zero and sets errno) and the least normal double, which may
// come from below it; a subnormal result sets errno to ERANGE, as strtod
// reports the underflow of an inexact one (a token of fewer than 700
// characters never holds a subnormal exactly; a longer one is declined).
// A leading "+" is skipped, which from_chars would refuse.
tier from_chars_tier(const char *s, const char *e, double *x);

// The token [s, e) through strtod, as fscanf converts it, in the "C" form of
// numbers: 0 when strtod takes none of it.  Takes every form: the last tier.
int strtod_tier(const char *s, const char *e, double *x);

// The value of a token that the token rules read into v, whose text
// text() gives as a pair {s, e} only when a tier needs it: 1 with *x set as
// strtod sets it, 0 for a token without a digit ("." and "-." and the
// like).  The tiers, in order:
//   1. zero, any mode: a signed zero;
//   2. Clinger's fast path, any mode: w up to 2^53 and q from -22 to 41;
//   3. Eisel-Lemire, round-to-nearest: any other w without a cut, normal
//      and subnormal results away from the rare doubtful products;
//   4. the w / w+1 check, round-to-nearest: w with a cut, normal results;
//   5. std::from_chars on the text, round-to-nearest: what 3 and 4 declined
//      within range, and exponents of more than 6 digits;
//   6. strtod on the text: every other mode and form, the hexadecimal and
//      named ones, and values out of range.
// The runs (forms.h) take the common short tokens before any of these,
// with their own forms of tiers 2 and 3.
template <class F>
[[gnu::always_inline]] inline int to_double(const number &v, int nearest, double *x, F text) {
  if (!v.rare && !v.mantissa) return 0;
  if (!v.rare && v.powdigits <= 6) {
    int q = v.scale + (v.powneg ? -v.pow : v.pow);
    if (v.sig == 0) {
      *x = v.neg ? -0.0 : 0.0;
      return 1;
    }
    if (!v.cut) {
      if (clinger(v.neg, v.sig, q, x)) return 1;
      if (nearest && eisel_lemire_errno(v.neg, v.sig, q, x)) return 1;
    } else if (nearest && w_plus_one(v.neg, v.sig, q, x)) {
      return 1;
    }
  }
  auto [s, e] = text();
  if (!v.rare && nearest && from_chars_tier(s, e, x)) return 1;
  return strtod_tier(s, e, x);
}

}  // namespace misc::detail

#endif
