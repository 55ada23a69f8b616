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
// the report's cells have paths of their own with every constant known.  The
// elements go a line at a time through stages (below, before out_elems):
// their power of ten comes from a table by the binary exponent, chosen so
// that the product has exactly nine digits before its point; the digits of
// two elements share the lanes of one register; each field is stored in
// word-wide pieces at places that a table gives for every form.  A
// differential test holds every routine to snprintf in all four rounding
// modes.
#include "fmt.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "stream.h"
#include "tens.h"

namespace misc::detail {

typedef unsigned __int128 u128;

const char *const format = "%14.9g ";

// How a cut rounds the digits it keeps, for one sign in one rounding mode:
// to the nearest (ties to even), away from zero, toward zero; unknown sends
// every number to snprintf.
enum rule { nearest, away, toward, unknown };

outbuf::outbuf(FILE *f) : fp(f), cap(sizeof own), buf(own) {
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

// ---- The block and text writes, the one place that depends on the C library ----
// The caller holds the stream's lock (streamlock), so the writes need no
// lock of their own: glibc's fwrite_unlocked and fputs_unlocked skip it,
// which saves a lock a block and a lock a text on the plain path.  They
// are extensions beyond POSIX; elsewhere, and in the portable build, plain
// fwrite and fputs take the recursive lock once more and give the same
// results.  (putc_unlocked, used below, is POSIX.)
#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite_unlocked(s, 1, len, fp); }
static void put_plain(const char *s, FILE *fp) { fputs_unlocked(s, fp); }
#else
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite(s, 1, len, fp); }
static void put_plain(const char *s, FILE *fp) { fputs(s, fp); }
#endif
// ----

outbuf::~outbuf() {
  if (buf != own) free(buf);
}

// The files a writer makes are mostly rewritten in place, and the file
// system's cost grows with the count of writes: rewriting a 30 MB file on
// ext4, with its truncation and write-back, took 24 ns per 15 bytes in
// writes of 64 KiB, 12.4 in writes of 1 MiB (in tmpfs 9 either way).  A
// writer with much to write thus gathers it in a block of 1 MiB, from the
// heap since a thread's stack may be small.
void out_reserve(outbuf *o, size_t total) {
  const size_t most = 1 << 20;
  if (o->n > 0 || o->buf != o->own || total <= sizeof o->own) return;
  size_t size = total < most ? total : most;
  char *b = (char *)malloc(size);
  if (b == nullptr) return;  // the own block serves, in smaller writes
  o->buf = b;
  o->cap = size;
}

void out_flush(outbuf *o) {
  if (o->n > 0) put_raw(o->buf, o->n, o->fp);
  o->n = 0;
}

// A long text goes out on its own, after what the block holds.
void out_long(outbuf *o, const char *s, size_t len) {
  out_flush(o);
  put_raw(s, len, o->fp);
}

void out_rep(outbuf *o, char c, long long count) {
  const long long most = (long long)(o->cap / 2);
  while (count > 0) {
    size_t k = (size_t)(count < most ? count : most);
    memset(out_room(o, k), c, k);
    o->n += k;
    count -= (long long)k;
  }
}

// The plain path: every call is one call of stdio.
void out_str(stdioout *o, const char *s) { put_plain(s, o->fp); }
void out_char(stdioout *o, char c) { putc_unlocked(c, o->fp); }
void out_rep(stdioout *o, char c, long long count) {
  for (; count > 0; count--) putc_unlocked(c, o->fp);
}
void out_int(stdioout *o, long long x, int width) { fprintf(o->fp, "%*lld", width, x); }
void out_g(stdioout *o, double x, int width, int prec) {
  cform c;
  fprintf(o->fp, "%*.*g", width, prec, x);
}
void out_f(stdioout *o, double x, int width, int prec) {
  cform c;
  fprintf(o->fp, "%*.*f", width, prec, x);
}
void out_elem(stdioout *o, double x) {
  cform c;
  fprintf(o->fp, format, x);
}
void out_elems(stdioout *o, const double *v, int n) {
  cform c;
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
  cform c;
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

// The k digits of v < 10^k into s, leading zeros included.
static void digits(char *s, uint64_t v, int k) {
  for (; k >= 2; k -= 2, v /= 100) two(s + k - 2, (unsigned)(v % 100));
  if (k == 1) s[0] = (char)('0' + v);
}

// A finite double's parts: *neg its sign, |x| = *m 2^*e with *m below 2^53.
// 0 for an infinity or a not-a-number.
static inline int split(double x, uint64_t *m, int *e, int *neg) {
  uint64_t bits = bits_of(x);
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
  return t + (t < 20 && v >= int_tens[t]);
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

// The cut of a report's cell, " %*.1f" of the double with bits, for its
// common values: zero, or |x| from 2^-11 to below 1000 after rounding, in
// the binades from 2^-11 to 2^10.  The same cut as fixed, with every
// constant known and the rounding mode's kind (near: to the nearest; else
// directed, by the rule of the sign) fixed for a run of cells: with |x| =
// m 2^(b-1075) in binade b, 10 |x| = m 20 2^(b-1012) / 2^64, so the
// product of m and 20 2^(b-1012) (below 2^75) has the tenths in its upper
// word and the exact remainder, scaled to 2^64, in its lower word; no
// shift by a count of bits.  *q the value in tenths, rounded, below 10000,
// and *neg its sign.  0 for any other value, which out_f then prints.
template <bool near>
static inline int cellcut(uint64_t bits, const int *dir, uint32_t *q, int *neg) {
  unsigned b = (unsigned)(bits >> 52 & 0x7ff) - 1012;
  *neg = (int)(bits >> 63);
  if (b > 20) {  // zero prints as 0.0
    *q = 0;
    return bits << 1 == 0;
  }
  uint64_t m = (bits & ((1ULL << 52) - 1)) | 1ULL << 52;
  u128 prod = (u128)m * (20ULL << b);
  uint64_t v = (uint64_t)(prod >> 64), rem = (uint64_t)prod;
  if (near)  // above half, or at half with an odd last digit
    v += rem > (1ULL << 63) - (v & 1);
  else
    v += (dir[*neg] == away) & (rem != 0);
  *q = (uint32_t)v;
  return v < 10000;
}

// The whole cells with one decimal for one lead, the least count of
// characters of the sign and the whole part: 4 in a field of width 6, 2 in
// one of 4.  cellwords<lead>.w[q / 10][neg] holds the space before the
// field, the sign and the digits right-aligned in lead characters (or
// more), the point and a '0' for the decimal, and in its top byte the
// place of that '0' in bits.  A field is at most 7 characters, so the top
// byte lands past it, where the next cell or the end of the block covers
// it.  16 KiB a lead.
template <int lead>
struct cellwords {
  uint64_t w[1000][2];
  constexpr cellwords() : w() {
    for (int neg = 0; neg < 2; neg++)
      for (int i = 0; i < 1000; i++) {
        char s[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        int nd = 1 + (i >= 10) + (i >= 100), used = neg + nd, at = used > lead ? used : lead;
        for (int k = 0, v = i; k < nd; k++, v /= 10) s[at - k] = (char)('0' + v % 10);
        if (neg) s[at - nd] = '-';
        s[at + 1] = '.';
        s[at + 2] = '0';
        uint64_t e = (uint64_t)(8 * (at + 2)) << 56;
        for (int k = 0; k < 7; k++) e |= (uint64_t)(unsigned char)s[k] << (8 * k);
        w[i][neg] = e;
      }
  }
};

template <int lead>
static constexpr cellwords<lead> cells_by_lead;

// One cell of a row with lead, the double with bits, at p, where 64 bytes
// are free: one load, one addition and one store.  1 with p moved past it,
// or 0 for a value that cellcut leaves to out_f, with p where it was (and
// bytes past p written).  Every cell of lead 4 is 7 characters wide.
template <int lead, bool near>
static inline int cellw(char *&p, uint64_t bits, const int *dir) {
  uint32_t q;
  int neg;
  int ok = cellcut<near>(bits, dir, &q, &neg);
  uint32_t ip = q / 10, fr = q - ip * 10;
  uint64_t e = cells_by_lead<lead>.w[ok ? ip : 0][neg];
  int at = lead == 4 ? 48 : (int)(e >> 56);
  store8(p, e + ((uint64_t)fr << at));
  p += ok ? (at >> 3) + 1 : 0;
  return ok;
}

// The cells with one decimal of the rows whose leads are L, by cellw.  The
// rows' places are locals, which the stores of characters cannot touch, and
// the place of the next cell stays in a register, with the room checked
// once for a run of columns.  The cells of a column go without a branch
// between them; a column with a value that cellcut leaves is written again,
// cell by cell through out_f, from v: with row read only at known places,
// the compiler keeps its pointers apart, where a copy of two of them in
// one 16-byte load waited for the two stores of the caller that had just
// made v (measured: 1.9 ms less for 100000 verbose rows of one column).
// Measured: 3.7 ns a cell of a verbose row, against 7.9 with the digits of
// each cell formed one by one and stored in pieces, 8.0 with the sign and
// the digits of the whole part looked up as four characters and placed by
// their count, and 4.2 with the cut's shift by a count of bits (a scale
// looked up by the binade in place of the shift 20 << b measured 20%
// slower: the cut's chain grew by a load).
template <bool near, int... L>
static void words_of(outbuf *o, const double *const *v, int n, const int *width) {
  const int K = sizeof...(L);
  const int dir[2] = {o->dir[0], o->dir[1]};
  const double *row[K];
  for (int r = 0; r < K; r++) row[r] = v[r];
  const int run = 128;  // columns of K cells of 7 characters at most a check
  int j = 0;
  while (j < n) {
    int end = n - j < run ? n : j + run;
    char *p = out_room(o, run * K * 7 + 64);
    for (; j < end; j++) {
      char *col = p;
      int ok = 1, r = 0;
      ((ok &= cellw<L, near>(p, bits_of(row[r++][j]), dir)), ...);
      if (__builtin_expect(ok, 1)) continue;
      o->n = col - o->buf;
      for (r = 0; r < K; r++) {
        out_char(o, ' ');
        out_f(o, v[r][j], width[r], 1);
      }
      p = out_room(o, run * K * 7 + 64);  // out_f may have flushed
    }
    o->n = p - o->buf;
  }
}

// The report's rows take words_of: " %6.1f" alone, or with two of " %4.1f"
// after it; every other row goes cell by cell through out_f.
void out_cells(outbuf *o, const double *const *v, int k, int n, const int *width, int prec) {
  int words = o->dir[0] != unknown && prec == 1 && k >= 1 && width[0] == 6;
  int near = o->dir[0] == nearest;
  if (words && k == 1)
    return near ? words_of<true, 4>(o, v, n, width) : words_of<false, 4>(o, v, n, width);
  if (words && k == 3 && width[1] == 4 && width[2] == 4)
    return near ? words_of<true, 4, 2, 2>(o, v, n, width)
                : words_of<false, 4, 2, 2>(o, v, n, width);
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) {
      out_char(o, ' ');
      out_f(o, v[r][j], width[r], prec);
    }
}

void out_cells(stdioout *o, const double *const *v, int k, int n, const int *width, int prec) {
  cform c;
  for (int j = 0; j < n; j++)
    for (int r = 0; r < k; r++) fprintf(o->fp, " %*.*f", width[r], prec, v[r][j]);
}

// The digits of each number below 1000 in a word of four characters, the
// first in its lowest byte: spaced3[i] right-aligned after spaces, zeros3[i]
// with leading zeros (and a '0' after them).
static constexpr struct groupstable {
  uint32_t spaced3[1000], zeros3[1000];
  constexpr groupstable() : spaced3(), zeros3() {
    for (int i = 0; i < 1000; i++) {
      uint32_t d[3] = {'0' + (uint32_t)i / 100, '0' + (uint32_t)i / 10 % 10,
                       '0' + (uint32_t)i % 10};
      if (i < 100) d[0] = ' ';
      if (i < 10) d[1] = ' ';
      spaced3[i] = ' ' | d[0] << 8 | d[1] << 16 | d[2] << 24;
      zeros3[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16 | '0' << 24;
    }
  }
} groups;

// "%*lld" of x from 0 to 999999 in a width of 16 or less, the items and
// ranks of the report's rows: the digits, right-aligned in a word of 4
// characters below 1000 and of 7 above, after spaces, stored where the
// field ends, or with the spaces that the field has no room for shifted
// out (measured: 4.3 ns an int, against 14.5 through to_chars and place).
static void small_int(outbuf *o, uint32_t x, int width) {
  uint32_t hi = x / 1000, lo = x - hi * 1000;
  uint64_t w =
      hi == 0 ? groups.spaced3[lo] : groups.spaced3[hi] | (uint64_t)groups.zeros3[lo] << 32;
  int b = hi == 0 ? 4 : 7,
      used = hi == 0 ? 1 + (lo >= 10) + (lo >= 100) : 4 + (hi >= 10) + (hi >= 100);
  int end = used > width ? used : width;
  char *p = out_room(o, 32);
  if (end >= b) {
    memset(p, ' ', 16);
    store8(p + end - b, w);
  } else {
    store8(p, w >> (8 * (b - end)));  // only spaces go
  }
  o->n += end;
}

void out_int(outbuf *o, long long x, int width) {
  if ((unsigned long long)x < 1000000 && (unsigned)width <= 16)
    return small_int(o, (uint32_t)x, width);
  char s[64];
  char *end = std::to_chars(s, s + sizeof s, x).ptr;
  field(o, s, end - s, width);
}

// The elements of the writers, "%14.9g ", a line of up to five at a time
// in three stages, each over the whole line before the next begins:
//   1. cut9: each x cut to its nine significant digits q, with the
//      decimal exponent x10 of the first;
//   2. digits2: the digits of two elements at a time as characters;
//   3. a layout: each field stored at its place.
// An element's work is a chain of some 100 cycles; run element after
// element, the processor's window holds little more than one of them,
// while in stages every step finds its inputs made a stage before
// (measured: 13 to 16 ns an element, against 33 with each element taken
// through the three stages in turn).

// For each binary exponent be of a double (its 11 bits): k0 =
// floor(log10 2^(be-1023)), and thr, the largest significand m (the 53
// bits at the top of a word, the leading one included) whose value lies
// below 10^(k0+1), so that k = floor(log10 |x|) is k0, or k0 + 1 above thr;
// and for both k, the upper word t of the entry of 10^(8-k), the count fb
// of fraction bits that m t leaves in its top word, and whether t is cut.
// Then |x| 10^(8-k) has exactly nine digits before its point, and the cut
// needs neither the arithmetic that finds k nor a division.  special marks
// zeros, subnormals, infinities and not-a-numbers, which out_one prints.
struct binade {
  uint64_t thr, t[2];
  int16_t k0;
  uint8_t fb[2], cut[2], special;
};

// The table, made on first use (64 KiB; a line touches the entries of its
// elements' binades alone).
static const binade *binades() {
  static const struct table {
    binade b[2048];
    table() {
      for (int be = 0; be < 2048; be++) {
        int e = be - 1086, k0 = ((63 + e) * 78913) >> 18, q = k0 + 1;
        // 10^q / 2^e = T 2^-sh with T = hi 2^64 + lo in [2^127, 2^128), cut
        // toward zero.  10^q lies above 2^(63+e), so sh is 64 at most; at 64
        // hi is the integer part, the threshold itself unless 10^q is a
        // whole multiple of 2^e; below 64, 10^q lies past the binade.
        int sh = e - tens_exp2(q);
        binade &c = b[be];
        c.thr = sh == 64 ? tens(q).hi - (tens_exact(q) && tens(q).lo == 0) : ~0ULL;
        c.k0 = (int16_t)k0;
        c.special = be == 0 || be == 2047;
        for (int w = 0; w < 2; w++) {
          int s = 8 - (k0 + w);
          c.t[w] = tens(s).hi;
          c.fb[w] = (uint8_t)(-(e + tens_exp2(s)) - 128);  // 32 to 38
          c.cut[w] = !(s >= 0 && s <= 27);                 // 5^s has more than 64 bits
        }
      }
    }
  } all;
  return all.b;
}

// What the stages pass on, for the elements j of a line; the sixth place
// is the partner of a fifth element in digits2.
struct line9 {
  uint64_t q[6], X[6], d0[6];
  int neg[6], x10[6], n[6];
};

// Stage 1: the element with bits cut to nine digits as dir says (to the
// nearest when near): L.q[j] in [10^8, 10^9), L.x10[j] and L.neg[j].  0
// for a special element, or one that the bound cannot decide.
template <bool near>
static inline int cut9(line9 &L, int j, uint64_t bits, const binade *bin, const int *dir) {
  const binade &b = bin[bits >> 52 & 0x7ff];
  int neg = (int)(bits >> 63);
  uint64_t m = bits << 11 | 1ULL << 63;  // |x| = m 2^e, m in [2^63, 2^64)
  int w = m > b.thr, fb = b.fb[w];
  u128 pr = (u128)m * b.t[w];
  uint64_t w2 = (uint64_t)(pr >> 64), w1 = (uint64_t)pr, mask = (1ULL << fb) - 1, f = w2 & mask;
  uint64_t q = w2 >> fb;              // the integer part; f and w1 the fraction
  int sticky = (w1 != 0) | b.cut[w];  // a cut t leaves a fraction below w1 too
  // A cut t leaves the product short of the true one by less than m units
  // of w1: undecided when adding them could carry into the half or into q.
  // (With an exact t the product is exact; the test, kept free of a
  // branch, then only sends a rare few more numbers to out_one.)
  uint64_t sum;
  int bad = __builtin_add_overflow(w1, m, &sum) & ((f & mask >> 1) == mask >> 1);
  if (near)  // 2f + sticky + odd above 2^fb, as rounds_up decides
    q += 2 * f + (uint64_t)sticky + (q & 1) > mask + 1;
  else
    q += (dir[neg] == away) & ((f != 0) | sticky);
  int carry = q == 1000000000;  // 9...9 became 10...0
  L.q[j] = carry ? 100000000 : q;
  L.x10[j] = b.k0 + w + carry;
  L.neg[j] = neg;
  return !(bad | b.special);
}

// Stage 2: the digits of q[j] and q[j + 1]: the first, d0, and the other
// eight in X as characters, the first of them in its lowest byte; n the
// count of significant digits.  With SSE2 the two share the lanes of one
// register, the last splits in 16-bit lanes, which leaves the one scalar
// multiplier to the cuts (measured: 0.7 ns an element less in vectors, 1.7
// in matrices, than the scalar lanes below).
static inline int significant(unsigned nonzero) {  // bit i: digit i + 1 is not 0
  return 64 - __builtin_clzll((uint64_t)nonzero << 1 | 1);
}

#ifdef MISC_SSE2
static inline void digits2(line9 &L, int j) {
  const __m128i m4 = _mm_set1_epi64x(0xd1b71759), t4 = _mm_set1_epi64x(10000);
  __m128i q = _mm_loadu_si128((const __m128i *)(L.q + j));
  __m128i h = _mm_srli_epi64(_mm_mul_epu32(q, m4), 45);  // q / 10^4: exact below 2^32
  __m128i lo4 = _mm_sub_epi64(q, _mm_mul_epu32(h, t4));
  __m128i d0 = _mm_srli_epi64(_mm_mul_epu32(h, m4), 45);  // q / 10^8
  __m128i hi4 = _mm_sub_epi64(h, _mm_mul_epu32(d0, t4));
  // 32-bit lanes below 10^4 split into 16-bit lanes below 100 (x 5243 >>
  // 19 is x / 100 there), those into bytes (x 6554 >> 16 is x / 10).
  __m128i x = _mm_or_si128(hi4, _mm_slli_epi64(lo4, 32));
  __m128i y = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi32(5243)), 3);
  x = _mm_or_si128(y,
                   _mm_slli_epi32(_mm_sub_epi16(x, _mm_mullo_epi16(y, _mm_set1_epi32(100))), 16));
  y = _mm_mulhi_epu16(x, _mm_set1_epi16(6554));
  x = _mm_or_si128(y, _mm_slli_epi16(_mm_sub_epi16(x, _mm_mullo_epi16(y, _mm_set1_epi16(10))), 8));
  unsigned zero = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
  _mm_storeu_si128((__m128i *)(L.X + j), _mm_or_si128(x, _mm_set1_epi8('0')));
  _mm_storeu_si128((__m128i *)(L.d0 + j), _mm_add_epi64(d0, _mm_set1_epi64x('0')));
  L.n[j] = significant(~zero & 0xff);
  L.n[j + 1] = significant(~zero >> 8 & 0xff);
}
#else
// The same splits in the lanes of a word: the halves, quarters and digits
// in parallel, each lane dividing by 100 and by 10 as a multiplication
// and a shift.
static inline void digits2(line9 &L, int j) {
  for (int i = j; i < j + 2; i++) {
    uint32_t q = (uint32_t)L.q[i], q4 = q / 10000, d0 = q / 100000000;
    uint64_t x = (q4 - d0 * 10000) | (uint64_t)(q - q4 * 10000) << 32;
    uint64_t y = (x * 10486 >> 20) & 0x0000007f0000007fULL;
    x = y | (x - y * 100) << 16;
    y = (x * 103 >> 10) & 0x000f000f000f000fULL;
    x = y | (x - y * 10) << 8;
    L.n[i] = 9 - (__builtin_clzll(x | 1) >> 3) - (x == 0);  // the top zero bytes end it
    L.X[i] = x | 0x3030303030303030ULL;
    L.d0[i] = '0' + d0;
  }
}
#endif

// Stage 3: the field of element j at p, where 32 bytes are free; the end
// of its field, past its space.  The text, right-aligned in 14 (or as long
// as it is), is stored in word-wide pieces that may reach past the field,
// within the 32 bytes; the next field, or the block's end, covers what
// they leave.  A line of one form has a layout of its own; a line of mixed
// forms takes lay9, which writes every form with one sequence of stores,
// its places from a table, since a test of the form as good as random
// costs more than the stores it saves (measured: 0.6 ns an element).

// Where the pieces of an element go, for each decimal exponent x10 of its
// first digit.  After the sign, the text at t is written as: "0.000000" at
// t, the first digit at t[fa], the other eight X at t + fa + 1, '.' at
// t[pt], X >> sy at t + ya, and the suffix sfx at t + lead + asx, with
// length lead + alen, where lead is n + 1 for n significant digits above
// w, else w.  That is, in
//   fixed notation (x10 0 to 8): the digits, then the point after x10 + 1
//     of them, and the digits after it once more, one place on;
//   "0.000ddd" (x10 -4 to -1): the digits after -x10 zeros;
//   the exponent form: the digits, the point over the second, the digits
//     after it once more, one place on, and "e+XX" after the last
//     significant digit.
struct place9 {
  uint64_t sfx;
  int8_t fa, pt, ya, sy, w, asx, alen;
};

const int x10_min = -310, x10_max = 310;  // normal doubles: -308 to 308

static constexpr struct place9table {
  place9 e[x10_max - x10_min + 1];
  constexpr place9table() : e() {
    for (int x10 = x10_min; x10 <= x10_max; x10++) {
      place9 &c = e[x10 - x10_min];
      if (x10 >= 0 && x10 <= 8) {
        int whole = x10 + 1;
        c = {0, 0, (int8_t)whole, (int8_t)(whole + 1), (int8_t)(8 * x10 & 63), (int8_t)whole, 0, 0};
      } else if (x10 >= -4 && x10 < 0) {
        int z = -x10;
        c = {0, (int8_t)(z + 1), 1, (int8_t)(z + 2), 0, 0, (int8_t)z, (int8_t)z};
      } else {
        int a = x10 < 0 ? -x10 : x10, at = 16;
        uint64_t sfx = 'e' | (uint64_t)(x10 < 0 ? '-' : '+') << 8;
        if (a >= 100) {
          sfx |= (uint64_t)('0' + a / 100) << at;
          at += 8;
        }
        sfx |= (uint64_t)('0' + a / 10 % 10) << at | (uint64_t)('0' + a % 10) << (at + 8);
        c = {sfx, 0, 1, 2, 0, 1, 0, (int8_t)(a >= 100 ? 5 : 4)};
      }
    }
  }
} places9;

static inline char *lay9(char *p, const line9 &L, int j) {
  const place9 &c = places9.e[L.x10[j] - x10_min];
  uint64_t X = L.X[j], sfx = c.sfx, Y = X >> c.sy;
  int neg = L.neg[j], n = L.n[j];
  int fa = c.fa, pt = c.pt, ya = c.ya, w = c.w, asx = c.asx, alen = c.alen;
  int lead = n > w ? n + 1 : w;
  int len = neg + lead + alen, end = len > 14 ? len : 14;
  char *t = p + end - len;
  memset(p, ' ', 16);
  t[0] = '-';  // covered next unless negative
  t += neg;
  store8(t, 0x3030303030302e30ULL);  // "0.000000"
  t[fa] = (char)L.d0[j];
  store8(t + fa + 1, X);
  t[pt] = '.';
  store8(t + ya, Y);
  store8(t + lead + asx, sfx);
  p[end] = ' ';
  return p + end + 1;
}

// Fixed notation (x10 0 to 8) alone: 11 characters at most, so the field
// is always 14 wide (measured: 2.4 ns an element less than lay9).
static inline char *lay9_fixed(char *p, const line9 &L, int j) {
  uint64_t X = L.X[j];
  int neg = L.neg[j], n = L.n[j], x10 = L.x10[j], whole = x10 + 1;
  char *t = p + 14 - neg - (n > whole ? n + 1 : whole);
  memset(p, ' ', 16);
  t[0] = '-';
  t += neg;
  t[0] = (char)L.d0[j];
  store8(t + 1, X);
  t[whole] = '.';
  store8(t + whole + 1, X >> (8 * x10 & 63));  // nothing follows at 8
  p[14] = ' ';
  return p + 15;
}

// The exponent form alone (measured: 1.5 ns an element less than lay9).
static inline char *lay9_exp(char *p, const line9 &L, int j) {
  const place9 &c = places9.e[L.x10[j] - x10_min];
  int neg = L.neg[j], n = L.n[j], body = n > 1 ? n + 1 : 1;
  int len = neg + body + c.alen, end = len > 14 ? len : 14;
  char *t = p + end - len;
  memset(p, ' ', 16);
  t[0] = '-';
  t += neg;
  t[0] = (char)L.d0[j];
  t[1] = '.';
  store8(t + 2, L.X[j]);
  store8(t + body, c.sfx);
  p[end] = ' ';
  return p + end + 1;
}

// x with "%14.9g " by exact, or as "0" when it is zero.
static void out_special(outbuf *o, double x) {
  if (x == 0) {
    char s[64] = "-0";  // field reads 48 bytes
    int neg = std::signbit(x);
    field(o, s + 1 - neg, 1 + neg, 14);
  } else {
    exact(o, x, 14, 9, 'g');
  }
  out_char(o, ' ');
}

// One element through the stages, or through out_special.
template <bool near>
static void out_one(outbuf *o, double x, const int *dir, const binade *bin) {
  line9 L;
  if (!cut9<near>(L, 0, bits_of(x), bin, dir)) return out_special(o, x);
  L.q[1] = 100000000;
  digits2(L, 0);
  char *p = out_room(o, 32);
  o->n = lay9(p, L, 0) - o->buf;
}

// The k elements of one line at v, k from 1 to 5 (5 for every line but
// the last, so that the stages unroll there).  A line that holds a special
// element or one the bound cannot decide goes element by element.
template <bool near>
static inline void line_of(outbuf *o, const double *v, int k, const int *dir, const binade *bin) {
  line9 L;
  int ok = 1;
  for (int j = 0; j < k; j++) ok &= cut9<near>(L, j, bits_of(v[j]), bin, dir);
  if (__builtin_expect(!ok, 0)) {
    for (int j = 0; j < k; j++) out_one<near>(o, v[j], dir, bin);
    return;
  }
  L.q[k] = 100000000;  // the partner of an odd last element
  for (int j = 0; j < k; j += 2) digits2(L, j);
  int fixed = 1, exp = 1;
  for (int j = 0; j < k; j++) {
    fixed &= (unsigned)L.x10[j] < 9;
    exp &= (unsigned)(L.x10[j] + 4) >= 13;
  }
  char *p = out_room(o, 32 * 5);
  if (fixed)
    for (int j = 0; j < k; j++) p = lay9_fixed(p, L, j);
  else if (exp)
    for (int j = 0; j < k; j++) p = lay9_exp(p, L, j);
  else
    for (int j = 0; j < k; j++) p = lay9(p, L, j);
  o->n = p - o->buf;
}

template <bool near>
static void elems_of(outbuf *o, const double *v, int n) {
  const int dir[2] = {o->dir[0], o->dir[1]};  // locals: char stores cannot touch them
  const binade *bin = binades();
  int i = 0;
  for (; i + 5 < n; i += 5) {
    line_of<near>(o, v + i, 5, dir, bin);
    out_char(o, '\n');
  }
  if (i < n) line_of<near>(o, v + i, n - i, dir, bin);
}

void out_elems(outbuf *o, const double *v, int n) {
  if (o->dir[0] == nearest) return elems_of<true>(o, v, n);
  if (o->dir[0] != unknown) return elems_of<false>(o, v, n);
  for (int i = 0; i < n; i++) {
    out_special(o, v[i]);  // every number by exact
    if (i % 5 == 4 && i < n - 1) out_char(o, '\n');
  }
}

void out_elem(outbuf *o, double x) {
  const int dir[2] = {o->dir[0], o->dir[1]};
  if (dir[0] == nearest) return out_one<true>(o, x, dir, binades());
  if (dir[0] != unknown) return out_one<false>(o, x, dir, binades());
  out_special(o, x);
}

}  // namespace misc::detail
