// lines.cpp - the writers' elements, "%14.9g " and five a line: the table
// of binades that the cut of lines.h reads, the third stage (each field
// stored at its place), and the lines and elements themselves; with the
// plain path's twins.  A branch of the chain that digits.h lists: what the
// cut declines goes to snprintf (sink.cpp) one element at a time.
#include "lines.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cut.h"
#include "digits.h"
#include "fmt.h"
#include "platform.h"
#include "stream.h"
#include "tens.h"

namespace misc::detail {

// The plain path: fprintf an element.
void out_elem(stdioout *o, double x) {
  cform c;
  fprintf(o->fp, format, x);
}
void out_elems(stdioout *o, const double *v, int n) {
  cform c;
  for (int i = 0; i < n; i++) {
    fprintf(o->fp, format, v[i]);
    if (i % elems_a_line == elems_a_line - 1 && i < n - 1) putc_unlocked('\n', o->fp);
  }
}

const binade *binades() {
  static const struct table {
    binade b[subnormal_entries + 2048];
    table() {
      for (int i = -subnormal_entries; i < 2048; i++) {
        // |x| = m 2^e with m in [2^63, 2^64): a binade's e, or a subnormal's.
        int e = i >= 0 ? i - 1086 : i + 1 - 1086, k0 = floor_log10_pow2(63 + e), q = k0 + 1;
        // 10^q / 2^e = T 2^-sh with T = hi 2^64 + lo in [2^127, 2^128), cut
        // toward zero.  10^q lies above 2^(63+e), so sh is 64 at most; at 64
        // hi is the integer part, the threshold itself unless 10^q is a
        // whole multiple of 2^e; below 64, 10^q lies past the binade.
        int sh = e - tens_exp2(q);
        MISC_ASSERT(sh <= 64);
        binade &c = b[subnormal_entries + i];
        c.thr = sh == 64 ? tens(q).hi - (tens_exact(q) && tens(q).lo == 0) : ~0ULL;
        c.k0 = (int16_t)k0;
        c.special = i == 0 || i == 2047 || i < -52;  // 52 bits: z below 52
        for (int w = 0; w < 2; w++) {
          int s = cut9_digits - 1 - (k0 + w);
          int fb = -(e + tens_exp2(s)) - 128;
          MISC_ASSERT(fb >= 33 && fb <= 39);  // nine digits before the point
          c.t[w] = tens(s).hi;
          c.fb[w] = (uint8_t)fb;
          c.cut[w] = !tens_hi_exact(s);
        }
      }
    }
  } all;
  return all.b + subnormal_entries;
}

// Stage 3: the field of element j at p, where 32 bytes are free; the end
// of its field, past its space.  The text, right-aligned in elem_width (or as long
// as it is), is stored in word-wide pieces that may reach past the field,
// within the 32 bytes; the next field, or the block's end, covers what
// they leave.  A line of one form has a layout of its own; a line of mixed
// forms takes lay9, which writes every form with one sequence of stores,
// its places from a table, since a test of the form as good as random
// costs more than the stores it saves (as measured).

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

const int x10_min = -324, x10_max = 310;  // doubles: -324 to 308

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
  int len = neg + lead + alen, end = len > elem_width ? len : elem_width;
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
// is always elem_width wide (measured faster than lay9).
static inline char *lay9_fixed(char *p, const line9 &L, int j) {
  uint64_t X = L.X[j];
  int neg = L.neg[j], n = L.n[j], x10 = L.x10[j], whole = x10 + 1;
  char *t = p + elem_width - neg - (n > whole ? n + 1 : whole);
  memset(p, ' ', 16);
  t[0] = '-';
  t += neg;
  t[0] = (char)L.d0[j];
  store8(t + 1, X);
  t[whole] = '.';
  store8(t + whole + 1, X >> (8 * x10 & 63));  // nothing follows at 8
  p[elem_width] = ' ';
  return p + elem_width + 1;
}

// The exponent form alone (measured faster than lay9).
static inline char *lay9_exp(char *p, const line9 &L, int j) {
  const place9 &c = places9.e[L.x10[j] - x10_min];
  int neg = L.neg[j], n = L.n[j], body = n > 1 ? n + 1 : 1;
  int len = neg + body + c.alen, end = len > elem_width ? len : elem_width;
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
    field(o, s + 1 - neg, 1 + neg, elem_width);
  } else {
    exact(o, x, elem_width, elem_digits, 'g');
  }
  out_char(o, ' ');
}

// One element through the stages, or through out_special.  Out of line,
// like recut: kept out of the lines' loop, the wide tier leaves its
// registers to the fast one (measured a few per cent faster on uniform
// data).
template <bool near>
[[gnu::noinline]] static void out_one(outbuf *o, double x, const int *dir, const binade *bin) {
  line9 L;
  o->alone++;
  if (!cut9w<near>(L, 0, bits_of(x), bin, dir)) return out_special(o, x);
  L.q[1] = cut9_lo;
  digits2(L, 0);
  char *p = out_room(o, 32);
  o->n = lay9(p, L, 0) - o->buf;
}

// The k elements of one line at v cut again by the wide tier, from the
// whole entries and with subnormals: 0 if one of them is special or
// undecided even so; *hard whether one is a subnormal or needed the whole
// entry.  Out of the line's loop.
template <bool near>
[[gnu::noinline]] static int recut(line9 &L, const double *v, int k, const int *dir,
                                   const binade *bin, int *hard) {
  int ok = 1;
  *hard = 0;
  for (int j = 0; j < k; j++) ok &= cut9w<near>(L, j, bits_of(v[j]), bin, dir, hard);
  return ok;
}

// The k elements of one line at v, k from 1 to elems_a_line (all of them
// for every line but the last, so that the stages unroll there).  A line
// that the upper words cannot cut is cut again by the wide tier, and so
// are the lines after it until one no longer needs it: the elements that
// need it (whole numbers, numbers read back, subnormals) come in runs, and
// a line cut twice costs more than one cut by the wide tier.  A line that
// holds a special element, or one undecided even so, goes element by
// element.
template <bool near>
static inline void line_of(outbuf *o, const double *v, int k, const int *dir, const binade *bin,
                           int *wide) {
  line9 L;
  int ok = 1;
  if (__builtin_expect(!*wide, 1)) {
    for (int j = 0; j < k; j++) ok &= cut9<near>(L, j, bits_of(v[j]), bin, dir);
    if (__builtin_expect(!ok, 0)) ok = recut<near>(L, v, k, dir, bin, wide);
  } else {
    ok = recut<near>(L, v, k, dir, bin, wide);
  }
  if (__builtin_expect(!ok, 0)) {
    for (int j = 0; j < k; j++) out_one<near>(o, v[j], dir, bin);
    return;
  }
  L.q[k] = cut9_lo;  // the partner of an odd last element
  for (int j = 0; j < k; j += 2) digits2(L, j);
  int fixed = 1, exp = 1;
  for (int j = 0; j < k; j++) {
    fixed &= (unsigned)L.x10[j] < (unsigned)cut9_digits;
    exp &= (unsigned)(L.x10[j] + 4) >= (unsigned)cut9_digits + 4;
  }
  char *p = out_room(o, 32 * elems_a_line);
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
  int i = 0, wide = o->wide;  // a local, which char stores cannot touch; kept from row to row
  for (; i + elems_a_line < n; i += elems_a_line) {
    line_of<near>(o, v + i, elems_a_line, dir, bin, &wide);
    out_char(o, '\n');
  }
  if (i < n) line_of<near>(o, v + i, n - i, dir, bin, &wide);
  o->wide = wide;
}

void out_elems(outbuf *o, const double *v, int n) {
  if (o->dir[0] == nearest) return elems_of<true>(o, v, n);
  if (o->dir[0] != unknown) return elems_of<false>(o, v, n);
  for (int i = 0; i < n; i++) {
    out_special(o, v[i]);  // every number by exact
    if (i % elems_a_line == elems_a_line - 1 && i < n - 1) out_char(o, '\n');
  }
}

void out_elem(outbuf *o, double x) {
  const int dir[2] = {o->dir[0], o->dir[1]};
  if (dir[0] == nearest) return out_one<true>(o, x, dir, binades());
  if (dir[0] != unknown) return out_one<false>(o, x, dir, binades());
  out_special(o, x);
}

}  // namespace misc::detail
