// core.h - helpers shared by the library's modules, not part of its interface.
//
// Byte counts in this library are ints, formed as an element count times an
// element size.  The helpers below form that product without overflow and
// refuse a request whose true byte count does not fit an int with the usual
// allocation message, so a huge shape can never wrap into a small or empty one.
#ifndef MISC_CORE_H
#define MISC_CORE_H

#include <cstdio>

namespace misc {

// 1: the text readers and writers use the stdio conversions themselves
// (fscanf, fprintf) instead of their faster equivalents.  The results are the
// same; the tests and benchmarks use the plain path as their reference.
extern int plainio;

// Byte count of count elements of size bytes.  When the true product lies
// outside the int range, *fits is set to 0 and the nearest int is returned
// (INT_MAX, or INT_MIN for a negative product); otherwise *fits is set to 1.
int nbytes(long long count, int size, int *fits);

// myalloc of count * size bytes.  A product outside the int range ends the
// run with "cant allocate memory size=%d" showing the figure of nbytes.
void *allocn(long long count, int size);

// myrealloc of count * size bytes, with the same refusal of products outside
// the int range ("cant reallocate memory size=%d").
void *reallocn(void *p, long long count, int size);

// The powers of ten that a double holds exactly, 10^0 to 10^22: a number
// scaled by one of them is rounded once, which the scanner and the formatter
// rely on for their exact short paths.
inline constexpr double exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ThreadSanitizer does not see the C library's stream locks as ordering
// the work done under them; streamlock tells it so.
#if defined(__SANITIZE_THREAD__)
#define MISC_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MISC_TSAN 1
#endif
#endif
#ifdef MISC_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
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
#ifdef MISC_TSAN
    __tsan_acquire(fp);
#endif
  }
  ~streamlock() {
#ifdef MISC_TSAN
    __tsan_release(fp);
#endif
    funlockfile(fp);
  }
  streamlock(const streamlock &) = delete;
  streamlock &operator=(const streamlock &) = delete;
};

// Point the rows of table at block, cols doubles apart.
void point_rows(double **table, double *block, int rows, int cols);

#ifdef MISC_FUZZ
// The fuzz build only: error ends in fuzz_fatal, which the fuzz target
// defines and which does not return; fuzz_release then releases every block
// that the library's allocators handed out and that is still live.
[[noreturn]] void fuzz_fatal();
void fuzz_release();
#endif

}  // namespace misc

#endif
