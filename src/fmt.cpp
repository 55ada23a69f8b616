// fmt.cpp - the general conversions: "%*.*g", "%*.*f" and "%*lld" of any
// width and precision, for fwrite_d, fwrite_i, the sizes lines and the
// report's headings, and for what the writers' lines and the report's cells
// leave.  Third in the chain that digits.h lists: text from the cuts of
// cut.h, or from snprintf (sink.cpp) where they decline.
//
// fprintf costs about 300 ns for a "%14.9g " element: it parses its format,
// locks the stream and works out the decimal expansion of every number in
// big-number arithmetic.  The cuts give the same digits with a few integer
// operations, in every rounding mode; everything else (infinities,
// not-a-numbers, more digits or larger values than they take, and the rare
// numbers their bound cannot decide) is printed by snprintf.  No
// floating-point operation takes part, so nothing depends on the mode but
// the rule of the cut, read once for each outbuf.
//
// Glossary (beside digits.h's):
//   x10   the decimal exponent of a cut's first digit.
#include "fmt.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "cut.h"
#include "digits.h"
#include "platform.h"
#include "stream.h"
#include "tens.h"

namespace misc::detail {

// The stdio path: one fprintf a number.
void out_int(stdioout *o, long long x, int width) { fprintf(o->fp, "%*lld", width, x); }
void out_g(stdioout *o, double x, int width, int prec) {
  cform c;
  fprintf(o->fp, "%*.*g", width, prec, x);
}
void out_f(stdioout *o, double x, int width, int prec) {
  cform c;
  fprintf(o->fp, "%*.*f", width, prec, x);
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
    unsigned h = (unsigned)divide(by100_8, ip), r = (unsigned)ip - 100 * h;
    unsigned u = (unsigned)divide(by10_8, r);
    uint32_t word = ('0' + h) | ('0' + u) << 8 | ('0' + r - 10 * u) << 16;
    store4(w, word >> (8 * (3 - nd)));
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
// out (measured three times faster than to_chars and place).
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

}  // namespace misc::detail
