// sort.cpp - the quicksort family: sort (doubles), isort (ints) and psort
// (pointer-sized items under the caller's comparison).
//
// The three share one body, a quicksort without recursion: the pivot is a
// copy of the middle element of the range, and two scans that both pass over
// elements equal to it partition the range.  The longer part waits on a stack
// of 30 ranges in the call's own storage while the shorter part is sorted, so
// the range worked on next is at most half the one just partitioned and the
// stack never holds more than floor(log2 n) <= 30 ranges.  Nothing is
// allocated and no global is touched.  The two parts of a partition are never
// empty and always shorter than the range, and every scan is held inside the
// range, so an inconsistent order (not-a-numbers, a comparison that answers
// at random) still ends, stays within positions 0 .. n-1 and leaves a
// permutation of the input, with the index array in step.
#include "misc.h"

namespace misc {

namespace {

// Room for the pending ranges: floor(log2 n) of them at most, and n <= INT_MAX.
constexpr int max_ranges = 30;

// Exchange positions p and q of a, and of idx when there is one.
template <class T>
inline void exchange(T *a, int *idx, int p, int q) {
  T t = a[p];
  a[p] = a[q];
  a[q] = t;
  if (idx != nullptr) {
    int k = idx[p];
    idx[p] = idx[q];
    idx[q] = k;
  }
}

// Sort a[0 .. n-1] in place; idx, when given, receives the sorting
// permutation.  left(x, v) says whether the left scan passes x against the
// pivot copy v, right(x, v) whether the right scan does; each scan step
// calls one of them exactly once.
template <class T, class Left, class Right>
void quicksort(T *a, int *idx, int n, Left left, Right right) {
  if (n <= 0) return;
  if (idx != nullptr)
    for (int k = 0; k < n; k++) idx[k] = k;
  if (n == 1) return;

  int stack[2 * max_ranges];  // pairs (first, last), both inclusive
  int top = 0;                // ints in use on the stack
  int lo = 0, hi = n - 1;
  for (;;) {
    if (lo >= hi) {
      if (top == 0) return;
      top -= 2;
      lo = stack[top];
      hi = stack[top + 1];
      continue;
    }

    // Partition lo .. hi into lo .. j and i .. hi.
    int mid = lo + (hi - lo) / 2;  // lo + hi could pass INT_MAX
    T v = a[mid];
    int i = lo - 1, j = hi + 1;
    for (;;) {
      while (i < hi) {
        i++;
        if (!left(a[i], v)) break;
      }
      while (j > lo) {
        j--;
        if (!right(a[j], v)) break;
      }
      if (j < i) break;
      // The next two cases arise only in the first sweep, before any
      // exchange, so a[mid] is still the pivot element.
      if (i == hi) {  // all but the last passed the left scan
        exchange(a, idx, hi, mid);
        j = hi - 1;
        break;
      }
      if (j == lo) {  // all but the first passed the right scan
        exchange(a, idx, mid, lo);
        i = lo + 1;
        break;
      }
      exchange(a, idx, i, j);
    }

    // Defer the longer part (the right one when both are equally long).
    if (j - lo > hi - i) {
      stack[top++] = lo;
      stack[top++] = j;
      lo = i;
    } else {
      stack[top++] = i;
      stack[top++] = hi;
      hi = j;
    }
  }
}

}  // namespace

// The scans use <= and >=, so a not-a-number stops every scan it meets.
void sort(double *a, int *idx, int n) {
  quicksort(
      a, idx, n, [](double x, double v) { return x <= v; },
      [](double x, double v) { return x >= v; });
}

void isort(int *a, int *idx, int n) {
  quicksort(
      a, idx, n, [](int x, int v) { return x <= v; }, [](int x, int v) { return x >= v; });
}

void psort(void **a, int *idx, int n, int (*cmp)(void *, void *)) {
  quicksort(
      a, idx, n, [cmp](void *x, void *v) { return cmp(x, v) <= 0; },
      [cmp](void *x, void *v) { return cmp(x, v) >= 0; });
}

}  // namespace misc
