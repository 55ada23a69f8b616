// core.h - helpers shared by the library's modules, not part of its interface.
//
// Byte counts in this library are ints, formed as an element count times an
// element size.  The helpers below form that product without overflow and
// refuse a request whose true byte count does not fit an int with the usual
// allocation message, so a huge shape can never wrap into a small or empty one.
#ifndef MISC_CORE_H
#define MISC_CORE_H

#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace misc {

// 1: the text readers and writers use the stdio conversions themselves
// (fscanf, fprintf) instead of their faster equivalents.  The results are the
// same; the tests and benchmarks use the plain path as their reference.
extern int stdiopath;

// 1: the text scanner takes its SSE2 code on every x86-64 processor, also
// where it would take its copy compiled for AVX.  The results are the same;
// the tests run again with it to hold the SSE2 code to them.
extern int sse2only;

// The bits of a double, and the double of bits.
inline uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}
inline double from_bits(uint64_t b) {
  double x;
  memcpy(&x, &b, sizeof x);
  return x;
}

// Byte count of count elements of size bytes.  When the true product lies
// outside the int range, *fits is set to 0 and the nearest int is returned
// (INT_MAX, or INT_MIN for a negative product); otherwise *fits is set to 1.
int nbytes(long long count, int size, int *fits);

// myalloc of count * size bytes.  A product outside the int range ends the
// run with "cant allocate memory size=%d" showing the figure of nbytes.
// With zeroed 0 the block is not zero-filled: for storage that is filled
// before anyone reads it, as a reader fills its result before handing it
// back (and a reader that fails ends the run); such a block of 4 MiB or
// more is offered huge pages, where the system has them to give.
void *allocn(long long count, int size, int zeroed = 1);

// Make the pages of the block [p, p + bytes) present for writing, in one
// call where the system has one, for a block that is about to be written in
// full: cheaper than the page faults that the writes would take one page at
// a time.  Blocks under 64 KiB, and blocks whose first page is present
// already, are left alone.  The contents are unchanged; where nothing can be
// done, nothing is.
void prefault(void *p, long long bytes);

// myrealloc of count * size bytes, with the same refusal of products outside
// the int range ("cant reallocate memory size=%d").
void *reallocn(void *p, long long count, int size);

// The powers of ten that a double holds exactly, 10^0 to 10^22: a number
// scaled by one of them is rounded once, which the scanner and the formatter
// rely on for their exact short paths.
inline constexpr double exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ThreadSanitizer does not see the C library's stream locks, which are not
// built with it, so in such a build the lock also tells it of the order it
// makes: what one thread did before its release is seen by the next holder.
#if defined(__SANITIZE_THREAD__)
#define MISC_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MISC_UNDER_TSAN 1
#endif
#endif
#ifdef MISC_UNDER_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline void tsan_acquire(void *p) { __tsan_acquire(p); }
inline void tsan_release(void *p) { __tsan_release(p); }
#else
inline void tsan_acquire(void *) {}
inline void tsan_release(void *) {}
#endif

// The lock of a stream, held from construction to the end of the scope.
// Every reader and writer holds its stream's lock for its whole call, so
// calls from several threads on one stream each move whole items; inside,
// the unlocked stdio routines do the work.  The lock is recursive: a routine
// that calls another on the same stream takes it again at no risk.  A fatal
// end (error) leaves it held, which nothing can observe, since the process
// ends.
struct streamlock {
  FILE *fp;
  explicit streamlock(FILE *f) : fp(f) {
    flockfile(fp);
    tsan_acquire(fp);
  }
  ~streamlock() {
    tsan_release(fp);
    funlockfile(fp);
  }
  streamlock(const streamlock &) = delete;
  streamlock &operator=(const streamlock &) = delete;
};

// The text format writes numbers in the "C" form ("." for the decimal
// point) whatever locale the program has set, and the stdio and strtod
// conversions that the library calls follow the calling thread's locale.
// A cform makes that locale the "C" one from its construction to the end of
// its scope, for that thread alone; where the C library cannot make the
// "C" locale, the thread's own stays.
inline locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}
struct cform {
  locale_t was = (locale_t)0;
  cform() {
    if (locale_t c = c_locale()) was = uselocale(c);
  }
  ~cform() {
    if (was) uselocale(was);
  }
  cform(const cform &) = delete;
  cform &operator=(const cform &) = delete;
};

// new_mat and new_lmat, with elements that are zero-filled only when zeroed
// is 1: a reader that fills every element before it hands the matrix back
// skips the zeroing.  The tables, the messages and the warning are those of
// new_mat and new_lmat.
double **make_mat(int rows, int cols, int zeroed);
double **make_lmat(int rows, int cols, int zeroed);

// Point the rows of table at block, cols doubles apart.
void point_rows(double **table, double *block, int rows, int cols);

// The size checks of the text and the binary readers, which differ only in
// how an int is read (get) and in their messages.  read_count reads a
// vector's count and ends the run with mismatch when it differs from a
// positive *n.  read_shape reads a matrix's rows and columns into *r and *c,
// both before either is compared, then holds them to positive *rows and
// *cols in that order (rows_mismatch, cols_mismatch).
int read_count(FILE *fp, int (*get)(FILE *), const int *n, const char *mismatch);
void read_shape(FILE *fp, int (*get)(FILE *), const int *rows, const int *cols, int *r, int *c,
                const char *rows_mismatch, const char *cols_mismatch);

#ifdef MISC_FUZZ
// The fuzz build only: error ends in fuzz_fatal, which the fuzz target
// defines and which does not return; fuzz_release then releases every block
// that the library's allocators handed out and that is still live.
[[noreturn]] void fuzz_fatal();
void fuzz_release();
#endif

}  // namespace misc

#endif
