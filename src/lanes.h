// lanes.h - 16 bytes at once: the character classes of the token rules
// (tokens.h) as bit masks, and the value of up to 16 digits, from single
// loads.  Each SSE2 routine stands beside its scalar twin (platform.h).
//
// In the chain from a stream to a double these serve the runs over bytes in
// memory (forms.h, runs.h), which see a token and the white space around it
// through them.  Inline, since every routine here must inline into the
// runs' loop and keep its state in registers.
//
// Glossary:
//   mask      bit k set when byte k of the 16 (or 64) has the property;
//   lane      one byte of a 16-byte load; the lanes of a token are the 16
//             bytes that end at its end e, lane k being the byte e - 16 + k,
//             so that its last character is lane 15;
//   room      bytes that a routine may read after the place it looks at
//             (form_room), or before it (16, from lo on).
#ifndef MISC_LANES_H
#define MISC_LANES_H

#include <cstdint>
#include <cstring>

#include "platform.h"
#include "tens.h"
#include "tokens.h"

namespace misc::detail {

// Masks of the 16 bytes at s: white space (isblankc), decimal digits, and
// the byte c.
#ifdef MISC_SSE2
inline unsigned blanks16(const char *s) {
  __m128i v = _mm_loadu_si128((const __m128i *)s);
  __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // "\t" to "\r": 0 to 4
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);
  return (unsigned)_mm_movemask_epi8(_mm_or_si128(space, control));
}
#else
inline unsigned blanks16(const char *s) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)isblankc((unsigned char)s[k]) << k;
  return m;
}
#endif

#ifdef MISC_SSE2
inline unsigned digits16(const char *s) {
  __m128i t = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)s), _mm_set1_epi8('0'));
  return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t));
}
#else
inline unsigned digits16(const char *s) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)isdigitc((unsigned char)s[k]) << k;
  return m;
}
#endif

#ifdef MISC_SSE2
inline unsigned bytes16(const char *s, char c) {
  __m128i v = _mm_loadu_si128((const __m128i *)s);
  return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
}
#else
inline unsigned bytes16(const char *s, char c) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)(s[k] == c) << k;
  return m;
}
#endif

// The same for 64 bytes: white space.
inline uint64_t blanks64(const char *s) {
  return (uint64_t)blanks16(s) | (uint64_t)blanks16(s + 16) << 16 |
         (uint64_t)blanks16(s + 32) << 32 | (uint64_t)blanks16(s + 48) << 48;
}

// The value of the k decimal digits at s, k from 0 to 8; the 8 bytes at s
// are read.  On a little-endian machine all eight at once: the digits are
// moved to the top of a word, then pairs, fours and eights of them are
// joined by one multiplication each (no lane overflows into the next).
inline uint64_t value8(const char *s, int k) {
  MISC_ASSERT(k >= 0 && k <= 8);
#ifdef MISC_LITTLE_WORDS
  uint64_t x;
  memcpy(&x, s, sizeof x);
  x -= 0x3030303030303030ULL;  // a borrow runs only toward the bytes after the digits
  int drop = 4 * (8 - k);      // those bytes go out, in two shifts so that k = 0 is defined
  x = x << drop << drop;
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
  return (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;
#else
  uint64_t v = 0;
  for (int j = 0; j < k; j++) v = v * 10 + (s[j] - '0');
  return v;
#endif
}

// The same for k from 0 to 16; the 16 bytes at s are read.
inline uint64_t value16(const char *s, int k) {
  MISC_ASSERT(k >= 0 && k <= 16);
  if (k <= 8) return value8(s, k);
  return value8(s, k - 8) * 100000000 + value8(s + k - 8, 8);
}

#ifdef MISC_SSE2
// The last k bytes of 16 set, k from 0 to 16.
alignas(16) inline constexpr unsigned char last_ones[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i last_bytes(int k) {
  MISC_ASSERT(k >= 0 && k <= 16);
  return _mm_loadu_si128((const __m128i *)(last_ones + k));
}

// The mask of the low byte of each 16-bit lane, read from memory.  GCC's
// AVX code, short of registers in a run, otherwise builds it anew for every
// token from a general register (a 64-bit constant, a move and an unpack);
// from memory it is one operand of the and.  The empty asm keeps the
// compiler from seeing the contents, and so from building them.
alignas(16) inline constexpr uint16_t low_bytes[8] = {0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i low_byte_mask() {
  const uint16_t *m = low_bytes;
  asm("" : "+r"(m));
  return _mm_load_si128((const __m128i *)m);
}

// The 16 digits of c, one a byte (0 to 9), read as one number whose lane 15
// has weight 1: summed by multiply-adds, pairs, fours, eights.  The value
// of lanes 12 to 15 alone, the number modulo 10^4, goes to *last.  halves16
// leaves the values of lanes 0 to 7 and of lanes 8 to 15 in the two lowest
// 32-bit lanes; sum16 joins them.
inline __m128i halves16(__m128i c, int *last) {
  // 10 a + b in the low byte of each pair; 2560 b, a multiple of 256, above
  // it.  Ten times c is formed as 8 c + 2 c, whose shifts run side by side:
  // a step shorter than the compiler's form of the product, (4 c + c) 2.
  __m128i pairs =
      _mm_and_si128(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(c, 3), _mm_slli_epi16(c, 1)),
                                  _mm_srli_epi16(c, 8)),
                    low_byte_mask());
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  *last = _mm_cvtsi128_si32(_mm_srli_si128(fours, 12));
  return _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
}

inline uint64_t sum16(__m128i c, int *last) {
  __m128i eights = halves16(c, last);
  uint64_t first = (uint32_t)_mm_cvtsi128_si32(eights);
  uint64_t second = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(eights, 4));
  return first * 100000000 + second;
}

inline uint64_t sum16(__m128i c) {
  int last;
  return sum16(c, &last);
}
#endif

// The value of a significand of up to 15 digits written with or without a
// decimal point, which ends at e: the low digits stand right before e, and
// the high ones right before the byte before them (the point).  Digits
// without a point are high ones that end at e - 1.  The 16 bytes before e
// are read.  SSE2: both runs are cut out of one load with sliding masks,
// joined into one vector of 16 digits right-aligned, and summed (sum16).
#ifdef MISC_SSE2
inline uint64_t significand(const char *e, int high, int low) {
  MISC_ASSERT(high >= 0 && low >= 0 && high + low <= 15);
  __m128i lows = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)(e - 16)), _mm_set1_epi8('0'));
  __m128i highs = _mm_slli_si128(lows, 1);  // one byte further on: past the point
  __m128i ml = last_bytes(low), mh = last_bytes(low + high);
  return sum16(
      _mm_or_si128(_mm_and_si128(lows, ml), _mm_andnot_si128(ml, _mm_and_si128(highs, mh))));
}
#else
inline uint64_t significand(const char *e, int high, int low) {
  MISC_ASSERT(high >= 0 && low >= 0 && high + low <= 15);
  return value16(e - low - 1 - high, high) * int_tens[low] + value16(e - low, low);
}
#endif

// The 16 bytes before the end e of a token of len bytes, 16 at most, seen
// as its lanes: the lanes of its digits, of its points and of its other
// characters, as bit masks (and of exponent letters, lane_letters, for the
// tokens that need them), and the value of its digits with the lane of its
// point (one at most, as the caller checks first) left out, read as one
// number whose lane 15 has weight 1.  The lanes that are not digits count
// as zero digits; the caller checks the token's form on the masks.
struct lanes {
#ifdef MISC_SSE2
  __m128i d;      // the bytes less '0'
  __m128i digit;  // 0xFF in the digit lanes of the token
  __m128i point;  // 0xFF in the lanes of points
#else
  const char *e;
#endif
  unsigned digits, points;
  unsigned others;  // the lanes of the token that are neither digits nor points
};

#ifdef MISC_SSE2
inline lanes token_lanes(const char *e, int len) {
  MISC_ASSERT(len >= 1 && len <= 16);
  lanes l;
  __m128i v = _mm_loadu_si128((const __m128i *)(e - 16));
  l.d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  __m128i token = last_bytes(len), digit = _mm_cmpeq_epi8(_mm_min_epu8(l.d, _mm_set1_epi8(9)), l.d);
  l.digit = _mm_and_si128(digit, token);
  l.digits = (unsigned)_mm_movemask_epi8(l.digit);
  l.point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  l.others = (unsigned)_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(digit, l.point), token));
  l.points = (unsigned)_mm_movemask_epi8(_mm_and_si128(l.point, token));
  return l;
}
#else
inline lanes token_lanes(const char *e, int len) {
  MISC_ASSERT(len >= 1 && len <= 16);
  lanes l = {e, 0, 0, 0};
  for (int k = 16 - len; k < 16; k++) {
    int c = (unsigned char)e[k - 16];
    l.digits |= (unsigned)isdigitc(c) << k;
    l.others |= (unsigned)(!isdigitc(c) && c != '.') << k;
    l.points |= (unsigned)(c == '.') << k;
  }
  return l;
}
#endif

// The lanes of exponent letters (exp_letters) among all 16 bytes.  SSE2:
// two compares and an or, a step shorter than folding the case with a
// constant.
#ifdef MISC_SSE2
inline unsigned lane_letters(const lanes &l) {
  __m128i lower = _mm_cmpeq_epi8(l.d, _mm_set1_epi8(exp_letters[0] - '0'));
  __m128i upper = _mm_cmpeq_epi8(l.d, _mm_set1_epi8(exp_letters[1] - '0'));
  return (unsigned)_mm_movemask_epi8(_mm_or_si128(lower, upper));
}
#else
inline unsigned lane_letters(const lanes &l) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= (unsigned)isexpc((unsigned char)l.e[k - 16]) << k;
  return m;
}
#endif

#ifdef MISC_SSE2
// The digits are cut out by the digit lanes, those before the point moved
// one lane on, and summed.  The lanes up to the point are found from the
// points themselves, spread to the lanes before them in four shifts, not
// from its place: that would put a count, a load and the moves between the
// vector and the general registers in the token's chain.  A point of an
// earlier token marks only lanes without digits.
inline __m128i lane_digits(const lanes &l) {
  __m128i c = _mm_and_si128(l.d, l.digit);
  __m128i upto = l.point;
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 1));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 2));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 4));
  upto = _mm_or_si128(upto, _mm_srli_si128(upto, 8));
  return _mm_or_si128(_mm_andnot_si128(upto, c), _mm_and_si128(upto, _mm_slli_si128(c, 1)));
}
#endif

// The value of the token's digit lanes, the point's left out; the value of
// the last four lanes, the value modulo 10^4, goes to *last.
#ifdef MISC_SSE2
inline uint64_t lane_value(const lanes &l, int *last) { return sum16(lane_digits(l), last); }
#else
inline uint64_t lane_value(const lanes &l, int *last) {
  uint64_t v = 0;
  for (int j = 0; j < 16; j++) {
    if (l.points >> j & 1) continue;
    int d = l.digits >> j & 1 ? l.e[j - 16] - '0' : 0;
    v = v * 10 + d;
  }
  *last = (int)(v % 10000);
  return v;
}
#endif

// The same value as a double: exact below 2^53, and 2^53 or more, in any
// rounding mode, when the value is.  SSE2: both halves are converted and
// joined in the vector registers, where the quotient that follows is
// formed: the product of the upper half and 10^8 is exact (its odd part is
// below 2^47), so that the sum is the one rounding.
#ifdef MISC_SSE2
inline double lane_double(const lanes &l) {
  int last;
  __m128d h = _mm_cvtepi32_pd(halves16(lane_digits(l), &last));
  return _mm_cvtsd_f64(_mm_add_sd(_mm_mul_sd(h, _mm_set_sd(1e8)), _mm_unpackhi_pd(h, h)));
}
#else
inline double lane_double(const lanes &l) {
  int last;
  return (double)(int64_t)lane_value(l, &last);
}
#endif

}  // namespace misc::detail

#endif
