// stream.h - how the library's readers and writers hold a stream: its lock
// for the whole call, the "C" form of numbers, and the switch to the stdio
// path.
//
// Glossary:
//   stdio path   the reference inside of the text readers and writers: the
//                stdio conversions themselves (fscanf, fprintf) one number at
//                a time.  The tests and benchmarks hold the fast inside to it.
#ifndef MISC_STREAM_H
#define MISC_STREAM_H

#include <locale.h>

#include <cstdio>

#include "platform.h"

namespace misc::detail {

// 1: the text readers and writers take the stdio path instead of their
// faster equivalents.  The results are the same.
extern int stdiopath;

// ThreadSanitizer does not see the C library's stream locks, which are not
// built with it, so in such a build the lock also tells it of the order it
// makes: what one thread did before its release is seen by the next holder.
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

}  // namespace misc::detail

#endif
