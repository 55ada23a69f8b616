// lines.h - the first two stages of the writers' lines: each element cut to
// its nine significant digits, then the digits of two elements at a time as
// characters.  A branch of the chain that digits.h lists: lines.cpp lays
// the characters out, a line of up to five elements at a time, and the
// tests call these stages directly.
//
// The elements of the writers, "%14.9g ", go a line at a time in three
// stages, each over the whole line before the next begins:
//   1. cut9: each x cut to its nine significant digits q, with the
//      decimal exponent x10 of the first;
//   2. digits2: the digits of two elements at a time as characters;
//   3. a layout (lines.cpp): each field stored at its place.
// An element's work is a chain of some 100 cycles; run element after
// element, the processor's window holds little more than one of them,
// while in stages every step finds its inputs made a stage before, which
// measured twice as fast.
//
// Glossary (beside digits.h's and cut.h's):
//   element  one double of a vector or matrix in the element format;
//   line     up to elems_a_line elements, the fields of one text line;
//   q        an element's nine digits as an integer in [10^8, 10^9);
//   X        the eight digits after the first as characters in a word, the
//            second digit in its lowest byte.
#ifndef MISC_LINES_H
#define MISC_LINES_H

#include <cstdint>

#include "cut.h"
#include "digits.h"
#include "fmt.h"
#include "platform.h"
#include "tens.h"

namespace misc::detail {

// The nine digits and their bounds, from the element format.
const int cut9_digits = elem_digits;
const uint64_t cut9_lo = int_tens[cut9_digits - 1], cut9_hi = int_tens[cut9_digits];
static_assert(cut9_digits == 9, "a first digit and eight in a word: the layouts store X whole");

// For each binade be of a double: k0 = floor(log10 2^(be-1023)), and thr,
// the largest significand m (the 53 bits at the top of a word, the leading
// one included) whose value lies below 10^(k0+1), so that k = floor(log10
// |x|) is k0, or k0 + 1 above thr; and for both k, the upper word t of the
// entry of 10^(8-k), the count fb of fraction bits that m t leaves in its
// top word, and whether t is cut.  Then |x| 10^(8-k) has exactly nine
// digits before its point, and the cut needs neither the arithmetic that
// finds k nor a division.  special marks zeros, subnormals, infinities and
// not-a-numbers, which the cut declines as their bits stand.
struct binade {
  uint64_t thr, t[2];
  int16_t k0;
  uint8_t fb[2], cut[2], special;
};

// The table of the 2048 binades and, below binade 0, the subnormals'
// entries, made on first use (66 KiB; a line touches the entries of its
// elements alone).  A subnormal whose 52 bits of significand begin with z
// zeros is m 2^(-1086-z), with m those bits shifted to the top of a word,
// and its entry stands at -1 - z (z from 0 to 51; the rest of the
// subnormal_entries below 0 are special).
const int subnormal_entries = 64;
const binade *binades();

// The entry of the double with bits in binades(), its significand m at the
// top of a word and its power of two e (|x| = m 2^e): bits' own binade
// for a normal double, an infinity or a not-a-number, and for a nonzero
// subnormal the entry of its normalised significand.  Zero stays at the
// special entry 0.
inline int entry_of(uint64_t bits, uint64_t *m, int *e) {
  int be = (int)(bits >> 52 & 0x7ff);
  uint64_t f = bits << 12;  // a subnormal's 52 bits at the top
  *m = top_significand(bits);
  *e = be - 1086;
  if (be != 0 || f == 0) return be;
  int z = clz64(f);
  *m = f << z;
  *e = -1086 - z;
  return -1 - z;
}

// What the stages pass on, for the elements j of a line; the sixth place
// is the partner of a fifth element in digits2.
struct line9 {
  uint64_t q[elems_a_line + 1], X[elems_a_line + 1], d0[elems_a_line + 1];
  int neg[elems_a_line + 1], x10[elems_a_line + 1], n[elems_a_line + 1];
};

// The cut of stage 1 from the whole entry of 10^s, for |x| = m 2^e (m in
// [2^63, 2^64)) with fb fraction bits in the top word: *q the integer part
// of V = |x| 10^s, *f the fraction bits of the top word and *sticky
// whether anything lies below them.  The whole entry is exact for s up to
// tens_exact_max, and elsewhere short of 10^s by less than a unit of its
// lower word, which leaves V undecided only within m units of that word
// below a half or a whole number: there V is that half or whole number if
// 2V is a whole number (whole, cut.h), and otherwise 0 is returned.
[[gnu::noinline, gnu::cold]] inline int cut9_wide(uint64_t m, int e, int s, int fb, uint64_t *q,
                                                  uint64_t *f, int *sticky) {
  const tens128 &t = tens(s);
  u128 hi = (u128)m * t.hi, lo = (u128)m * t.lo;
  uint64_t w1, low = (uint64_t)lo, sum;
  uint64_t w2 =
      (uint64_t)(hi >> 64) + __builtin_add_overflow((uint64_t)(lo >> 64), (uint64_t)hi, &w1);
  uint64_t mask = (1ULL << fb) - 1, fr = w2 & mask;
  int known = tens_exact(s);
  *q = w2 >> fb;
  *f = fr;
  *sticky = ((w1 | low) != 0) | !known;
  if (known || w1 != ~0ULL || !__builtin_add_overflow(low, m, &sum) ||
      (fr & mask >> 1) != mask >> 1)
    return 1;
  if (!whole(m, e, s, 1)) return 0;
  if (fr == mask) {  // the whole number above
    *q += 1;
    *f = 0;
  } else {  // the half above
    *f = (mask >> 1) + 1;
  }
  *sticky = 0;
  return 1;
}

// The end of stage 1's tiers: V's integer part q, rounded up as dir says
// (to the nearest when near) by f, its fraction bits under mask, and
// sticky, whether anything lies below them, stored in L's place j with the
// decimal exponent k of q's first digit (one more where 9...9 became
// 10...0) and the sign neg.
template <bool near>
inline void round9(line9 &L, int j, uint64_t q, uint64_t f, uint64_t mask, int sticky, int k,
                   int neg, const int *dir) {
  q += rounds_up<uint64_t>(rule_of<near>(dir[neg]), f, (mask >> 1) + 1, sticky, q);
  int carry = q == cut9_hi;  // 9...9 became 10...0
  L.q[j] = carry ? cut9_lo : q;
  L.x10[j] = k + carry;
  L.neg[j] = neg;
}

// The cut of stage 1 from the entry's upper word t, for |x| = m 2^e (m in
// [2^63, 2^64)) in binade b, with w and fb as b gives them: *q the
// integer part of V, *f its fb fraction bits in the top word (below
// *mask), and *sticky whether anything lies below them; 1 when t leaves
// the cut undecided.  A cut t leaves the product short of the true one by
// less than m units of its lower word w1: V is undecided when adding them
// could carry into the half or into q.  Rounding to the nearest, only the
// half matters: where the computed V lies just below a whole number q + 1,
// the true V lies either below q + 1, a fraction above a half, or at q + 1
// or less than 2^-fb above it, and both round to q + 1 (V < 10^9, so 9...9
// carries the same way).  So whole numbers, and numbers read back from
// nine digits, which lie next to one, are decided as computed; the
// directed rules tell the two apart.  (With an exact t the product is
// exact; the test, kept free of a branch, then only sends a rare few more
// numbers to the wide tier.)
template <bool near>
inline int cut9_upper(uint64_t m, const binade &b, int w, int fb, uint64_t *q, uint64_t *f,
                      uint64_t *mask, int *sticky) {
  u128 pr = (u128)m * b.t[w];
  uint64_t w2 = (uint64_t)(pr >> 64), w1 = (uint64_t)pr, sum;
  *mask = (1ULL << fb) - 1;
  *f = w2 & *mask;
  *q = w2 >> fb;                    // the integer part; f and w1 the fraction
  *sticky = (w1 != 0) | b.cut[w];   // a cut t leaves a fraction below w1 too
  uint64_t ones = *f & *mask >> 1;  // the fraction bits below its top one
  int close = near ? *f == *mask >> 1 : ones == *mask >> 1;  // just below the half (or a whole)
  return __builtin_add_overflow(w1, m, &sum) & close;
}

// Stage 1: the element with bits cut to nine digits as dir says (to the
// nearest when near): L.q[j] in [10^8, 10^9), L.x10[j] and L.neg[j].  0
// for a special element, or one that the entry's upper word cannot decide
// (rounding to the nearest, a rare few next to a half; else also nearly
// every whole number of ten digits or more, and so many numbers read back
// from nine digits: their V lies at or next to a whole number).
template <bool near>
inline int cut9(line9 &L, int j, uint64_t bits, const binade *bin, const int *dir) {
  fields d = fields_of(bits);
  const binade &b = bin[d.be];
  uint64_t m = top_significand(bits), q, f, mask;  // |x| = m 2^e, m in [2^63, 2^64)
  int w = m > b.thr, fb = b.fb[w], sticky;
  int bad = cut9_upper<near>(m, b, w, fb, &q, &f, &mask, &sticky);
  round9<near>(L, j, q, f, mask, sticky, b.k0 + w, d.neg, dir);
  MISC_ASSERT(bad || b.special || (L.q[j] >= cut9_lo && L.q[j] < cut9_hi));
  return !(bad | b.special);
}

// Stage 1's wide tier, for the elements that cut9 declines: subnormals
// normalised (entry_of), and each element that the upper word leaves
// undecided, a V that is the half or whole number just above the computed
// one (whole, cut.h), or else cut from the whole entry (cut9_wide).  0 for zeros,
// infinities and not-a-numbers, and nearly never else; *hard set (where
// hard is given) for a subnormal, or an element that the upper word left
// undecided, which the lines after it are likely to hold too.
template <bool near>
inline int cut9w(line9 &L, int j, uint64_t bits, const binade *bin, const int *dir,
                 int *hard = nullptr) {
  uint64_t m = top_significand(bits), q, f, mask;  // |x| = m 2^e, m in [2^63, 2^64)
  int be = (int)(bits >> 52 & 0x7ff), e = be - 1086, neg = (int)(bits >> 63), sticky;
  const binade *at = bin + be;
  if (__builtin_expect(be == 0, 0)) {
    at = bin + entry_of(bits, &m, &e);
    if (hard && at < bin) *hard = 1;
  }
  const binade &b = *at;
  int w = m > b.thr, fb = b.fb[w], s = cut9_digits - 1 - (b.k0 + w);
  int bad = cut9_upper<near>(m, b, w, fb, &q, &f, &mask, &sticky);
  if (__builtin_expect(bad & !b.special, 0)) {
    bad = 0;
    if (hard) *hard = 1;
    if (!b.cut[w]) {  // exact: as computed
    } else if (whole(m, e, s, 1)) {
      q += f == mask;  // the whole number above, or the half
      f = f == mask ? 0 : (mask >> 1) + 1;
      sticky = 0;
    } else {
      bad = !cut9_wide(m, e, s, fb, &q, &f, &sticky);
    }
  }
  round9<near>(L, j, q, f, mask, sticky, b.k0 + w, neg, dir);
  MISC_ASSERT(bad || b.special || (L.q[j] >= cut9_lo && L.q[j] < cut9_hi));
  return !(bad | b.special);
}

// Stage 2: the digits of q[j] and q[j + 1]: the first, d0, and the other
// eight in X as characters, the first of them in its lowest byte; n the
// count of significant digits.  With SSE2 the two share the lanes of one
// register, the last splits in 16-bit lanes, which leaves the one scalar
// multiplier to the cuts (measured faster than the scalar lanes, in
// vectors and more in matrices); the scalar twin follows it.
inline int significant(unsigned nonzero) {  // bit i: digit i + 1 is not 0
  return 64 - __builtin_clzll((uint64_t)nonzero << 1 | 1);
}

#ifdef MISC_SSE2
inline void digits2(line9 &L, int j) {
  MISC_ASSERT(L.q[j] < cut9_hi && L.q[j + 1] < cut9_hi);
  const __m128i m4 = _mm_set1_epi64x(by10k.mul), t4 = _mm_set1_epi64x(10000);
  __m128i q = _mm_loadu_si128((const __m128i *)(L.q + j));
  __m128i h = _mm_srli_epi64(_mm_mul_epu32(q, m4), by10k.shift);  // q / 10^4
  __m128i lo4 = _mm_sub_epi64(q, _mm_mul_epu32(h, t4));
  __m128i d0 = _mm_srli_epi64(_mm_mul_epu32(h, m4), by10k.shift);  // q / 10^8
  __m128i hi4 = _mm_sub_epi64(h, _mm_mul_epu32(d0, t4));
  // 32-bit lanes below 10^4 split into 16-bit lanes below 100 (by100_16:
  // the high half of the product, shifted by 3 more), those into bytes
  // (by10_16: the high half).
  static_assert(by100_16.shift == 16 + 3 && by10_16.shift == 16);
  __m128i x = _mm_or_si128(hi4, _mm_slli_epi64(lo4, 32));
  __m128i y = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi32(by100_16.mul)), 3);
  x = _mm_or_si128(y,
                   _mm_slli_epi32(_mm_sub_epi16(x, _mm_mullo_epi16(y, _mm_set1_epi32(100))), 16));
  y = _mm_mulhi_epu16(x, _mm_set1_epi16(by10_16.mul));
  x = _mm_or_si128(y, _mm_slli_epi16(_mm_sub_epi16(x, _mm_mullo_epi16(y, _mm_set1_epi16(10))), 8));
  unsigned zero = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
  _mm_storeu_si128((__m128i *)(L.X + j), _mm_or_si128(x, _mm_set1_epi8('0')));
  _mm_storeu_si128((__m128i *)(L.d0 + j), _mm_add_epi64(d0, _mm_set1_epi64x('0')));
  L.n[j] = significant(~zero & 0xff);
  L.n[j + 1] = significant(~zero >> 8 & 0xff);
}
#else
// The scalar twin: the same splits in the lanes of a word, the halves,
// quarters and digits in parallel, each lane dividing by 100 (by100_32) and
// by 10 (by10_8) as a multiplication and a shift.  A lane's product stays
// below 2^32 (10^4 times by100_32.mul), so no lane reaches the next.
static_assert((u128)by100_32.limit * by100_32.mul < (u128)1 << 32);
inline void digits2(line9 &L, int j) {
  MISC_ASSERT(L.q[j] < cut9_hi && L.q[j + 1] < cut9_hi);
  for (int i = j; i < j + 2; i++) {
    uint32_t q = (uint32_t)L.q[i], q4 = q / 10000, d0 = q / 100000000;
    uint64_t x = (q4 - d0 * 10000) | (uint64_t)(q - q4 * 10000) << 32;
    uint64_t y = (x * by100_32.mul >> by100_32.shift) & 0x0000007f0000007fULL;
    x = y | (x - y * 100) << 16;
    y = (x * by10_8.mul >> by10_8.shift) & 0x000f000f000f000fULL;
    x = y | (x - y * 10) << 8;
    L.n[i] = 9 - (__builtin_clzll(x | 1) >> 3) - (x == 0);  // the top zero bytes end it
    L.X[i] = x | 0x3030303030303030ULL;
    L.d0[i] = '0' + d0;
  }
}
#endif

}  // namespace misc::detail

#endif
