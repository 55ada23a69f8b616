// guarded.h - arrays placed against inaccessible pages, for tests of
// routines that must stay within positions 0 .. n-1.
//
// A guarded array of n elements lies flush against the inaccessible page
// after it (at_end) or before it (at_start), so a read or write one past that
// end faults at once.  The rest of its pages, between the array and the far
// guard page, is filled with a canary byte that intact() checks, so a write
// past the other end shows too.  freeze() makes the array read-only, so a
// routine that must not write it faults if it does.
#ifndef TESTS_GUARDED_H
#define TESTS_GUARDED_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

enum placement { at_end, at_start };

template <class T>
class guarded {
 public:
  static constexpr unsigned char canary = 0xa5;

  guarded(int n, placement where) : n_(n) {
    page_ = (size_t)sysconf(_SC_PAGESIZE);
    size_t bytes = (size_t)n * sizeof(T);
    body_ = (bytes + page_ - 1) / page_ * page_;
    if (body_ == 0) body_ = page_;
    void *m = mmap(nullptr, body_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (m == MAP_FAILED) abort();
    base_ = (unsigned char *)m;
    if (mprotect(base_, page_, PROT_NONE) != 0) abort();
    if (mprotect(base_ + page_ + body_, page_, PROT_NONE) != 0) abort();
    memset(base_ + page_, canary, body_);
    unsigned char *start = where == at_end ? base_ + page_ + body_ - bytes : base_ + page_;
    a_ = (T *)start;
  }
  ~guarded() { munmap(base_, body_ + 2 * page_); }
  guarded(const guarded &) = delete;
  guarded &operator=(const guarded &) = delete;

  T *get() { return a_; }
  T &operator[](int k) { return a_[k]; }

  // Whether every byte of the array's pages outside the array holds the canary.
  bool intact() const {
    const unsigned char *first = (const unsigned char *)a_;
    const unsigned char *last = first + (size_t)n_ * sizeof(T);
    for (const unsigned char *p = base_ + page_; p < base_ + page_ + body_; p++)
      if ((p < first || p >= last) && *p != canary) return false;
    return true;
  }

  void freeze() {
    if (mprotect(base_ + page_, body_, PROT_READ) != 0) abort();
  }

 private:
  int n_;
  size_t page_, body_;
  unsigned char *base_;
  T *a_;
};

#endif
