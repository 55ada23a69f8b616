// scan.cpp - the scanner's entry points (scan.h): the token search, words,
// and numbers one at a time or in runs, on the source that the build and
// the stream allow.
//
// The chain from a stream to a double, one module a link:
//   window.cpp   the C library's stream block: the stream's buffer read in
//                place, and long runs read from its file directly (glibc);
//   runs.h       runs over bytes in memory, 64 bytes a step (runs.cpp
//                compiles them, and their AVX copy);
//   forms.h      the short forms of the common tokens, from 16-byte loads
//                (lanes.h);
//   tokens.h     the token rules, on bytes in memory or on the stream one
//                getc_unlocked a character;
//   decimal.h    decimal conversion: to_double asks its tiers in order.
// Without the stream block (another C library, or MISC_PORTABLE_STDIO),
// every character comes through the token rules on the stream itself.
//
// Numbers must come out exactly as the stdio conversions "%d" and "%lf" give
// them: the same value in the caller's rounding mode, and the same characters
// consumed, on every input.  fscanf itself is the stdio path (stdiopath),
// kept as the tests' oracle: it costs about 160 ns a number, for parsing its
// format, locking the stream and taking one character at a time.
#include "scan.h"

#include <cfenv>
#include <cstdio>
#include <cwchar>

#include "platform.h"
#include "stream.h"
#include "tokens.h"
#include "window.h"

namespace misc::detail {

int stdiopath = 0;

scanmode scan_begin(FILE *fp) {
  scanmode m;
  m.wide = fwide(fp, -1) > 0;
  m.nearest = fegetround() == FE_TONEAREST;
  return m;
}

// The token search of the stdio path, as a program that reads this format
// with fscanf would write it: white space as the "C" locale's isspace has
// it (" \t\n\v\f\r"), then a "#" line, again and again, by getc and one
// ungetc.
static int stdio_space(int ch) {
  switch (ch) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return 1;
    default:
      return 0;
  }
}

static void stdio_skip(FILE *fp) {
  int ch;
  for (;;) {
    do ch = getc_unlocked(fp);
    while (stdio_space(ch));
    if (ch != '#') break;
    do ch = getc_unlocked(fp);
    while (ch != EOF && ch != '\n');
    if (ch == EOF) return;
  }
  if (ch != EOF) ungetc(ch, fp);
}

void scan_skip(FILE *fp, const scanmode &m) {
  if (m.wide) return;
  if (stdiopath) return stdio_skip(fp);
#ifdef MISC_STREAM_WINDOW
  if (window_skip(fp)) return;
#endif
  inchars s(fp);
  skipjunk(s);
  s.done();
}

// n numbers into v on the stdio path, each by the token search and fscanf.
static const char *format_of(int *) { return "%d"; }
static const char *format_of(double *) { return "%lf"; }

template <class T>
static long stdio_numbers(FILE *fp, T *v, long n) {
  cform c;
  long i = 0;
  for (; i < n; i++) {
    stdio_skip(fp);
    if (fscanf(fp, format_of(v), &v[i]) != 1) break;
  }
  return i;
}

// The one body of scan_ints and scan_doubles.
template <class T>
static long scan_numbers(FILE *fp, const scanmode &m, T *v, long n) {
  if (m.wide) return 0;
  if (stdiopath) return stdio_numbers(fp, v, n);
#ifdef MISC_STREAM_WINDOW
  return window_numbers(fp, m.nearest, v, n);
#else
  return stream_numbers(fp, m.nearest, v, n);
#endif
}

long scan_ints(FILE *fp, const scanmode &m, int *v, long n) { return scan_numbers(fp, m, v, n); }

long scan_doubles(FILE *fp, const scanmode &m, double *v, long n) {
  return scan_numbers(fp, m, v, n);
}

int scan_int(FILE *fp, const scanmode &m, int *x) { return scan_ints(fp, m, x, 1) == 1; }

int scan_double(FILE *fp, const scanmode &m, double *x) { return scan_doubles(fp, m, x, 1) == 1; }

int scan_word(FILE *fp, const scanmode &m, char *buf, int cap) {
  if (m.wide) return 0;
  inchars s(fp);
  skipjunk(s);
  int len = 0;
  for (int c = s.peek(); c != EOF && !isblankc(c); c = s.peek()) {
    s.take();
    buf[len++] = (char)c;
    if (len == cap) return len;
  }
  s.done();
  return len;
}

int scan_marker(FILE *fp, const scanmode &m, double *x) {
  if (m.wide) return 0;
  if (stdiopath) {
    stdio_skip(fp);
    int c = getc_unlocked(fp);
    if (c == '-') return 1;
    if (c != EOF) ungetc(c, fp);
    return scan_double(fp, m, x) ? 2 : 0;
  }
  // The "-" test reads the token's first character; for any other token the
  // conversion goes on from it, as after pushing it back and searching again.
  uint16_t small[64];
  intoken s(fp, small);
  skipjunk(s);
  if (s.peek() == '-') {
    s.take();
    return 1;
  }
  int ok = stream_double(&s, m.nearest, x);
  s.done();
  return ok ? 2 : 0;
}

}  // namespace misc::detail
