// fmt.cpp - number formatting for the text writers and the report tool.
//
// fprintf costs about 300 ns for a "%14.9g " element: it parses its format,
// locks the stream and works out the decimal expansion of every number in
// big-number arithmetic.  The routines here give the same characters with
// a few integer operations, in every rounding mode:
// - A finite double is m 2^e exactly.  Its first p significant digits come
//   from V = |x| 10^(p-k), with k = floor(log10 |x|) or one less, as m times
//   the 128-bit significand of 10^(p-k) from tens.h: the upper bits of that
//   192-bit product are the integer part of V, the lower bits its fraction.
//   The integer has p + 1 or p + 2 digits; the last one or two of them, with
//   whether the fraction is zero, decide how the cut to p digits rounds, in
//   the rounding mode in force, as printf rounds its decimal digits.
// - Where the entry of 10^(p-k) is exact (p - k from 0 to 55) all of that is
//   exact.  Elsewhere the entry is short of 10^(p-k) by less than one of its
//   units, so the true product exceeds the computed one by less than m such
//   units: V lies strictly above the computed value, and less than 2^64 units
//   of the fraction above it.  Unless the computed fraction lies within that
//   bound below the next integer, V has the same integer part and a fraction
//   that is not zero; where it does, the number goes to snprintf.
// - "%.*f" of |x| below 2^64 with up to 19 decimals splits x into its integer
//   part and its binary fraction, which times 10^prec is an exact 128-bit
//   product: its upper bits are the decimals, its lower bits the remainder
//   that decides the rounding.
// - Everything else (infinities, not-a-numbers, more digits or larger values
//   than those paths take, and the rare numbers the bound cannot decide) is
//   printed by snprintf, which is exact in every rounding mode.
// No floating-point operation takes part, so nothing depends on the mode but
// the rounding rule, read once for each outbuf.  The writers' elements and
// the report's cells have paths of their own with every constant known: the
// elements of a line are cut first and laid out after, so that the cuts
// overlap in the processor, and both go out as word-wide stores.  Digits go
// two at a time from a table, or eight at a time in the lanes of a word.  A
// differential test holds every routine to snprintf in all four rounding
// modes.
#include "fmt.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tens.h"

namespace misc {

typedef unsigned __int128 u128;

const char *const format = "%14.9g ";

// How a cut rounds the digits it keeps, for one sign in one rounding mode:
// to the nearest (ties to even), away from zero, toward zero; unknown sends
// every number to snprintf.
enum rule { nearest, away, toward, unknown };

outbuf::outbuf(FILE *f) : fp(f) {
  switch (fegetround()) {
    case FE_TONEAREST:
      dir[0] = dir[1] = nearest;
      break;
    case FE_UPWARD:  // a negative value's magnitude rounds down
      dir[0] = away;
      dir[1] = toward;
      break;
    case FE_DOWNWARD:
      dir[0] = toward;
      dir[1] = away;
      break;
    case FE_TOWARDZERO:
      dir[0] = dir[1] = toward;
      break;
    default:
      dir[0] = dir[1] = unknown;
      break;
  }
}

// The stream routines without the stream's lock, which the caller holds.
#ifdef __GLIBC__
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite_unlocked(s, 1, len, fp); }
static void put_plain(const char *s, FILE *fp) { fputs_unlocked(s, fp); }
#else
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite(s, 1, len, fp); }
static void put_plain(const char *s, FILE *fp) { fputs(s, fp); }
#endif

void out_flush(outbuf *o) {
  if (o->n > 0) put_raw(o->buf, o->n, o->fp);
  o->n = 0;
}

void out_text(outbuf *o, const char *s, size_t len) {
  if (len > sizeof o->buf / 2) {  // a long text goes out on its own
    out_flush(o);
    put_raw(s, len, o->fp);
    return;
  }
  memcpy(out_room(o, len), s, len);
  o->n += len;
}

void out_rep(outbuf *o, char c, long long count) {
  const long long most = sizeof o->buf / 2;
  while (count > 0) {
    size_t k = (size_t)(count < most ? count : most);
    memset(out_room(o, k), c, k);
    o->n += k;
    count -= (long long)k;
  }
}

// The plain path: every call is one call of stdio.
void out_str(plainout *o, const char *s) { put_plain(s, o->fp); }
void out_char(plainout *o, char c) { putc_unlocked(c, o->fp); }
void out_rep(plainout *o, char c, long long count) {
  for (; count > 0; count--) putc_unlocked(c, o->fp);
}
void out_int(plainout *o, long long x, int width) { fprintf(o->fp, "%*lld", width, x); }
void out_g(plainout *o, double x, int width, int prec) { fprintf(o->fp, "%*.*g", width, prec, x); }
void out_f(plainout *o, double x, int width, int prec) { fprintf(o->fp, "%*.*f", width, prec, x); }
void out_elem(plainout *o, double x) { fprintf(o->fp, format, x); }
void out_elems(plainout *o, const double *v, int n) {
  for (int i = 0; i < n; i++) {
    fprintf(o->fp, format, v[i]);
    if (i % 5 == 4 && i < n - 1) putc_unlocked('\n', o->fp);
  }
}

// The width printf gives a field: right-aligned in at least width, or
// left-aligned in at least -width (formed in long long: -INT_MIN is not an
// int).
static size_t span(int width) { return (size_t)(width < 0 ? -(long long)width : width); }

// zeros '0's after the len characters of s, the lot placed in a field of
// width as printf places a conversion.  Short right-aligned fields move as
// fixed copies of 32 spaces and 48 characters (s then holds 64 readable
// bytes, as every fast caller's buffer does); the rest go piece by piece.
static void place(outbuf *o, const char *s, size_t len, long long zeros, int width) {
  size_t total = len + (size_t)zeros, w = span(width), pad = w > total ? w - total : 0;
  if (width >= 0 && pad <= 32 && len <= 48 && zeros == 0) {
    char *p = out_room(o, 32 + 48);
    memset(p, ' ', 32);
    memcpy(p + pad, s, 48);
    o->n += pad + len;
    return;
  }
  if (width >= 0) out_rep(o, ' ', (long long)pad);
  out_text(o, s, len);
  out_rep(o, '0', zeros);
  if (width < 0) out_rep(o, ' ', (long long)pad);
}

static void field(outbuf *o, const char *s, size_t len, int width) { place(o, s, len, 0, width); }

// x with "%.*f" (conv 'f') or "%.*g" (conv 'g') by snprintf, placed in
// width.  snprintf rounds in the mode in force, which is the one the outbuf
// read: the mode belongs to the thread, and nothing here changes it.  A
// precision beyond what a double's exact expansion needs adds trailing
// zeros and nothing else: "%.*g" drops them, so 800 digits (more than the
// 767 significant digits a double can have) print the same as any more;
// "%.*f" of a double is exact at 1074 decimals, so past 1100 the rest are
// zeros, appended here.  The text thus fits a fixed buffer for every
// precision, and every width is written piece by piece.
static void exact(outbuf *o, double x, int width, int prec, char conv) {
  char s[1600];  // sign, 309 whole digits, the point and 1100 decimals at most
  long long zeros = 0;
  if (prec < 0) prec = 6;
  if (conv == 'g' && prec > 800) prec = 800;
  if (conv == 'f' && prec > 1100) {
    zeros = std::isfinite(x) ? prec - 1100 : 0;  // none after "inf" or "nan"
    prec = 1100;
  }
  int len = snprintf(s, sizeof s, conv == 'f' ? "%.*f" : "%.*g", prec, x);
  place(o, s, (size_t)len, zeros, width);
}

// "00" to "99": the digits of the numbers below 100, two at a time.
static constexpr struct pairtable {
  char c[200];
  constexpr pairtable() : c() {
    for (int i = 0; i < 100; i++) {
      c[2 * i] = (char)('0' + i / 10);
      c[2 * i + 1] = (char)('0' + i % 10);
    }
  }
} pairs;

static void two(char *s, unsigned v) { memcpy(s, pairs.c + 2 * v, 2); }

// The two digits of v < 100 as a word, the first in its lowest byte.
static inline unsigned pair(unsigned v) {
  uint16_t w;
  memcpy(&w, pairs.c + 2 * v, sizeof w);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap16(w);
#endif
  return w;
}

static const uint64_t pow10[20] = {1ULL,
                                   10ULL,
                                   100ULL,
                                   1000ULL,
                                   10000ULL,
                                   100000ULL,
                                   1000000ULL,
                                   10000000ULL,
                                   100000000ULL,
                                   1000000000ULL,
                                   10000000000ULL,
                                   100000000000ULL,
                                   1000000000000ULL,
                                   10000000000000ULL,
                                   100000000000000ULL,
                                   1000000000000000ULL,
                                   10000000000000000ULL,
                                   100000000000000000ULL,
                                   1000000000000000000ULL,
                                   10000000000000000000ULL};

// Store the 4 bytes of w at p, its lowest byte first.
static inline void store4(char *p, uint32_t w) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  memcpy(p, &w, sizeof w);
}

// Store the 8 bytes of w at p, its lowest byte first.
static inline void store8(char *p, uint64_t w) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  memcpy(p, &w, sizeof w);
}

// The k digits of v < 10^k into s, leading zeros included.
static void digits(char *s, uint64_t v, int k) {
  for (; k >= 2; k -= 2, v /= 100) two(s + k - 2, (unsigned)(v % 100));
  if (k == 1) s[0] = (char)('0' + v);
}

// A finite double's parts: *neg its sign, |x| = *m 2^*e with *m below 2^53.
// 0 for an infinity or a not-a-number.
static inline int split(double x, uint64_t *m, int *e, int *neg) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  int be = (int)(bits >> 52) & 0x7ff, normal = be != 0;
  *neg = (int)(bits >> 63);
  *m = (bits & ((1ULL << 52) - 1)) | (uint64_t)normal << 52;
  *e = be - 1075 + !normal;  // subnormals: -1074
  return be != 0x7ff;
}

// Whether a cut rounds the digits it keeps up under rule dir: r is what it
// drops, h half a unit of the last digit kept, sticky whether anything
// lies below r, and last the last kept digit (its parity breaks ties).  To
// the nearest that is r above h, or r at h with something below or an odd
// last digit: 2r + sticky + odd above 2h, one comparison (2r + sticky + 1
// must fit in U).  Without branches: r, sticky and parity are as good as
// random.
template <class U>
static inline int rounds_up(int dir, U r, U h, int sticky, uint64_t last) {
  if (dir == nearest) return 2 * r + (U)sticky + (U)(last & 1) > 2 * h;
  return (dir == away) & ((r != 0) | sticky);
}

// V = m 2^e 10^s (m in [2^63, 2^64)) from the entry of 10^s, for a V that
// has a top word with fb fraction bits (fb from 1 to 63): *v the integer
// part, *sticky whether a fraction is left.  One word takes the entry's
// upper half alone, one multiplication, exact for s from 0 to 27 (5^s has
// 64 bits or fewer); two take all of it, exact for s from 0 to 55.  An
// inexact entry is short of 10^s, so the true V lies above the computed one
// by less than m units of the lowest word taken: it has a fraction, and the
// same integer part unless the computed fraction lies within m units below
// the next integer, where 0 is returned.
template <int words>
static inline int scale(uint64_t m, int e, int s, uint64_t *v, int *sticky) {
  const tens128 &t = tens(s);
  int fb = -(e + tens_exp2(s)) - 128;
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
  int known = words == 1 ? s >= 0 && s <= 27 : tens_exact(s);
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
static inline int sig(uint64_t m, int e, int p, int dir, uint64_t *d, int *x10) {
  int lz = m >> 52 ? 11 : __builtin_clzll(m);  // 11 for every normal double
  m <<= lz;                                    // m in [2^63, 2^64): |x| in [2^(63+e), 2^(64+e))
  e -= lz;
  int k = ((63 + e) * 78913) >> 18;  // floor(log10 2^(63+e)): |x| / 10^k in [1, 20)
  int s = p - k;
  if (s < tens_min || s > tens_max || dir == unknown) return 0;
  // V in [10^p, 2 10^(p+1)) and m T in [2^190, 2^192) put fb in [2, 60].
  uint64_t v;
  int sticky;
  if (!(p <= 9 ? scale<1>(m, e, s, &v, &sticky) : scale<2>(m, e, s, &v, &sticky))) return 0;
  int wide = v >= pow10[p + 1];  // p + 2 digits: |x| >= 10^(k+1)
  uint64_t q10 = v / 10, q100 = v / 100;
  uint64_t q = wide ? q100 : q10, r = wide ? v - q100 * 100 : v - q10 * 10;
  q += rounds_up<uint64_t>(dir, r, wide ? 50 : 5, sticky, q);
  if (q == pow10[p]) {
    q = pow10[p - 1];  // 9...9 became 10...0
    wide++;
  }
  *d = q;
  *x10 = k + wide;
  return 1;
}

// |x| = m 2^e to prec (0 to 19) decimals, cut as dir says: *ip the integer
// part, *fr the decimals as an integer below 10^prec.  0 when |x| >= 2^64 or
// dir is unknown.
static inline int fixed(uint64_t m, int e, int prec, int dir, uint64_t *ip, uint64_t *fr) {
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
    uint64_t mask = (1ULL << sh) - 1, i = m >> sh, prod = (m & mask) * pow10[prec];
    uint64_t dec = prod >> sh;
    dec += rounds_up<uint64_t>(dir, prod & mask, 1ULL << (sh - 1), 0, prec > 0 ? dec : i);
    int carry = dec == pow10[prec];
    *ip = i + carry;
    *fr = carry ? 0 : dec;
    return 1;
  }
  uint64_t i = sh < 64 ? m >> sh : 0, f = sh < 64 ? m & ((1ULL << sh) - 1) : m;
  u128 prod = (u128)f * pow10[prec];  // below 2^117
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
  if (dec == pow10[prec]) {
    dec = 0;
    i++;
  }
  *ip = i;
  *fr = dec;
  return 1;
}

// "%.*g" of the p-digit d with exponent x10 and sign neg into s: fixed
// notation for exponents from -4 to p - 1, otherwise d.ddde+XX; trailing
// zeros and a bare point dropped.  Its length, 24 at most.
static size_t put_g(char *s, int neg, uint64_t d, int p, int x10) {
  char dg[24];
  digits(dg, d, p);
  int n = p;
  while (n > 1 && dg[n - 1] == '0') n--;
  char *q = s;
  if (neg) *q++ = '-';
  if (x10 < -4 || x10 >= p) {
    *q++ = dg[0];
    if (n > 1) {
      *q++ = '.';
      memcpy(q, dg + 1, n - 1);
      q += n - 1;
    }
    *q++ = 'e';
    *q++ = x10 < 0 ? '-' : '+';
    int a = x10 < 0 ? -x10 : x10;
    if (a >= 100) {
      *q++ = (char)('0' + a / 100);
      a %= 100;
    }
    two(q, a);
    q += 2;
  } else if (x10 >= 0) {
    memcpy(q, dg, x10 + 1);
    q += x10 + 1;
    if (n > x10 + 1) {
      *q++ = '.';
      memcpy(q, dg + x10 + 1, n - x10 - 1);
      q += n - x10 - 1;
    }
  } else {
    *q++ = '0';
    *q++ = '.';
    memset(q, '0', -x10 - 1);
    q += -x10 - 1;
    memcpy(q, dg, n);
    q += n;
  }
  return q - s;
}

void out_g(outbuf *o, double x, int width, int prec) {
  uint64_t m, d;
  int e, neg, x10;
  if (prec < 0) prec = 6;
  if (prec == 0) prec = 1;
  if (!split(x, &m, &e, &neg) || prec > 17) return exact(o, x, width, prec, 'g');
  char s[64];
  if (m == 0) {
    memcpy(s, "-0", 2);
    return field(o, s + 1 - neg, 1 + neg, width);
  }
  if (!sig(m, e, prec, o->dir[neg], &d, &x10)) return exact(o, x, width, prec, 'g');
  field(o, s, put_g(s, neg, d, prec, x10), width);
}

// The count of decimal digits of v, 1 for 0: about log10 from the bit
// length, then one comparison (v | 1 has as many digits as v).
static inline int decimal_digits(uint64_t v) {
  v |= 1;
  int t = (64 - __builtin_clzll(v)) * 1233 >> 12;  // digits of 2^(bits-1), or one less
  return t + (t < 20 && v >= pow10[t]);
}

void out_f(outbuf *o, double x, int width, int prec) {
  uint64_t m, ip, fr;
  int e, neg;
  if (prec < 0) prec = 6;
  if (!split(x, &m, &e, &neg) || prec > 19 || !fixed(m, e, prec, o->dir[neg], &ip, &fr))
    return exact(o, x, width, prec, 'f');
  int len = neg + decimal_digits(ip) + (prec > 0 ? prec + 1 : 0);  // 41 at most
  if ((unsigned)width > 32) {                                      // a field of any width
    char s[96], *t = s + 48 - len;
    t[0] = '-';
    digits(t + neg, ip, len - neg - (prec > 0 ? prec + 1 : 0));
    if (prec > 0) {
      t[len - prec - 1] = '.';
      digits(t + len - prec, fr, prec);
    }
    return field(o, t, len, width);
  }
  // Straight into the block, placed from the field's end: the sign first,
  // where the whole part's first digit covers it for a value that is not
  // negative; then the whole part, below 1000 as one word of its digits
  // (the bytes past them land where the point and the decimals go next).
  int end = len > width ? len : width, nd = len - neg - (prec > 0 ? prec + 1 : 0);
  char *p = out_room(o, 32 + 48), *t = p + end - prec, *w = t - (prec > 0) - nd;
  memset(p, ' ', 32);
  p[end - len] = '-';
  if (ip < 1000) {
    unsigned h = (unsigned)ip * 41 >> 12, r = (unsigned)ip - 100 * h, u = r * 103 >> 10;
    uint32_t word = ('0' + h) | ('0' + u) << 8 | ('0' + r - 10 * u) << 16;
    store4(w, word >> (8 * (3 - nd)));  // ip / 100 and r / 10 as products, exact here
  } else {
    digits(w, ip, nd);
  }
  if (prec > 0) {
    t[-1] = '.';
    if (prec == 1)
      t[0] = (char)('0' + fr);
    else
      digits(t, fr, prec);
  }
  o->n += end;
}

// " %*.*f" of x with prec (1 or 3) decimals in a width of 16 or less at p,
// where 64 bytes are free, for the common values of the report's cells:
// zero, or a whole part, rounded, below 1000 and |x| from 2^-11, where the
// fraction has 63 bits or fewer: below 2^53 times 10^prec, it fits a word
// with a bit to spare.  The end of what was written; null for any other
// value, which
// out_f then prints.  The same cut as fixed, with every constant known and
// the rounding mode's kind (near: to the nearest; else directed, by the
// rule of the sign) fixed for a run of cells, and the same placing as
// out_f.
template <int prec, bool near>
static inline char *cellf(char *p, double x, int width, const int *dir) {
  const uint64_t scale = prec == 1 ? 10 : 1000;
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  int neg = (int)(bits >> 63), sh = 1075 - (int)(bits >> 52 & 0x7ff);  // bits of fraction
  uint64_t m = (bits & ((1ULL << 52) - 1)) | 1ULL << 52;
  if (bits << 1 == 0) m = 0, sh = 1;             // zero
  if ((unsigned)(sh - 1) >= 63) return nullptr;  // sh from 1 to 63
  uint64_t mask = (1ULL << sh) - 1, ip = m >> sh, prod = (m & mask) * scale, fr = prod >> sh;
  uint64_t rem = prod & mask;
  if (near)  // 2 rem + odd above 2^sh: above half, or at half with an odd last digit
    fr += 2 * rem + (fr & 1) > mask + 1;
  else
    fr += (dir[neg] == away) & (rem != 0);
  if (fr == scale) fr = 0, ip++;
  if (ip >= 1000) return nullptr;
  int nd = 1 + (ip >= 10) + (ip >= 100), len = neg + nd + 1 + prec, end = len > width ? len : width;
  unsigned h = (unsigned)ip * 41 >> 12;  // ip / 100, exact below 1000
  uint32_t word = ('0' + h) | pair((unsigned)ip - 100 * h) << 8;
  memset(p, ' ', 32);
  p[end - len + 1] = '-';  // covered by the first digit unless negative
  char *t = p + 1 + end - prec;
  store4(t - 1 - nd, word >> (8 * (3 - nd)));  // the digits; the point and decimals cover the rest
  t[-1] = '.';
  if (prec == 1) {
    t[0] = (char)('0' + fr);
  } else {
    unsigned fh = (unsigned)fr * 41 >> 12;
    t[0] = (char)('0' + fh);
    two(t + 1, (unsigned)fr - 100 * fh);
  }
  return p + 1 + end;
}

// The cells with prec (1 or 3) decimals in widths of 16 or less, by cellf
// where it can and by out_f elsewhere.
template <int prec, bool near>
static void cells_of(outbuf *o, const double *const *v, int k, int n, const int *width) {
  const int dir[2] = {o->dir[0], o->dir[1]};  // locals: char stores cannot touch them
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) {
      double x = v[r][j];
      char *end = cellf<prec, near>(out_room(o, 64), x, width[r], dir);
      if (end != nullptr) {
        o->n = end - o->buf;
        continue;
      }
      out_char(o, ' ');
      out_f(o, x, width[r], prec);
    }
}

void out_cells(outbuf *o, const double *const *v, int k, int n, const int *width, int prec) {
  int fast = o->dir[0] != unknown && (prec == 1 || prec == 3);
  for (int r = 0; r < k; r++) fast &= (unsigned)width[r] <= 16;
  int near = o->dir[0] == nearest;
  if (fast && prec == 1)
    return near ? cells_of<1, true>(o, v, k, n, width) : cells_of<1, false>(o, v, k, n, width);
  if (fast && prec == 3)
    return near ? cells_of<3, true>(o, v, k, n, width) : cells_of<3, false>(o, v, k, n, width);
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) {
      out_char(o, ' ');
      out_f(o, v[r][j], width[r], prec);
    }
}

void out_cells(plainout *o, const double *const *v, int k, int n, const int *width, int prec) {
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) fprintf(o->fp, " %*.*f", width[r], prec, v[r][j]);
}

void out_int(outbuf *o, long long x, int width) {
  char s[64];
  char *end = std::to_chars(s, s + sizeof s, x).ptr;
  field(o, s, end - s, width);
}

// The eight digits of v < 10^8 as the bytes of a word, the first digit in
// its lowest byte: the halves, quarters and digits are split in parallel,
// each lane dividing by 100 and by 10 as a multiplication and a shift
// (exact for lanes below 10^4 and below 100).
static inline uint64_t eight_word(uint32_t v) {
  uint64_t x = v / 10000 | (uint64_t)(v % 10000) << 32;
  uint64_t y = (x * 10486 >> 20) & 0x0000007f0000007fULL;
  x = y | (x - y * 100) << 16;
  y = (x * 103 >> 10) & 0x000f000f000f000fULL;
  x = y | (x - y * 10) << 8;
  return x | 0x3030303030303030ULL;
}

// The count of '0's that end the eight digits of w, a word of eight_word.
static inline int trailing_zeros(uint64_t w) {
  w ^= 0x3030303030303030ULL;  // a zero byte for each '0'; the last digit is the top byte
  return w ? __builtin_clzll(w) / 8 : 8;
}

// One element cut to nine digits and written out left-aligned: text holds
// its len characters (16 at most) and room for the word-wide stores that
// form them, but for the exponent form's suffix, the word sfx, which goes
// at sx (past the text's end in the other forms); len is undecided for a
// number that the exact path prints (not finite, or the bound cannot
// decide).
struct cut {
  char text[32];
  uint64_t sfx;
  int sx, len;
};

const int undecided = 0;

// x cut to nine digits under the rounding rules dir, its text in *c, in
// one of three forms: fixed notation with an exponent x10 from 0 to 8 (the
// digits, then the digits after the point over the point's place, one
// place on), the exponent form (the first digit, the point, the others,
// and the exponent as the suffix), and fixed notation below exponent 0
// (the digits after "0.000").  The digits are a byte f and the word w of
// the other eight, built in registers and stored as whole words.  Where
// every store goes follows from the exponent and the sign alone, never
// from the count of digits, which comes last: a store whose place waits on
// it holds back the loads behind it (measured: a quarter of the time of
// an element in the exponent form).
static inline void cut9(double x, const int *dir, cut *c) {
  uint64_t m, d;
  int e, neg, x10;
  c->len = undecided;
  c->sfx = 0;  // a suffix in the exponent form alone
  if (!split(x, &m, &e, &neg)) return;
  char *t = c->text;
  t[0] = '-';  // kept for a negative value, else covered
  t += neg;
  if (m == 0) {
    t[0] = '0';
    c->len = c->sx = neg + 1;
    return;
  }
  if (!sig(m, e, 9, dir[neg], &d, &x10)) return;
  char f = (char)('0' + d / 100000000);
  uint64_t w = eight_word((uint32_t)(d % 100000000));
  int n = 9 - trailing_zeros(w);  // significant digits
  // One test a form, each over an unsigned range: the sign of x10 alone is
  // as good as random in the exponent form.
  if ((unsigned)x10 < 9) {  // ddd[.ddd]
    int whole = x10 + 1;
    t[0] = f;
    store8(t + 1, w);
    t[whole] = '.';
    store8(t + whole + 1, w >> (8 * x10 & 63));  // no digit follows at 9
    c->len = c->sx = neg + whole + (n > whole ? n - whole + 1 : 0);
  } else if ((unsigned)(x10 + 4) < 4) {  // 0.000ddd
    store8(t, 0x3030303030302e30ULL);    // "0.000000"
    t[1 - x10] = f;
    store8(t + 2 - x10, w);
    c->len = c->sx = neg + 1 - x10 + n;
  } else {  // d[.ddd]e+XX
    unsigned a = x10 < 0 ? -x10 : x10, big = a >= 100;
    uint64_t ds = big ? ('0' + a / 100) | pair(a % 100) << 8 : pair(a);
    int body = n > 1 ? n + 1 : 1;
    t[0] = f;
    t[1] = '.';
    store8(t + 2, w);
    c->sfx = 'e' | (x10 < 0 ? '-' : '+') << 8 | ds << 16;
    c->sx = neg + body;
    c->len = neg + body + 4 + big;
  }
}

// The element c with "%14.9g " at p, where 64 bytes are free; the end of
// its field.  Fixed-size copies may write past the field's end, within the
// 64 bytes; the next field, or the block's end, covers what they leave.
// The text is read back as one word a while after cut9 stored it in
// pieces, by when those stores have left the store buffer.
static inline char *lay9(char *p, const cut &c) {
  int end = c.len < 14 ? 14 : c.len;
  memset(p, ' ', 16);
  p += end - c.len;
  memcpy(p, c.text, 16);
  store8(p + c.sx, c.sfx);  // no suffix outside the exponent form: covered by the space
  p[c.len] = ' ';
  return p + c.len + 1;
}

void out_elem(outbuf *o, double x) {
  cut c;
  cut9(x, o->dir, &c);
  if (c.len == undecided) {
    exact(o, x, 14, 9, 'g');
    out_char(o, ' ');
    return;
  }
  char *p = out_room(o, 64);
  o->n = lay9(p, c) - o->buf;
}

// A line at a time: first every element of the line is cut and measured,
// then all are laid out.  The cuts are independent of one another and of
// the output, so the processor overlaps them, and each field's place
// follows from the lengths alone; one element's cut and layout in a row
// would form a chain too long for it to reach past.
void out_elems(outbuf *o, const double *v, int n) {
  const int dir[2] = {o->dir[0], o->dir[1]};  // locals: char stores cannot touch them
  for (int i = 0; i < n; i += 5) {
    int k = n - i < 5 ? n - i : 5;
    cut c[5];
    for (int j = 0; j < k; j++) cut9(v[i + j], dir, &c[j]);
    char *p = out_room(o, 64 * 5 + 1);
    for (int j = 0; j < k; j++) {
      if (c[j].len != undecided) {
        p = lay9(p, c[j]);
        continue;
      }
      o->n = p - o->buf;
      exact(o, v[i + j], 14, 9, 'g');
      out_char(o, ' ');
      p = out_room(o, 64 * 5 + 1);
    }
    if (i + k < n) *p++ = '\n';
    o->n = p - o->buf;
  }
}

}  // namespace misc
