// fmt.h - number formatting for the text writers and the report tool: the
// sinks and every conversion they take.
//
// Every number that the writers and the report tool print is formatted
// through here; digits.h shows the chain of modules behind these calls.
// Two sinks take the same calls: an outbuf gathers the characters of the
// fast formatter in a block that reaches its stream in large writes, and a
// stdioout hands every call to fprintf (or putc, fputs) itself, the reference
// that the tests and benchmarks hold the fast inside to.  The caller picks
// the sink once per call, from stdiopath, and writes through templates over
// both, so no routine tests stdiopath per number.  Each routine gives exactly
// the characters of its printf conversion, in the rounding mode that was in
// force when its outbuf was made.
#ifndef MISC_FMT_H
#define MISC_FMT_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "stream.h"

namespace misc::detail {

// The element format of doubles in vectors and matrices: "%14.9g ", with
// elem_digits significant digits in a field of at least elem_width, and
// elems_a_line of them to a line.
const int elem_width = 14, elem_digits = 9, elems_a_line = 5;
inline constexpr char format[] = "%14.9g ";

// Whether f is "%<width>.<prec>g " for the two numbers.
constexpr bool format_is(const char *f, int width, int prec) {
  auto number = [](const char *&s) {
    int v = 0;
    for (; *s >= '0' && *s <= '9'; s++) v = 10 * v + (*s - '0');
    return v;
  };
  if (*f++ != '%' || number(f) != width || *f++ != '.' || number(f) != prec) return false;
  return f[0] == 'g' && f[1] == ' ' && f[2] == 0;
}
static_assert(format_is(format, elem_width, elem_digits));

// Characters gathered for one stream.  Whoever fills a block flushes it
// before anything else writes to the stream, and at the end; the block
// writes with the unlocked stdio routine where the C library has one, so
// the caller holds the stream's lock (streamlock) while it flushes, or is
// alone with the stream.  The rounding mode is read once, when the block
// is made: make it after the caller's mode is set, and use it for one call
// of a writer or one table.
// The block is the outbuf's own 64 KiB unless out_reserve gave it a larger
// one, which the outbuf releases.
// The block also counts the numbers that its fast tiers declined, which the
// tests read: exact, those printed by snprintf; alone, the elements and
// cells that left the stages of their line or column to go one at a time.
struct outbuf {
  FILE *fp;
  int dir[2];  // how a cut rounds for a positive [0] and a negative [1] value
  size_t n = 0;
  long exact = 0, alone = 0;
  int wide = 0;  // the writers' next line starts with the wide cut (lines.cpp)
  size_t cap;    // the room of buf
  char *buf;     // own, or a block from the heap
  char own[1 << 16];
  explicit outbuf(FILE *f);
  ~outbuf();
  outbuf(const outbuf &) = delete;
  outbuf &operator=(const outbuf &) = delete;
};

// A block of up to 1 MiB for a call that writes about total characters,
// while o is still empty; o keeps its own block when total fits it, or
// when the heap has no room.
void out_reserve(outbuf *o, size_t total);

// Calls straight to stdio, one a number: the stdio path.  Text and single
// characters go through the unlocked stdio routines, so here too the caller
// holds the stream's lock, or is alone with the stream.
struct stdioout {
  FILE *fp;
};

// Write out what the block holds; nothing for a stdioout.
void out_flush(outbuf *o);
inline void out_flush(stdioout *) {}

// A pointer to room for k more characters in the block, k at most half the
// block; the block is flushed first when they do not fit.
inline char *out_room(outbuf *o, size_t k) {
  MISC_ASSERT(k <= o->cap / 2);
  if (o->n + k > o->cap) out_flush(o);
  return o->buf + o->n;
}

// len characters of s, as fwrite writes them; any length.  Short texts
// are copied in place, where a constant length makes the copy a store or
// two; those longer than half the block go through out_long.
void out_long(outbuf *o, const char *s, size_t len);
inline void out_text(outbuf *o, const char *s, size_t len) {
  if (len > o->cap / 2) return out_long(o, s, len);
  memcpy(out_room(o, len), s, len);
  o->n += len;
}

// Plain text, as fputs and putc write it.
inline void out_str(outbuf *o, const char *s) { out_text(o, s, strlen(s)); }
inline void out_char(outbuf *o, char c) {
  *out_room(o, 1) = c;
  o->n++;
}
void out_str(stdioout *o, const char *s);
void out_char(stdioout *o, char c);

// c written count times; nothing for a count of 0 or less.
void out_rep(outbuf *o, char c, long long count);
void out_rep(stdioout *o, char c, long long count);

// "%*lld": x right-aligned in at least width characters (left-aligned in
// at least -width for a negative width, as printf does).
void out_int(outbuf *o, long long x, int width);
void out_int(stdioout *o, long long x, int width);

// "%*.*g": prec significant digits (6 for a negative prec, 1 for 0), in at
// least width characters as out_int places them.
void out_g(outbuf *o, double x, int width, int prec);
void out_g(stdioout *o, double x, int width, int prec);

// "%*.*f": prec digits after the point (6 for a negative prec), placed in
// width as out_int places them.
void out_f(outbuf *o, double x, int width, int prec);
void out_f(stdioout *o, double x, int width, int prec);

// The cells of a table row: for each j below n, and for each of the k rows
// v[r] in turn, a space and v[r][j] with "%*.*f" in width[r] and prec.
void out_cells(outbuf *o, const double *const *v, int k, int n, const int *width, int prec);
void out_cells(stdioout *o, const double *const *v, int k, int n, const int *width, int prec);

// One element of a vec or mat, with format.
void out_elem(outbuf *o, double x);
void out_elem(stdioout *o, double x);
// The n elements of v with format, five to a line: a line feed after every
// fifth but the last.
void out_elems(outbuf *o, const double *v, int n);
void out_elems(stdioout *o, const double *v, int n);

// For the formatter's modules: zeros '0's after the len characters of s,
// the lot placed in a field of width as printf places a conversion (s holds
// 64 readable bytes, as every fast caller's buffer does); and x with
// "%*.*f" (conv 'f') or "%*.*g" (conv 'g') by snprintf, placed so, for
// what the fast tiers decline.
void place(outbuf *o, const char *s, size_t len, long long zeros, int width);
inline void field(outbuf *o, const char *s, size_t len, int width) { place(o, s, len, 0, width); }
void exact(outbuf *o, double x, int width, int prec, char conv);

// Run put on a sink for fp, under fp's lock: the stdio one with stdiopath,
// else an output block, which reads the rounding mode once for the call
// and is as large as out_reserve gives for about total characters.  Nothing
// else writes to fp while the block is being filled.
template <class F>
void with_sink(FILE *fp, size_t total, F put) {
  streamlock lock(fp);
  if (stdiopath) {
    stdioout o{fp};
    put(&o);
    return;
  }
  outbuf o(fp);
  out_reserve(&o, total);
  put(&o);
  out_flush(&o);
}

}  // namespace misc::detail

#endif
