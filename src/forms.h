// forms.h - the short forms: the common int and double tokens in memory,
// converted from 16-byte loads (lanes.h) with no call on their way.
//
// In the chain from a stream to a double these come first for bytes in
// memory: a run (runs.h) gives each token of a 64-byte step to
// short_decimal (and through it a long one to long_decimal, from two
// loads), and a token between runs goes to single_double; each
// takes its forms or declines, and a declined token goes on to the token
// rules (tokens.h) and the tiers of decimal conversion (decimal.h).  The
// forms hold their own copies of two of those tiers, cut to what their
// tokens need: Clinger's fast path as one exact quotient (fraction_form,
// single_value), and the Eisel-Lemire product on the upper half of the
// power alone (eisel_lemire_hi).
//
// Glossary:
//   short decimal   a token of 16 characters at most, which white space
//                   follows: a sign, digits with one point at most, and an
//                   optional exponent of a letter, a sign and 2 or 3
//                   digits, as the writers give them;
//   long decimal    a token of 17 to 32 characters, which white space
//                   follows: the same forms with up to 17 significant
//                   digits, as "%.17g" writes them (long_decimal);
//   single token    a token met between runs, with form_room bytes after
//                   its start: a sign, 15 characters of significand at
//                   most, and an exponent of 1 to 4 digits;
//   minus           the sign as the top bit of a double, kept as one word.
#ifndef MISC_FORMS_H
#define MISC_FORMS_H

#include <cstdint>

#include "decimal.h"
#include "lanes.h"
#include "platform.h"
#include "tens.h"
#include "tokens.h"

namespace misc::detail {

// Bytes that the single forms may read after the place they look at.
const long form_room = 64;

// The common int token at t, with form_room bytes after t: an optional
// sign and 1 to 15 digits.  The end of the token, or null for any other.
[[gnu::always_inline]] inline const char *single_int(const char *t, int *x) {
  int neg = *t == '-';
  const char *d = t + (neg | (*t == '+'));
  int n = ctz32(~digits16(d));
  if (n == 0 || n > 15) return nullptr;
  long v = (long)value16(d, n);
  *x = (int)(neg ? -v : v);
  return d + n;
}

// The length of the run of digits at s, where mask holds the digits16 of
// the 16 bytes from s - k: counted from the mask while the run ends inside
// those bytes, from a fresh look at s otherwise.
inline int digit_run(const char *s, unsigned mask, int k) {
  int n = k < 16 ? ctz32(~(mask >> k)) : 0;
  if (k + n >= 16) n = ctz32(~digits16(s));
  return n;
}

// w x 10^q with the sign neg as strtod gives it, for the token [t, e) whose
// significand w has 19 digits at most: Clinger's fast path with q from -22
// to 22 when w is below 2^53, else the tiers of decimal conversion,
// Eisel-Lemire first.
inline void single_value(const char *t, const char *e, int neg, uint64_t w, int q, int nearest,
                         double *x) {
  MISC_ASSERT(w < int_tens[19]);
  if (q >= -22 && q <= 22 && w < (1ULL << 53)) {
    // Both the product and the quotient, and a choice between them without
    // a branch: the sign of q follows no pattern in data.
    double a = with_sign((double)(int64_t)w, neg);
    int down = q < 0, k = down ? -q : q;
    uint64_t up = bits_of(a * exact_tens[k]), dn = bits_of(a / exact_tens[k]);
    uint64_t mask = -(uint64_t)down;
    *x = from_bits((dn & mask) | (up & ~mask));
    return;
  }
  if (nearest && eisel_lemire_errno(neg, w, q, x)) return;
  if (w == 0) {
    *x = neg ? -0.0 : 0.0;
    return;
  }
  if (clinger(neg, w, q, x)) return;
  if (nearest && from_chars_tier(t, e, x)) return;
  strtod_tier(t, e, x);
}

// The exponent of a single token at p, its letter if there is one, added
// to *q: the end of the token, or null for an exponent without digits or
// of more than 4.
inline const char *single_exponent(const char *p, int *q) {
  if (!isexpc((unsigned char)*p)) return p;
  const char *e = p + 1;
  int eneg = *e == '-';
  e += eneg | (*e == '+');
  int ne = ctz32(~digits16(e));
  if (ne == 0 || ne > 4) return nullptr;  // a bare "e", or a long exponent
  int pow = (int)value8(e, ne);
  *q += eneg ? -pow : pow;
  return e + ne;
}

// The length of the run of digits at s, 32 at most; the 32 bytes at s are
// read.
inline int digits32(const char *s) {
  int n = ctz32(~digits16(s));
  return n < 16 ? n : 16 + ctz32(~digits16(s + 16));
}

// The value of the k decimal digits at s, k from 0 to 19; the 24 bytes at
// s are read.
inline uint64_t value19(const char *s, int k) {
  MISC_ASSERT(k >= 0 && k <= 19);
  if (k <= 16) return value16(s, k);
  return value16(s, 16) * int_tens[k - 16] + value8(s + 16, k - 16);
}

// A single token whose significand, after the sign at t, starts at d and
// is too long for single_double: up to 19 digits with a point among them,
// as "%.17g" writes them, and an optional exponent of 1 to 4 digits.  The
// end of the token, or null for any other; form_room bytes follow t.
inline const char *long_double(const char *t, const char *d, int neg, int nearest, double *x) {
  int ni = digits32(d);
  const char *p = d + ni, *f = p + 1;  // the fraction's digits, after the point
  int nf = 0;
  if (*p == '.') {
    nf = digits32(f);
    p += 1 + nf;
  }
  if (ni + nf > 19 || ni + nf == 0) return nullptr;  // 19 digits fit a word
  if (ni == 1 && *d == '0' && lowerc((unsigned char)*p) == 'x') return nullptr;  // "0x"
  uint64_t w;
  if (nf > 0 && nf <= 15) {
    // The point stands among the last 16 bytes, whose 15 digits the lanes
    // sum at once; the 4 digits at most before them come from one word.
    int last;
    uint64_t low = lane_value(token_lanes(p, 16), &last);
    w = value8(d, (int)(p - 16 - d)) * int_tens[15] + low;
  } else {
    w = value19(d, ni) * int_tens[nf] + value19(f, nf);
  }
  int q = -nf;
  const char *e = single_exponent(p, &q);
  if (e == nullptr) return nullptr;
  single_value(t, e, neg, w, q, nearest, x);
  return e;
}

// The single double token at t, with form_room bytes after t and 16
// before its end at or after lo: an optional sign, a significand of
// decimal digits with an optional decimal point, and an optional exponent
// of 1 to 4 digits.  A significand of 15 characters at most comes from one
// load; a longer one, of 19 digits at most, from long_double.  The end of
// the token, whatever follows it, or null for any other token.
inline const char *single_double(const char *t, const char *lo, int nearest, double *x) {
  int neg = *t == '-';
  const char *d = t + (neg | (*t == '+'));
  unsigned mask = digits16(d);
  int ni = ctz32(~mask);
  const char *p = d + ni;
  int frac = 0, bare = 1;  // digits after the point; no point
  if (*p == '.') {
    frac = ctz32(~(mask >> (ni + 1)));
    bare = 0;
    p += 1 + frac;
  }
  if (p - d > 15) return long_double(t, d, neg, nearest, x);
  if (ni + frac == 0 || p - 16 < lo) return nullptr;
  if (p == d + 1 && *d == '0' && lowerc((unsigned char)*p) == 'x') return nullptr;  // "0x"
  uint64_t w = significand(p + bare, ni, frac);
  int q = -frac;
  if (isexpc((unsigned char)*p)) {
    const char *e = p + 1;
    int eneg = *e == '-';
    e += eneg | (*e == '+');
    int ne = digit_run(e, mask, (int)(e - d));
    if (ne == 0 || ne > 4) return nullptr;  // a bare "e", or a long exponent
    int pow = (int)value8(e, ne);
    q += eneg ? -pow : pow;
    p = e + ne;
  }
  single_value(t, p, neg, w, q, nearest, x);
  return p;
}

// 1 when the product of w, below 2^63, and the entry of 10^q is hi alone,
// with no bits below it: the entry is exact and has no lower half (q from 0
// to 27, where 5^q has 63 bits or fewer), and the lower word of the product
// is 0.  The conversion of hi then rounds the exact value.
[[gnu::noinline]] static inline int exact_low(uint64_t w, int q) {
  return q >= 0 && q <= 27 && w * tens(q).hi == 0;
}

// The products that eisel_lemire_hi leaves, by the full Eisel-Lemire
// product: it declines only in the rare cases that it declines anyway.
// Apart, so that the run's every token carries none of its instructions.
[[gnu::noinline]] static inline int eisel_lemire_apart(uint64_t minus, uint64_t w, int q,
                                                       double *x) {
  return eisel_lemire_errno((int)(minus >> 63), w, q, x);
}

// The Eisel-Lemire product on the upper half of the power alone: w x 10^q
// rounded to nearest, for w from 1 to below 2^63, in the few instructions
// that a run can afford on every token.  w is moved to [2^62, 2^63) and
// multiplied by the upper half of the power's entry; the upper word hi of
// that product lies in [2^61, 2^63), and would be doubled when below 2^62
// to lie in [2^62, 2^63).  The exact product is then the doubled hi + g
// units of its last bit with g in [0, 3): the lower word, and what the
// truncated entry and its lower half leave out, add less than 1.5 units
// before the doubling.  The conversion of the doubled hi rounds it to
// nearest with its low 10 bits D dropped, which is the rounding of hi + g
// unless D is within 2 below half a unit (0x200) or at it, where g can move
// the result; then, unless the product is exact (exact_low), the full
// product decides (eisel_lemire_apart).  hi itself is converted, not the
// doubled one: the conversion of 2 hi is twice that of hi, and the doubling
// would stand in the token's chain.  For q from -307 to 289 the value lies
// in [10^-307, 2^63 x 10^289), inside the normal range, so that the power
// of two goes into the exponent field unchecked; the full product takes
// the other powers.  Round-to-nearest only.
[[gnu::always_inline]] inline int eisel_lemire_hi(uint64_t minus, uint64_t w, int q, double *x) {
  MISC_ASSERT(w != 0 && w >> 63 == 0);
  if ((unsigned)(q + 307) > 307 + 289) return eisel_lemire_apart(minus, w, q, x);
  int shift = clz64(w) - 1;
  uint64_t hi = (uint64_t)(((unsigned __int128)(w << shift) * tens(q).hi) >> 64);
  int low = 1 - (int)(hi >> 62);  // 1 when hi would be doubled
  if ((((unsigned)hi << low & 0x3FF) - 0x1FE) <= 2 && !exact_low(w << shift, q))
    return eisel_lemire_apart(minus, w, q, x);
  int scale = tens_exp2(q) + 128 - shift;  // the product is hi x 2^scale
  // Rounding to nearest is the same for either sign, which goes in last
  // without a branch: signs follow no pattern in data.  The sign and the
  // power of two are added to the bits of the conversion as one word (the
  // sign bit of the sum is 0 before it), known before the conversion ends.
  uint64_t add = ((uint64_t)(int64_t)scale << 52) + minus;
#ifdef MISC_SSE2
  // In the vector register that the conversion leaves: moving the double
  // to a general register and back would add both moves to the token's
  // chain, which is what a run waits for.
  __m128d h = _mm_cvtsi64_sd(_mm_setzero_pd(), (long long)hi);
  __m128i b = _mm_add_epi64(_mm_castpd_si128(h), _mm_cvtsi64_si128((long long)add));
  *x = _mm_cvtsd_f64(_mm_castsi128_pd(b));
#else
  *x = from_bits(bits_of((double)(int64_t)hi) + add);
#endif
  return 1;
}

// The power of ten of a point in lane j, 10^(15 - j), for j from 0 to 15,
// and 10^0 for j = 16: the lane of the lowest bit of the token's lanes that
// are not digits, with bit 16 set, gives it in one count and one load
// without a branch, and 10^0 for a token without a point.  Points and
// their absence follow no pattern in data.  (The same powers as
// exact_tens, in the order of the lanes.)
inline constexpr double point_tens[17] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7,
                                          1e6,  1e5,  1e4,  1e3,  1e2,  1e1,  1e0, 1e0};

// The two forms of a short decimal, whose lanes l the caller has loaded:
// rest holds the lanes that are neither digits nor points, after the
// sign's, and minus the sign.  Each gives 0 for a token that it does not
// take, as short_decimal says.
//
// Without an exponent rest is empty, and one point at most stands among
// the digits: Clinger's fast path as one quotient, in any mode.  Only 16
// digits, all the lanes, can reach 2^53; a token without a digit is a point
// or a sign alone.
[[gnu::always_inline]] inline int fraction_form(const lanes &l, uint64_t minus, double *x) {
  unsigned point = l.points;
  if ((point & (point - 1)) != 0) return 0;
  double w = lane_double(l);
  if (l.digits - 1u >= 0xFFFEu && !(l.digits != 0 && w < 0x1p53)) return 0;
  *x = w / from_bits(bits_of(point_tens[(unsigned)ctz32(point | 0x10000u)]) | minus);
  return 1;
}

// An exponent as the writers give it, whose checks are few: its letter at
// lane ep, 11 or 12, its own sign right after it, and 3 or 2 digits to the
// end (other exponents end the run).  What is neither a digit nor a point
// must be just that letter and sign, which rest equal to the two bits from
// ep on tells (a letter of the bytes before the token fails it), and the
// point, if any, stand before them.  The sign is read as a byte, at an
// address that the letter's mask gives, and in one comparison checked and
// told apart.  A significand without a digit gives 0, as does a zero one,
// and the caller converts both.  Round-to-nearest only, by eisel_lemire_hi.
[[gnu::always_inline]] inline int exponent_form(const lanes &l, const char *e, unsigned rest,
                                                uint64_t minus, int nearest, double *x) {
  unsigned point = l.points;
  unsigned ep = lane_letters(l) & 0x1800u;              // the bit of ep
  int c = (unsigned char)e[(int)(ep >> 12) - 4] - '+';  // the sign after it: 0 "+", 2 "-"
  // The point's lanes less the lanes below its lowest and below ep leave
  // nothing when it is one lane below ep, or none.
  if (((rest ^ ep * 3) | (point & ((point - 1) | -ep)) | (c & ~2)) != 0) return 0;
  // The lanes after the point, or with none after the lane before ep: the
  // lowest bit of the two is the point's when there is one.
  int k = 15 - ctz32(point | ep >> 1);
  // The exponent's digits are the last lanes, after two lanes that count
  // as zero digits, so that the value of all the lanes is the significand
  // times 10^(16 - ep) plus the exponent, which is the value of the last
  // four lanes (the letter or the sign counting as zero in lane 12).
  int pow;
  uint64_t all = lane_value(l, &pow);
  uint64_t w = all - (uint64_t)pow;
  int q = (c ? -pow : pow) - k;
  return nearest && w != 0 && eisel_lemire_hi(minus, w, q, x);
}

// The value of a long decimal (long_decimal) from its lanes: a, the value
// of the high lanes; b, that of the n lanes of the significand among the
// low ones (16, or 11 or 12 before an exponent); the points by their place
// in the 32 bytes, the high lanes first, one at most and before lane n of
// the low ones; and the exponent pow.  The significand is a times 10^n, or
// 10^(n - 1) when the point is among the low lanes, plus b: a is checked
// first, so that the significand stays below 10^17 and the product cannot
// overflow.  The digits after the point are those from it to the lane
// before n.  Round-to-nearest only, by eisel_lemire_hi; 0 for a
// significand of 10^17 or more or of 0.
[[gnu::always_inline]] inline int long_value(uint64_t minus, uint64_t a, uint64_t b, int n,
                                             uint32_t point, int pow, double *x) {
  int inlow = (point >> 16) != 0;
  if (a >= int_tens[17 - n + inlow]) return 0;
  uint64_t w = a * int_tens[n - inlow] + b;
  int k = n + 15 - ctz32(point | 1u << (n + 15));
  return w != 0 && eisel_lemire_hi(minus, w, pow - k, x);
}

// A long decimal [t, t + len), 17 to 32 characters, which white space
// follows, with the 32 bytes before its end at or after lo: an optional
// sign, digits with at most one decimal point among them, and an optional
// exponent as the writers and "%.17g" give it (exponent_form: a letter,
// its sign, 2 or 3 digits), such as "123456.78901234567" or
// "-1.2345678901234567e-300".  Its lanes are two loads: the 16 bytes that
// end it (low) and the 16 before them (high, of which the token holds the
// last len - 16), with the sign, the digits and a point in the high lanes,
// and the rest in the low ones.  With an exponent the value of the low
// lanes is the significand's lanes times 10^(16 - n) plus the exponent
// (the value of the last four lanes), as in exponent_form; the exponent is
// taken away and the rest divided, exactly.  Round-to-nearest only (the
// significand mostly reaches 2^53); 0 for any other token and in the other
// modes, which the caller converts.
[[gnu::always_inline]] inline int long_decimal(const char *t, int len, const char *lo, int nearest,
                                               double *x) {
  MISC_ASSERT(len > 16 && len <= 32);
  const char *e = t + len;
  MISC_ASSERT(e - 32 >= lo);
  (void)lo;
  lanes low = token_lanes(e, 16), high = token_lanes(e - 16, len - 16);
  int lead = (unsigned char)*t;
  uint64_t minus = (uint64_t)(lead == '-') << 63;
  int sign = ((lead - '+') & ~2) == 0;  // "+" or "-", the lowest of the high lanes
  uint32_t point = low.points << 16 | high.points;
  if (!nearest || (high.others & (high.others - sign)) != 0 || (point & (point - 1)) != 0) return 0;
  int last;
  uint64_t a = lane_value(high, &last), b = lane_value(low, &last);
  if (low.others == 0) [[likely]]
    return long_value(minus, a, b, 16, point, 0, x);
  unsigned ep = lane_letters(low) & 0x1800u;            // the bit of ep
  int c = (unsigned char)e[(int)(ep >> 12) - 4] - '+';  // the sign after it: 0 "+", 2 "-"
  if (((low.others ^ ep * 3) | (low.points & -ep) | (c & ~2)) != 0) return 0;
  b -= (uint64_t)last;
  if (ep == 0x800u) return long_value(minus, a, b / 100000, 11, point, c ? -last : last, x);
  return long_value(minus, a, b / 10000, 12, point, c ? -last : last, x);
}

// The writers' exponent forms take 13 characters or more, but for values
// of seven significant digits or fewer ("-1.23456789e+10" takes 15), and
// their other forms mostly 12 or fewer.  A token's length is the first
// guess at its form (long_form), which its lanes then confirm or correct.
const int long_form = 13;

// A short decimal [t, t + len), which white space follows, with the 16
// bytes before its end at or after lo: an optional sign, then digits with
// at most one decimal point among them, and an optional exponent of "e" or
// "E", a sign and 2 or 3 digits; 16 characters at most in all.  Its form is
// read off the digits, points and exponent letters among the 16 bytes that
// end it, which are loaded once (token_lanes), as soon as its end is known.
// Without an exponent its significand is below 10^16 and its power of ten
// minus its count of fraction digits, so that its value is one exact
// quotient while the significand is at most 2^53; with one, the power of
// ten takes any value and the value comes from eisel_lemire_hi under
// round-to-nearest, whatever the power.  A token of 17 to 32 characters
// goes to long_decimal, with the 32 bytes before its end at or after lo.
// 0 for any other token, and for the rare cases that the caller converts
// otherwise.
//
// The form follows no pattern in data, so that its branch is often
// mispredicted, and what it costs grows with the time the branch takes to
// be decided.  The lanes decide it only after their load and compares; the
// length, known from the step's masks, decides at once.  So the first
// branch is on the length, and each of its arms then branches on the lanes
// to the form that they hold, which nearly always is the arm's own.
[[gnu::always_inline]] inline int short_decimal(const char *t, int len, const char *lo, int nearest,
                                                double *x) {
  if (len > 16) [[unlikely]]
    return len <= 32 && long_decimal(t, len, lo, nearest, x);
  const char *e = t + len;
  MISC_ASSERT(e - 16 >= lo);
  (void)lo;
  lanes l = token_lanes(e, len);
  // The lanes that are neither digits nor points, after the sign's, which
  // is the lowest of them when the token has one: no variable shift.
  int lead = (unsigned char)*t;
  uint64_t minus = (uint64_t)(lead == '-') << 63;
  int sign = ((lead - '+') & ~2) == 0;  // "+" or "-"
  unsigned rest = l.others & (l.others - sign);
  if (len < long_form) {
    if (rest == 0) [[likely]]
      return fraction_form(l, minus, x);
    return exponent_form(l, e, rest, minus, nearest, x);
  }
  if (rest != 0) [[likely]]
    return exponent_form(l, e, rest, minus, nearest, x);
  return fraction_form(l, minus, x);
}

}  // namespace misc::detail

#endif
