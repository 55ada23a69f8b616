// window.cpp - the C library's stream block (window.h): the only code that
// knows the layout of a FILE.
//
// glibc keeps the bytes that a stream has read from its file and not yet
// handed out between fp->_IO_read_ptr and fp->_IO_read_end, the characters
// pushed back with ungetc included, in a buffer from fp->_IO_read_base on.
// Scanning them in place and then moving _IO_read_ptr past what a
// conversion took is what getc does one byte at a time, without a call and
// a test a byte: most of the scanner's speed comes from it, and from
// reading long runs of numbers from the file directly, which needs to know
// that the buffer holds bytes of the file.
#include "window.h"

#ifdef MISC_STREAM_WINDOW
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runs.h"
#include "tokens.h"

namespace misc::detail {

// The bytes of fp's buffer from its read position on, [*p, *end); the
// bytes from *lo on, the start of that buffer, may be read.
static void window(FILE *fp, const char **p, const char **end, const char **lo) {
  *p = fp->_IO_read_ptr;
  *end = fp->_IO_read_end;
  *lo = fp->_IO_read_base;
}

// Consume the bytes of fp's buffer before p, a position inside the window.
static void commit(FILE *fp, const char *p) { fp->_IO_read_ptr = (char *)p; }

// 1 when the window of fp holds bytes of its file: it lies in the stream's
// own buffer, not in the area of characters pushed back.
static int file_bytes(FILE *fp) {
  return fp->_IO_read_base >= fp->_IO_buf_base && fp->_IO_read_end <= fp->_IO_buf_end;
}

int window_skip(FILE *fp) {
  const char *p, *end, *lo;
  window(fp, &p, &end, &lo);
  inbuf b{p, end};
  skipjunk(b);
  if (!b.decided()) return 0;
  commit(fp, b.p);
  return 1;
}

// A span over the window, which is consumed up to where it stopped.
template <class T>
static spanned in_window(FILE *fp, int nearest, T *v, long *i, long n) {
  const char *p, *end, *lo;
  window(fp, &p, &end, &lo);
  spanned r = span_of(&p, lo, end, nearest, v, i, n);
  commit(fp, p);
  return r;
}

// Long runs of numbers from a regular file, read past the stream.
//
// The stream's buffer holds one block of the file (4 KB as a rule), and
// each refill is a system call, which costs as much as converting the
// numbers of the block.  When many numbers remain, the bytes that follow
// the stream's read position are read from its file directly, in blocks of
// direct_block bytes, converted by span_of, and the stream is then set to
// the position after the last token taken (fseeko, which drops its buffer).
// Each block costs a system call and a restart of the runs: a call that
// asks for enough numbers to fill blocks of direct_big bytes (16 bytes a
// number, about what the writers give) reads those, which measured a
// little faster on long runs; a smaller call keeps the 64 KB buffer, as a
// larger one is mapped afresh for each call by the allocator.
// This holds only when those bytes are the ones the stream would deliver:
// its buffer must hold bytes of the file, not characters pushed back, and
// neither its end-of-file nor its error indicator may be set.  What the
// blocks leave (the last token of the file, one longer than a block, a
// read that fails) stays for the stream itself, so that the end of input
// and every error show on the stream as they would without this.
#ifndef MISC_FUZZ
const long direct_block = 1 << 16, direct_big = 1 << 18, direct_lead = 16, direct_least = 2048;
#else
// The fuzz build reads short inputs: small blocks and runs reach the same
// code there.
const long direct_block = 512, direct_big = 2048, direct_lead = 16, direct_least = 8;
#endif

// 1 when the descriptor of fp, at fd_at, stands where fseeko and one read
// of the stream leave it for any position past its buffer, as fscanf's own
// reads would: the stream's buffer holds a power of two bytes, more than 16
// (fseeko sets the stream to a block of that size, with the position inside
// it), and its blocks begin at multiples of that size, as they do from the
// start of a file (not after a flush, say, which reads on from an odd
// offset).  An unbuffered stream or a small buffer reads otherwise.
static int blocks_agree(FILE *fp, off_t fd_at) {
  long size = fp->_IO_buf_end - fp->_IO_buf_base;
  return size > 16 && (size & (size - 1)) == 0 && fd_at % size == 0;
}

// Set fp to the file offset at, after the bytes that the direct reads took,
// as fscanf would have left it there: at a block boundary fseeko reads
// nothing, where fscanf has read the block on to see the character at the
// boundary, so that one read of it (getc, and ungetc of the same
// character, which only moves the read position back) loads that block.
// Unless more is to be read at once (more), which reads it anyway.
static void resume(FILE *fp, off_t at, int more) {
  fseeko(fp, at, SEEK_SET);
  long size = fp->_IO_buf_end - fp->_IO_buf_base;
  if (more || at % size != 0) return;
  int c = getc_unlocked(fp);
  if (c != EOF) ungetc(c, fp);
}

// The descriptor of fp, a regular file, and the file offset of fp's read
// position, when direct reads may stand in for the stream's: 0 when not.
// errno is left as it was, which the probes set on a stream without a
// descriptor (memory and cookie streams), where fscanf leaves it alone.
static int direct_start(FILE *fp, int *fd, off_t *at) {
  int was = errno;
  struct stat st;
  *fd = fileno_unlocked(fp);
  int ok = *fd >= 0 && fstat(*fd, &st) == 0 && S_ISREG(st.st_mode);
  off_t fd_at = ok ? lseek(*fd, 0, SEEK_CUR) : -1;
  ok = ok && fd_at >= 0 && blocks_agree(fp, fd_at);
  *at = ok ? ftello(fp) : -1;
  errno = was;
  return ok && *at >= 0;
}

// Returns span_more when the stream is to go on, and then sets *again to
// 0 when direct reading has no more to give in this call.
template <class T>
static spanned direct(FILE *fp, int nearest, T *v, long *i, long n, int *again) {
  *again = 0;
  if (n - *i < direct_least || !file_bytes(fp) || feof_unlocked(fp) || ferror_unlocked(fp))
    return span_more;
  int fd;
  off_t at;  // the file offset of buf[0]
  if (!direct_start(fp, &fd, &at)) return span_more;
  long size = n - *i >= direct_big / 16 ? direct_big : direct_block;
  char *lo = (char *)calloc(direct_lead + size, 1);  // the forms look back 16 bytes
  if (lo == nullptr) return span_more;
  char *buf = lo + direct_lead;
  long have = 0, used = 0;  // buf[used, have) is not yet taken
  spanned r = span_more;
  for (;;) {
    memmove(buf, buf + used, have - used);
    at += used;
    have -= used;
    used = 0;
    ssize_t got = pread(fd, buf + have, size - have, at + have);
    if (got <= 0) break;  // the end of the file, or an error: the stream meets it
    have += got;
    const char *p = buf;
    r = span_of(&p, lo, buf + have, nearest, v, i, n);
    used = p - buf;
    if (r != span_more) break;
    *again = 1;  // a block full of one token reads no more, and the stream takes it
  }
  *again = r == span_more && *again && n - *i >= direct_least;
  free(lo);
  resume(fp, at + used, r == span_more);
  return r;
}

template <class T>
static long numbers(FILE *fp, int nearest, T *v, long n) {
  long i = 0;
  int again = 1;
  while (i < n) {
    spanned r = span_more;
    if (again) r = direct(fp, nearest, v, &i, n, &again);
    if (r == span_more) r = in_window(fp, nearest, v, &i, n);
    if (r != span_more) break;
    if (stream_numbers(fp, nearest, &v[i], 1) != 1) break;
    i++;
  }
  return i;
}

long window_numbers(FILE *fp, int nearest, int *v, long n) { return numbers(fp, nearest, v, n); }

long window_numbers(FILE *fp, int nearest, double *v, long n) { return numbers(fp, nearest, v, n); }

}  // namespace misc::detail
#endif
