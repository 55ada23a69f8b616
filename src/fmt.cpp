// fmt.cpp - number formatting for the text writers and the report tool.
//
// fprintf costs about 300 ns for a "%14.9g " element: it parses its format,
// locks the stream and works out the exact decimal expansion of every number.
// Here a number starts from its shortest round-trip digits (std::to_chars,
// a few tens of ns), which can be rounded to the digits that "%.*g" or "%.*f"
// ask for with the same result as rounding the exact value, except in one
// case that the code detects and hands to std::to_chars with a precision
// (the same characters as printf by its definition, but slower).  The
// characters are gathered in a block that goes out in one fwrite.  A
// differential test holds every routine to snprintf on random doubles.
#include "fmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core.h"

namespace misc {

const char *const format = "%14.9g ";

// The longest number a routine writes: "%.*f" of the largest double with
// a precision of up to 20, or any int, with room to spare.
const size_t longest = 400;

void out_flush(outbuf *o) {
  if (o->n > 0) fwrite(o->buf, 1, o->n, o->fp);
  o->n = 0;
}

// Room for k more characters.
static char *room(outbuf *o, size_t k) {
  if (o->n + k > sizeof o->buf) out_flush(o);
  return o->buf + o->n;
}

void out_str(outbuf *o, const char *s) {
  if (plainio) {
    fputs(s, o->fp);
    return;
  }
  size_t len = strlen(s);
  if (len > sizeof o->buf / 2) {  // a long text goes out on its own
    out_flush(o);
    fwrite(s, 1, len, o->fp);
    return;
  }
  memcpy(room(o, len), s, len);
  o->n += len;
}

void out_char(outbuf *o, char c) {
  if (plainio) {
    putc(c, o->fp);
    return;
  }
  *room(o, 1) = c;
  o->n++;
}

void out_rep(outbuf *o, char c, long long count) {
  for (; count > 0; count--) out_char(o, c);
}

// Place the len characters of s right-aligned in a field of width.  Short
// fields, nearly all of them, move as fixed 32-byte copies, which the
// compiler makes a few instructions, instead of calls of memset and memcpy
// (s then holds 32 readable bytes, as every caller's buffer does).
static void field(outbuf *o, const char *s, size_t len, int width) {
  size_t pad = width > 0 && (size_t)width > len ? width - len : 0;
  char *p = room(o, pad + len + 64);
  if (pad <= 32 && len <= 32) {
    memset(p, ' ', 32);
    memcpy(p + pad, s, 32);
  } else {
    memset(p, ' ', pad);
    memcpy(p + pad, s, len);
  }
  o->n += pad + len;
}

void out_int(outbuf *o, long long x, int width) {
  if (plainio) {
    fprintf(o->fp, "%*lld", width, x);
    return;
  }
  char s[32];
  char *end = std::to_chars(s, s + sizeof s, x).ptr;
  field(o, s, end - s, width);
}

// x in the chars_format f with prec digits, right-aligned in width, by
// std::to_chars itself.
static void out_exact(outbuf *o, double x, int width, int prec, std::chars_format f) {
  char s[longest];
  char *end = std::to_chars(s, s + sizeof s, x, f, prec).ptr;
  field(o, s, end - s, width);
}

// A finite double's shortest round-trip decimal: the digits d[0] ... d[n-1]
// (no trailing zeros; the single digit 0 for zero) stand for d[0].d[1]... x
// 10^exp.
struct decimal {
  char d[24];
  int n, exp, neg;
};

static void shortest(double x, decimal *v) {
  char s[40];
  char *end = std::to_chars(s, s + sizeof s, x, std::chars_format::scientific).ptr;
  v->neg = s[0] == '-';
  const char *p = s + v->neg;                          // d or d.ddd, then e+XX or e-XXX
  const char *e = end[-4] == 'e' ? end - 4 : end - 5;  // two or three digits
  v->d[0] = p[0];
  v->n = 1;
  if (e - p > 2) {
    memcpy(v->d + 1, p + 2, 16);  // up to 16 more digits; s holds them all
    v->n = (int)(e - p - 1);
  }
  int a = 0;
  for (const char *q = e + 2; q < end; q++) a = a * 10 + (*q - '0');
  v->exp = e[1] == '-' ? -a : a;
}

// Round the shortest digits v of a normal double or zero to their first q
// digits (q may be 0 or less: then every digit is dropped), with the result
// that rounding the exact value would give; 0 where they cannot decide it.
// - With q digits or fewer, they are the answer while q is 15 or less: the
//   exact value lies within half an ulp of them, 2^-53 of the value, which is
//   less than half a unit of the 15th digit.
// - With q + 2 digits or more, rounding them agrees with rounding the exact
//   value: the half-way point between two q-digit results has q + 1 digits,
//   so it cannot round-trip to the same double (the shortest digits would
//   then have q + 1 digits at most), and so cannot stand between the shortest
//   digits and the exact value, which both do.
// - With exactly q + 1 digits, it can: 0.
static int round_to(decimal *v, int q) {
  if (v->n <= q) return q <= 15;
  if (v->n == q + 1) return 0;
  int up = q >= 0 && v->d[q] >= '5';  // more digits follow: never a tie
  v->n = q > 0 ? q : 0;
  if (up) {
    int k = v->n - 1;
    while (k >= 0 && v->d[k] == '9') k--;
    if (k < 0) {  // 9...9 becomes 10...0
      v->d[0] = '1';
      v->n = 1;
      v->exp++;
    } else {
      v->d[k]++;
      v->n = k + 1;
    }
  }
  while (v->n > 0 && v->d[v->n - 1] == '0') v->n--;
  if (v->n == 0) {  // rounded away to zero
    v->d[0] = '0';
    v->n = 1;
    v->exp = 0;
  }
  return 1;
}

// Digit k of v, 0 past its end.
static char digit(const decimal *v, int k) { return k < v->n ? v->d[k] : '0'; }

// "%.*g" of v, rounded to prec digits: fixed notation for exponents from
// -4 to prec - 1, otherwise d.ddde+XX; trailing zeros and a bare point
// dropped.
static size_t put_g(char *s, const decimal *v, int prec) {
  char *p = s;
  if (v->neg) *p++ = '-';
  int x = v->exp;
  if (x < -4 || x >= prec) {
    *p++ = v->d[0];
    if (v->n > 1) {
      *p++ = '.';
      for (int k = 1; k < v->n; k++) *p++ = v->d[k];
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    int a = x < 0 ? -x : x;
    if (a >= 100) *p++ = (char)('0' + a / 100);
    *p++ = (char)('0' + a / 10 % 10);
    *p++ = (char)('0' + a % 10);
  } else if (x >= 0) {
    for (int k = 0; k <= x; k++) *p++ = digit(v, k);
    if (v->n > x + 1) {
      *p++ = '.';
      for (int k = x + 1; k < v->n; k++) *p++ = v->d[k];
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int k = 0; k < -x - 1; k++) *p++ = '0';
    for (int k = 0; k < v->n; k++) *p++ = v->d[k];
  }
  return p - s;
}

// "%.*f" of v, rounded to prec decimals.
static size_t put_f(char *s, const decimal *v, int prec) {
  char *p = s;
  if (v->neg) *p++ = '-';
  int x = v->exp;
  if (x < 0)
    *p++ = '0';
  else
    for (int k = 0; k <= x; k++) *p++ = digit(v, k);
  if (prec > 0) {
    *p++ = '.';
    for (int k = 1; k <= prec; k++) *p++ = x + k >= 0 ? digit(v, x + k) : '0';
  }
  return p - s;
}

// x rounded to prec significant digits, by scaling: with X the decimal
// exponent of |x|, y = |x| 10^(prec-1-X) is one multiplication or division by
// an exact power of ten, rounded once, so unless y stands within a few ulps
// of a half-way point the nearest integer to y gives the digits that printf
// prints.  Writers' elements take this way nearly always.  0 where it cannot
// decide, or when |x| lies outside the powers of ten it needs.
static int scaled_g(double x, int prec, decimal *v) {
  double a = std::fabs(x);
  if (!std::isnormal(x) || prec > 15) return 0;
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  int e = ((int)(bits >> 52) - 1023) * 1233 >> 12;  // about log10(a); corrected below
  double y = 0;
  for (int tries = 0; tries < 3; tries++) {
    int scale = prec - 1 - e;
    if (scale < -22 || scale > 22) return 0;
    y = scale >= 0 ? a * exact_tens[scale] : a / exact_tens[-scale];
    if (y >= exact_tens[prec])
      e++;
    else if (y < exact_tens[prec - 1])
      e--;
    else
      break;
  }
  if (y >= exact_tens[prec] || y < exact_tens[prec - 1]) return 0;
  double whole = std::floor(y), frac = y - whole;  // both exact below 2^52
  if (std::fabs(frac - 0.5) <= 0x1p-48 * y) return 0;
  long long r = (long long)whole + (frac > 0.5);
  if (r == (long long)exact_tens[prec]) {  // 9...9.5 and more: one more digit place
    r /= 10;
    e++;
  }
  v->neg = std::signbit(x);
  v->exp = e;
  v->n = prec;
  for (int k = prec - 1; k >= 0; k--, r /= 10) v->d[k] = (char)('0' + r % 10);
  while (v->n > 1 && v->d[v->n - 1] == '0') v->n--;
  return 1;
}

// "%*.*g": scaled where it decides, else through the shortest digits where
// they decide it, else exactly.
static void fast_g(outbuf *o, double x, int width, int prec) {
  decimal v;
  char s[longest];
  if (prec >= 1 && scaled_g(x, prec, &v)) return field(o, s, put_g(s, &v, prec), width);
  if (!(std::isnormal(x) || x == 0) || prec < 1 || prec > 17)
    return out_exact(o, x, width, prec, std::chars_format::general);
  shortest(x, &v);
  if (!round_to(&v, prec)) return out_exact(o, x, width, prec, std::chars_format::general);
  field(o, s, put_g(s, &v, prec), width);
}

// "%.*f" of a moderate x by scaling: y = |x| 10^prec, rounded once, lies
// within half an ulp of the exact product, so unless y stands within a few
// ulps of a half-way point the nearest integer to y is the nearest to the
// exact product, which printf prints.  The report tool's cells take this
// way nearly always.  0 where it cannot decide; nothing is written then.
static int scaled_f(outbuf *o, double x, int width, int prec) {
  static const long long itens[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if (prec > 6) return 0;
  double y = std::fabs(x) * exact_tens[prec];
  if (!(y < 0x1p50)) return 0;                     // also refuses not-a-numbers
  double whole = std::floor(y), frac = y - whole;  // both exact below 2^52
  if (std::fabs(frac - 0.5) <= 0x1p-48 * (y + 1)) return 0;
  long long r = (long long)whole + (frac > 0.5);
  char s[64], *p = s;
  if (std::signbit(x)) *p++ = '-';
  p = std::to_chars(p, s + sizeof s, r / itens[prec]).ptr;
  if (prec > 0) {
    *p++ = '.';
    long long f = r % itens[prec];
    for (int k = prec - 1; k >= 0; k--, f /= 10) p[k] = (char)('0' + f % 10);
    p += prec;
  }
  field(o, s, p - s, width);
  return 1;
}

// "%*.*f": scaled where it decides, else through the shortest digits where
// they decide it, else exactly.
static void fast_f(outbuf *o, double x, int width, int prec) {
  if (scaled_f(o, x, width, prec)) return;
  decimal v;
  if (!(std::isnormal(x) || x == 0) || prec < 0 || prec > 20)
    return out_exact(o, x, width, prec, std::chars_format::fixed);
  shortest(x, &v);
  if (!round_to(&v, v.exp + 1 + prec))
    return out_exact(o, x, width, prec, std::chars_format::fixed);
  char s[longest];
  field(o, s, put_f(s, &v, prec), width);
}

void out_g(outbuf *o, double x, int width, int prec) {
  if (plainio) {
    fprintf(o->fp, "%*.*g", width, prec, x);
    return;
  }
  fast_g(o, x, width, prec);
}

void out_f(outbuf *o, double x, int width, int prec) {
  if (plainio) {
    fprintf(o->fp, "%*.*f", width, prec, x);
    return;
  }
  fast_f(o, x, width, prec);
}

void out_elem(outbuf *o, double x) {
  if (plainio) {
    fprintf(o->fp, format, x);
    return;
  }
  fast_g(o, x, 14, 9);
  out_char(o, ' ');
}

}  // namespace misc
