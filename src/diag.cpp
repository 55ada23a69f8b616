// diag.cpp - diagnostics and storage.
//
// error, warning and dprintf write to standard output, where the report tool
// prints its tables, so messages and tables interleave in the order of events.
// The allocators never hand back null: a request that cannot be met ends the
// run through error.  A mat is a row table over one block of doubles; an lmat
// is a row table over separately allocated rows.  version() gives the
// library's own version.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "misc.h"
#include "platform.h"
#include "store.h"
#include "stream.h"

namespace misc {

using namespace detail;

int debugmode = 0;

// The header that this library was built from gives its version.
const char *version() { return MISC_VERSION; }

#ifndef MISC_FUZZ

static void *sys_calloc(size_t n) { return calloc(n, 1); }
static void *sys_malloc(size_t n) { return malloc(n); }
static void *sys_realloc(void *p, size_t n) { return realloc(p, n); }
static void sys_free(void *p) { free(p); }
[[noreturn]] static void sys_exit() { exit(1); }

#else

// The fuzz build.  A fatal end goes back to the fuzz target (fuzz_fatal)
// instead of ending the process, so the blocks that a run leaves behind are
// kept on a list for fuzz_release.  Live storage beyond fuzz_budget bytes
// (a block costs its size and 64 bytes of bookkeeping) counts as storage that
// cannot be had, as on a small machine, so that hostile sizes end quickly.
// Callers see the same results and messages.
struct alignas(16) tracked {
  tracked *prev, *next;
  size_t size;
};
static tracked live = {&live, &live, 0};
static size_t live_bytes;
static const size_t fuzz_budget = 16 << 20;
static const size_t overhead = 64;

static void *track(tracked *t, size_t size) {
  t->prev = &live;
  t->next = live.next;
  t->size = size;
  live.next->prev = t;
  live.next = t;
  live_bytes += size + overhead;
  return t + 1;
}

static tracked *untrack(void *p) {
  tracked *t = (tracked *)p - 1;
  t->prev->next = t->next;
  t->next->prev = t->prev;
  live_bytes -= t->size + overhead;
  return t;
}

static int affordable(size_t n) { return n + overhead <= fuzz_budget - live_bytes; }

static void *sys_calloc(size_t n) {
  tracked *t = affordable(n) ? (tracked *)calloc(1, sizeof(tracked) + n) : nullptr;
  return t ? track(t, n) : nullptr;
}

static void *sys_malloc(size_t n) {
  tracked *t = affordable(n) ? (tracked *)malloc(sizeof(tracked) + n) : nullptr;
  return t ? track(t, n) : nullptr;
}

// As glibc's realloc: a size of 0 releases p and gives null.
static void *sys_realloc(void *p, size_t n) {
  if (p == nullptr) return sys_calloc(n);
  if (n == 0) {
    free(untrack(p));
    return nullptr;
  }
  tracked *t = untrack(p);
  tracked *q = affordable(n) ? (tracked *)realloc(t, sizeof(tracked) + n) : nullptr;
  if (q == nullptr) {
    track(t, t->size);  // the old block stays, as realloc leaves it
    return nullptr;
  }
  return track(q, n);
}

static void sys_free(void *p) {
  if (p != nullptr) free(untrack(p));
}

// The stream lock that error took goes back before the fuzz target resumes.
[[noreturn]] static void sys_exit() {
  funlockfile(stdout);
  fuzz_fatal();
}

void detail::fuzz_release() {
  while (live.next != &live) free(untrack(live.next + 1));
}

#endif

// The stream lock of standard output keeps each message whole when several
// threads print.  error takes it and never lets go: a second thread's error
// waits there while the first one ends the process, so exit runs once.
void error(const char *fmt, ...) {
  flockfile(stdout);
  va_list ap;
  va_start(ap, fmt);
  fputs("\n#! Terminated: ", stdout);
  vfprintf(stdout, fmt, ap);
  fputs(".\n", stdout);
  va_end(ap);
  sys_exit();
}

void warning(const char *fmt, ...) {
  streamlock lock(stdout);
  va_list ap;
  va_start(ap, fmt);
  fputs("\n#! Warning: ", stdout);
  vfprintf(stdout, fmt, ap);
  fputs(". ", stdout);
  va_end(ap);
}

#ifdef MISC_ASSERTS
void detail::assert_failed(const char *cond, const char *file, int line) {
  fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, cond);
  abort();
}
#endif

void dprintf(int level, const char *fmt, ...) {
  if (debugmode < level) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stdout, fmt, ap);
  va_end(ap);
}

// myalloc, and its twin for storage that is filled before anyone reads it.
// A size of 0 is asked of the C library as 1 byte, so the block is never null.
static void *obtain(int size, int zeroed) {
  if (size == 0) warning("zero size in malloc");
  size_t n = size > 0 ? size : 1;
  void *p = size < 0 ? nullptr : zeroed ? sys_calloc(n) : sys_malloc(n);
  if (p == nullptr) error("cant allocate memory size=%d", size);
  return p;
}

void *myalloc(int size) { return obtain(size, 1); }

void *myrealloc(void *p, int size) {
  void *q = size < 0 ? nullptr : sys_realloc(p, size);
  if (q == nullptr) error("cant reallocate memory size=%d", size);
  return q;
}

void myfree(void *p) { sys_free(p); }

// Fresh pages.  A page costs a fault when it is first written, and on a
// virtual machine a fault is a trip to the host as well: about a
// microsecond a page, as much as converting a page's worth of numbers.
// Linux (5.14 on) makes a range's pages present in one call
// (MADV_POPULATE_WRITE), for about 0.6 of that.  Asking for pages that are
// present already costs a quarter of a microsecond each, as much as it saves
// on fresh ones, and storage that the allocator hands out again is present
// as a rule, so a range whose first page is present (mincore) is left alone.
// A large block that a reader fills in full is also offered huge pages
// (MADV_HUGEPAGE), where the system has them to give: one fault and one page
// to clear and map for 2 MiB.  Both are requests that change no contents;
// elsewhere, and where the kernel refuses, pages come one fault at a time.
// Only whole pages inside the block are named, so nothing outside it is
// touched.  MISC_SCALAR_TWINS selects the twins that ask for nothing, to test
// them.
#if defined(MADV_POPULATE_WRITE) && !defined(MISC_SCALAR_TWINS)
// Below these sizes, in bytes, the faults are left to come.
const long long prefault_least = 1 << 16, huge_least = 4 << 20;

// The whole pages of [p, p + bytes), [*from, *to): 0 when there are none.
static int inner_pages(void *p, long long bytes, uintptr_t *from, uintptr_t *to) {
  static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  *from = ((uintptr_t)p + page - 1) & ~(page - 1);
  *to = ((uintptr_t)p + (uintptr_t)bytes) & ~(page - 1);
  return *to > *from;
}

void detail::prefault(void *p, long long bytes) {
  uintptr_t from, to;
  unsigned char present;
  if (bytes < prefault_least || !inner_pages(p, bytes, &from, &to)) return;
  if (mincore((void *)from, 1, &present) == 0 && (present & 1)) return;
  madvise((void *)from, to - from, MADV_POPULATE_WRITE);
}

static void offer_huge(void *p, long long bytes) {
  uintptr_t from, to;
  if (bytes >= huge_least && inner_pages(p, bytes, &from, &to))
    madvise((void *)from, to - from, MADV_HUGEPAGE);
}
#else
void detail::prefault(void *, long long) {}
static void offer_huge(void *, long long) {}
#endif

int detail::nbytes(long long count, int size, int *fits) {
  long long bytes;
  if (__builtin_mul_overflow(count, (long long)size, &bytes) || bytes > INT_MAX ||
      bytes < INT_MIN) {
    *fits = 0;
    return (count < 0) == (size < 0) ? INT_MAX : INT_MIN;
  }
  *fits = 1;
  return (int)bytes;
}

void *detail::allocn(long long count, int size, int zeroed) {
  int fits;
  int bytes = nbytes(count, size, &fits);
  if (!fits) error("cant allocate memory size=%d", bytes);
  void *q = obtain(bytes, zeroed);
  if (!zeroed) offer_huge(q, bytes);
  return q;
}

void *detail::reallocn(void *p, long long count, int size) {
  int fits;
  int bytes = nbytes(count, size, &fits);
  if (!fits) error("cant reallocate memory size=%d", bytes);
  return myrealloc(p, bytes);
}

void detail::point_rows(double **table, double *block, int rows, int cols) {
  for (int i = 0; i < rows; i++) table[i] = block + (long long)i * cols;
}

double **new_mat(int rows, int cols) { return make_mat(rows, cols, 1); }

double **detail::make_mat(int rows, int cols, int zeroed) {
  long long cells = (long long)rows * cols;
  if (cells == 0) return nullptr;
  double *block = (double *)allocn(cells, sizeof(double), zeroed);
  double **m = (double **)allocn(rows, sizeof(double *), 0);  // filled right away
  prefault(m, (long long)rows * (long long)sizeof(double *));
  point_rows(m, block, rows, cols);
  return m;
}

// A shape with no elements releases m and gives null, the empty mat of new_mat.
// Its block is of 0 bytes, but a negative row count still asks for a table
// of negative size, refused as in every other shape (-5 x 0 shows -40).
double **renew_mat(double **m, int rows, int cols) {
  long long cells = (long long)rows * cols;
  if (cells == 0) {
    if (rows < 0) reallocn(m, rows, sizeof(double *));  // ends the run
    free_mat(m);
    return nullptr;
  }
  double *block = (double *)reallocn(m ? m[0] : nullptr, cells, sizeof(double));
  m = (double **)reallocn(m, rows, sizeof(double *));
  point_rows(m, block, rows, cols);
  return m;
}

void free_mat(double **m) {
  if (m == nullptr) return;
  myfree(m[0]);
  myfree(m);
}

double **new_lmat(int rows, int cols) { return make_lmat(rows, cols, 1); }

// Every block is refused on its own, so only the table and each row must fit
// the int range, never the whole.
double **detail::make_lmat(int rows, int cols, int zeroed) {
  if ((long long)rows * cols == 0) return nullptr;
  double **m = (double **)allocn(rows, sizeof(double *), 0);  // filled right away
  for (int i = 0; i < rows; i++) m[i] = (double *)allocn(cols, sizeof(double), zeroed);
  return m;
}

void free_lmat(double **m, int rows) {
  if (m == nullptr) return;
  for (int i = 0; i < rows; i++) myfree(m[i]);
  myfree(m);
}

}  // namespace misc
