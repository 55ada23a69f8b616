// fmt.h - number formatting for the text writers and the report tool.
//
// Every number that the writers and the report tool print is formatted here,
// into an output block that reaches its stream in large writes.  Each routine
// gives exactly the characters of its printf conversion.  With plainio set
// they print through fprintf itself, one call a number, the reference that
// the tests and benchmarks hold the fast inside to.
#ifndef MISC_FMT_H
#define MISC_FMT_H

#include <cstddef>
#include <cstdio>

namespace misc {

// The element format of doubles in vectors and matrices: "%14.9g ".
extern const char *const format;

// Characters gathered for one stream.  Whoever fills a block flushes it
// before anything else writes to the stream, and at the end.
struct outbuf {
  FILE *fp;
  size_t n = 0;
  char buf[1 << 16];
  explicit outbuf(FILE *f) : fp(f) {}
};

// Write out what the block holds.
void out_flush(outbuf *o);

// Plain text, as fputs and putc write it.
void out_str(outbuf *o, const char *s);
void out_char(outbuf *o, char c);
// c written count times; nothing for a count of 0 or less.
void out_rep(outbuf *o, char c, long long count);

// "%*lld": x right-aligned in at least width characters.
void out_int(outbuf *o, long long x, int width);
// "%*.*g": nine or however many significant digits, in at least width.
void out_g(outbuf *o, double x, int width, int prec);
// "%*.*f": prec digits after the point, in at least width.
void out_f(outbuf *o, double x, int width, int prec);
// One element of a vec or mat, with format.
void out_elem(outbuf *o, double x);

}  // namespace misc

#endif
