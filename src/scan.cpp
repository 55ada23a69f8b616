// scan.cpp - the text scanner: token search and number conversion.
//
// Tokens are separated by white space and by "#" comments that run to the
// end of the line (or of the input).
//
// Numbers must come out exactly as the stdio conversions "%d" and "%lf" give
// them: the same value and the same characters consumed, on every input.
// fscanf itself is the plain inside (plainio), kept as the tests' oracle.  It
// costs about 200 ns a number, mostly for parsing its format and locking the
// stream, so the default inside takes the characters itself, by the C
// library's rules restated below, and converts them with std::from_chars,
// which rounds correctly as strtod does.  The rare forms (hexadecimal,
// infinities and not-a-numbers, values out of range) go to strtod, the
// routine that fscanf converts with.
//
// The characters come from one of two sources with the same two operations:
// the part of the stream's buffer already in memory, scanned through a local
// pointer (the common case), or the stream itself, one character at a time,
// when a token may run past the end of that part.
#include "scan.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core.h"
#include "misc.h"

namespace misc {

int plainio = 0;

static int isdigitc(int c) { return c >= '0' && c <= '9'; }
static int lowerc(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
static int isxdigitc(int c) { return isdigitc(c) || (lowerc(c) >= 'a' && lowerc(c) <= 'f'); }

// What a buffer source shows past its end: not a character, not EOF.
const int MORE = -2;

// The characters in the stream's buffer from the read position on.
struct inbuf {
  const char *p, *end;
  int peek() const { return p < end ? (unsigned char)*p : MORE; }
  void take() { p++; }
  int decided() const { return p < end; }  // no look beyond the end was needed
};

// The characters of one token taken from the stream itself.  Short tokens
// stay in a fixed array; a longer one (a digit string of any length is a
// valid token) moves to scratch storage that grows and is kept for the next
// one.  The scratch is the scanner's own, never handed to a caller, so it
// comes from realloc itself rather than from the caller-owned allocators.
static char *longtoken;
static int longcap;

// The next character of the stream, read and pushed back.
static int peekc(FILE *fp) {
  int c = getc_unlocked(fp);
  if (c != EOF) ungetc(c, fp);
  return c;
}

struct instream {
  explicit instream(FILE *f) : fp(f) {}
  FILE *fp;
  char small[64];
  char *s = small;
  int n = 0, cap = sizeof small;
  int peek() { return peekc(fp); }
  void take() {
    if (n + 1 == cap) grow();
    s[n++] = (char)getc_unlocked(fp);
  }
  void grow() {
    int fits;
    int want = nbytes(cap, 2, &fits);
    if (!fits) error("cant allocate memory size=%d", want);
    if (longcap < want) {
      char *grown = (char *)realloc(longtoken, want);
      if (grown == nullptr) error("cant reallocate memory size=%d", want);
      longtoken = grown;
      longcap = want;
    }
    if (s == small) memcpy(longtoken, small, n);
    s = longtoken;
    cap = longcap;
  }
};

// The stream's buffer as an inbuf; an empty one where it cannot be seen.
static inbuf window(FILE *fp) {
#ifdef __GLIBC__
  return {fp->_IO_read_ptr, fp->_IO_read_end};
#else
  (void)fp;
  return {nullptr, nullptr};
#endif
}

// Consume what a decided buffer scan took.
static void commit(FILE *fp, const inbuf &b) {
#ifdef __GLIBC__
  fp->_IO_read_ptr = (char *)b.p;
#else
  (void)fp, (void)b;
#endif
}

template <class src>
[[gnu::always_inline]] static inline int skipblank(src &s) {
  int c = s.peek();
  while (isblankc(c)) s.take(), c = s.peek();
  return c;
}

// The token search on either source: white space, and comments up to and
// including their line feed.  Returns the first character of the token.
template <class src>
[[gnu::always_inline]] static inline int skipjunk(src &s) {
  int c = skipblank(s);
  while (c == '#') {
    while (c != '\n' && c != EOF && c != MORE) s.take(), c = s.peek();
    if (c == '\n') s.take();
    c = skipblank(s);
  }
  return c;
}

// A stream source whose taken characters are dropped: the token search
// keeps nothing.
struct inskip {
  FILE *fp;
  int peek() { return peekc(fp); }
  void take() { getc_unlocked(fp); }
};

/*
** Skip white space and comments, so that the next character of fp is the
** first of a token or the end of input.  Nothing of a token is consumed.
** A comment cut off by the end of input ends there.  Always returns 0.
*/
int fskipjunk(FILE *fp) {
  inbuf b = window(fp);
  skipjunk(b);
  if (b.decided()) {
    commit(fp, b);
    return 0;
  }
  inskip s{fp};
  skipjunk(s);
  return 0;
}

// "%d" on either source: white space, an optional sign and decimal digits,
// valued as strtol values them (clamped to the range of a long) and then
// narrowed to int.  0 when no digit follows.
template <class src>
static int take_int(src &s, int *x) {
  int c = skipblank(s);
  int neg = 0, digits = 0;
  if (c == '-' || c == '+') {
    neg = c == '-';
    s.take();
    c = s.peek();
  }
  const unsigned long long cap = (unsigned long long)LONG_MAX + 1;  // |LONG_MIN|
  unsigned long long mag = 0;
  for (; isdigitc(c); s.take(), c = s.peek(), digits++) {
    unsigned d = c - '0';
    mag = mag > (cap - d) / 10 ? cap : mag * 10 + d;  // cap stands for "cap or more"
  }
  if (digits == 0) return 0;
  long v = neg ? (mag >= cap ? LONG_MIN : -(long)mag) : (mag >= cap ? LONG_MAX : (long)mag);
  *x = (int)v;
  return 1;
}

// What the taking of a double token learns on the way: its form, and for a
// decimal token its significand (up to 15 digits are kept, leading zeros not
// counted) with its power of ten.
struct number {
  int rare = 0;                            // hexadecimal or named: strtod converts it
  long long sig = 0;                       // significant digits, while there are 15 or fewer
  int digits = 0;                          // significant digits seen
  int mantissa = 0;                        // a digit stands before the exponent
  int scale = 0;                           // minus the count of fraction digits
  int pow = 0, powdigits = 0, powneg = 0;  // the exponent, when it has digits
};

// Take the letters of word after its first, which is taken; 0 when another
// character stands in the way.  That character is taken too, as fscanf
// takes it before it fails.
template <class src>
static int spell(src &s, const char *word) {
  for (const char *w = word + 1; *w; w++) {
    int c = s.peek();
    if (c == EOF) return 0;
    s.take();
    if (lowerc(c) != *w) return 0;
  }
  return 1;
}

// "inf", "infinity" or "nan", whose first letter c is taken.
template <class src>
static int take_named(src &s, int c) {
  if (lowerc(c) == 'n') return spell(s, "nan");
  if (!spell(s, "inf")) return 0;
  if (lowerc(s.peek()) != 'i') return 1;
  s.take();
  return spell(s, "inity");  // "inf" taken, and the "i" after it
}

// One digit d of a decimal token, before or after the exponent letter.
static void digit(number *v, int d, int fraction, int exp) {
  if (exp) {
    if (v->powdigits++ < 5) v->pow = v->pow * 10 + d;
    return;
  }
  v->mantissa = 1;
  v->scale -= fraction;
  if (v->digits == 0 && d == 0) return;  // leading zeros are not significant
  if (v->digits++ < 15) v->sig = v->sig * 10 + d;
}

// "%lf" on either source, after its white space: take the characters of a
// double token, 0 when they cannot make one.  After an optional sign: a named
// value, or digits (hexadecimal ones after "0x") with one decimal point before
// the exponent, an exponent letter after a digit ("e", or "p" after "0x") and
// a sign right after it.  The character that ends the token is not taken.
template <class src>
static int take_double(src &s, number *v) {
  int c = s.peek();
  if (c == EOF) return 0;
  int sign = 0, len = 0;
  if (c == '-' || c == '+') {
    s.take();
    sign = len = 1;
    c = s.peek();
    if (c == EOF) return 0;
  }
  if (lowerc(c) == 'i' || lowerc(c) == 'n') {
    v->rare = 1;
    s.take();
    return take_named(s, c);
  }
  int hex = 0, any = 0, dot = 0, exp = 0, expc = 'e', prev = 0;
  if (c == '0') {
    s.take();
    len++;
    c = s.peek();
    if (lowerc(c) == 'x') {
      s.take();
      len++;
      v->rare = hex = 1;
      expc = 'p';
      c = s.peek();
    } else {
      any = v->mantissa = 1;
    }
  }
  for (; c != EOF; prev = c, s.take(), len++, c = s.peek()) {
    if (isdigitc(c) || (hex && !exp && isxdigitc(c))) {
      any = 1;
      if (!hex) digit(v, c - '0', dot, exp);
    } else if (exp && lowerc(prev) == expc && (c == '-' || c == '+')) {
      v->powneg = c == '-';
    } else if (any && !exp && lowerc(c) == expc) {
      exp = 1;
      dot = 1;  // no decimal point after the exponent letter
    } else if (!dot && c == '.') {
      dot = 1;
    } else {
      break;
    }
  }
  return len > sign + 2 * hex;
}

// The value of a decimal token whose significand has at most 15 digits and
// whose power of ten lies within 10^22, exactly: both are exact doubles, so
// one multiplication or division, rounded once, gives the correctly rounded
// value, as strtod does.  The writers' numbers (nine digits) are all of this
// kind.  0 for any other token.
static int quick(const number *v, int neg, double *x) {
  if (v->digits > 15 || v->powdigits > 4) return 0;
  int scale = v->scale + (v->powneg ? -v->pow : v->pow);
  if (scale < -22 || scale > 22) return 0;
  double m = (double)v->sig;
  double a = scale < 0 ? m / exact_tens[-scale] : m * exact_tens[scale];
  *x = neg ? -a : a;
  return 1;
}

// The value of the token [s, e) as strtod gives it: quick where it can,
// std::from_chars for the other decimal tokens, strtod for the rare forms
// and for values out of range.
static int value(const char *s, const char *e, const number *v, double *x) {
  if (!v->rare) {
    if (!v->mantissa) return 0;  // no digit: ".", "-." and the like
    if (quick(v, *s == '-', x)) return 1;
    std::from_chars_result r = std::from_chars(s + (*s == '+'), e, *x);
    if (r.ec == std::errc()) return 1;
  }
  char small[64];
  long len = e - s;
  char *z = len < (long)sizeof small ? small : (char *)allocn(len + 1, 1);
  memcpy(z, s, len);
  z[len] = 0;
  char *end;
  *x = strtod(z, &end);
  int ok = end != z;
  if (z != small) myfree(z);
  return ok;
}

// The common token, straight from the buffer: an optional "-", up to 15
// digits with an optional fraction, then white space.  Its value is exact,
// as in quick.  0, with nothing taken, for anything else, which take_double
// then takes by the full rules.
static int simple(inbuf *b, double *x) {
  const char *p = b->p, *e = b->end;
  int neg = p < e && *p == '-';
  p += neg;
  const char *first = p;
  unsigned long long sig = 0;  // wraps harmlessly past 19 digits, then unused
  while (p < e && isdigitc(*p)) sig = sig * 10 + (*p++ - '0');
  const char *dot = p;
  if (p < e && *p == '.') {
    p++;
    while (p < e && isdigitc(*p)) sig = sig * 10 + (*p++ - '0');
  }
  int point = dot < p;  // a decimal point was taken
  long ndigits = p - first - point;
  if (ndigits == 0 || ndigits > 15 || p >= e || !isblankc((unsigned char)*p)) return 0;
  double a = (double)sig / exact_tens[p - dot - point];
  *x = neg ? -a : a;
  b->p = p;
  return 1;
}

static int fast_int(FILE *fp, int *x) {
  inbuf b = window(fp);
  skipjunk(b);
  int ok = take_int(b, x);
  if (b.decided()) {
    commit(fp, b);
    return ok;
  }
  fskipjunk(fp);
  inskip s{fp};
  return take_int(s, x);
}

static int fast_double(FILE *fp, double *x) {
  inbuf b = window(fp);
  skipjunk(b);
  if (simple(&b, x)) {
    commit(fp, b);
    return 1;
  }
  number v;
  const char *token = b.p;
  int ok = take_double(b, &v);
  if (b.decided()) {
    commit(fp, b);
    return ok && value(token, b.p, &v, x);
  }
  fskipjunk(fp);
  instream s(fp);
  v = number();
  ok = take_double(s, &v);
  return ok && value(s.s, s.s + s.n, &v, x);
}

int scan_int(FILE *fp, int *x) {
  if (!plainio) return fast_int(fp, x);
  fskipjunk(fp);
  return fscanf(fp, "%d", x) == 1;
}

int scan_double(FILE *fp, double *x) {
  if (!plainio) return fast_double(fp, x);
  fskipjunk(fp);
  return fscanf(fp, "%lf", x) == 1;
}

}  // namespace misc
