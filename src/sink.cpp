// sink.cpp - where the formatter's characters go: the output block and its
// writes to the stream, the stdio path's calls for text, and the last
// tier of every conversion, snprintf, for what the fast tiers decline.  The
// end of the chain that digits.h lists.
//
// Glossary:
//   block   an outbuf's store of characters, written out in large pieces;
//   field   a conversion placed in a width as printf places it;
//   exact   the snprintf tier: exact in every rounding mode, and slow.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "digits.h"
#include "fmt.h"
#include "stream.h"

namespace misc::detail {

void rules_now(int dir[2]) {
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

outbuf::outbuf(FILE *f) : fp(f), cap(sizeof own), buf(own) { rules_now(dir); }

// ---- The block and text writes, the one place that depends on the C library ----
// The caller holds the stream's lock (streamlock), so the writes need no
// lock of their own: glibc's fwrite_unlocked and fputs_unlocked skip it,
// which saves a lock a block and a lock a text on the stdio path.  They
// are extensions beyond POSIX; elsewhere, and in the portable build,
// fwrite and fputs themselves take the recursive lock once more and give the same
// results.  (putc_unlocked, used below, is POSIX.)
#if defined(__GLIBC__) && !defined(MISC_PORTABLE_STDIO)
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite_unlocked(s, 1, len, fp); }
static void put_text(const char *s, FILE *fp) { fputs_unlocked(s, fp); }
#else
static void put_raw(const char *s, size_t len, FILE *fp) { fwrite(s, 1, len, fp); }
static void put_text(const char *s, FILE *fp) { fputs(s, fp); }
#endif
// ----

outbuf::~outbuf() {
  if (buf != own) free(buf);
}

// The files a writer makes are mostly rewritten in place, and the file
// system's cost grows with the count of writes: rewriting a large file on
// ext4, with its truncation and write-back, measured about twice as costly
// in writes of 64 KiB as in writes of 1 MiB (in tmpfs the same).  A writer
// with much to write thus gathers it in a block of 1 MiB, from the heap
// since a thread's stack may be small.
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

// The stdio path: every call is one call of stdio.
void out_str(stdioout *o, const char *s) { put_text(s, o->fp); }
void out_char(stdioout *o, char c) { putc_unlocked(c, o->fp); }
void out_rep(stdioout *o, char c, long long count) {
  for (; count > 0; count--) putc_unlocked(c, o->fp);
}

// The width printf gives a field: right-aligned in at least width, or
// left-aligned in at least -width (formed in long long: -INT_MIN is not an
// int).
static size_t span(int width) { return (size_t)(width < 0 ? -(long long)width : width); }

// zeros '0's after the len characters of s, the lot placed in a field of
// width as printf places a conversion.  Short right-aligned fields move as
// fixed copies of 32 spaces and 48 characters (s then holds 64 readable
// bytes, as every fast caller's buffer does); the rest go piece by piece.
void place(outbuf *o, const char *s, size_t len, long long zeros, int width) {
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

// x with "%.*f" (conv 'f') or "%.*g" (conv 'g') by snprintf, placed in
// width.  snprintf rounds in the mode in force, which is the one the outbuf
// read: the mode belongs to the thread, and nothing here changes it.  A
// precision beyond what a double's exact expansion needs adds trailing
// zeros and nothing else: "%.*g" drops them, so 800 digits (more than the
// 767 significant digits a double can have) print the same as any more;
// "%.*f" of a double is exact at 1074 decimals, so past 1100 the rest are
// zeros, appended here.  The text thus fits a fixed buffer for every
// precision, and every width is written piece by piece.
void exact(outbuf *o, double x, int width, int prec, char conv) {
  o->exact++;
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

}  // namespace misc::detail
