// fmt.h - number formatting for the text writers and the report tool.
//
// Every number that the writers and the report tool print is formatted here.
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

#include "stream.h"

namespace misc::detail {

// The element format of doubles in vectors and matrices: "%14.9g ".
extern const char *const format;

// Characters gathered for one stream.  Whoever fills a block flushes it
// before anything else writes to the stream, and at the end; the block
// writes with the unlocked stdio routine where the C library has one, so
// the caller holds the stream's lock (streamlock) while it flushes, or is
// alone with the stream.  The rounding mode is read once, when the block
// is made: make it after the caller's mode is set, and use it for one call
// of a writer or one table.
// The block is the outbuf's own 64 KiB unless out_reserve gave it a larger
// one, which the outbuf releases.
struct outbuf {
  FILE *fp;
  int dir[2];  // how a cut rounds for a positive [0] and a negative [1] value
  size_t n = 0;
  size_t cap;  // the room of buf
  char *buf;   // own, or a block from the heap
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

// Calls straight to stdio, one a number: the plain path.  Text and single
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

// Run put on a sink for fp, under fp's lock: the plain one with stdiopath,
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
