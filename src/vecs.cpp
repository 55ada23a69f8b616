// vecs.cpp - vector helpers and clocks.
//
// perm_ivec applies a permutation in place, cycle by cycle, marking the
// visited entries of the permutation by adding n to them instead of keeping
// a separate array of flags; sort_vec sorts only a vector out of order;
// argmin_vec and argmax_vec find the first least and greatest element;
// fsquare squares; get_date and get_time read the calendar and processor
// clocks.  Nothing here allocates, prints or fails.
#include <climits>
#include <ctime>

#include "misc.h"

namespace misc {

// Largest n for perm_ivec: below half the largest int, so that every mark,
// at most 2n - 1, is an int.
constexpr int max_perm = INT_MAX / 2;

// Whether perm[0 .. n-1] holds each of 0 .. n-1 exactly once, for
// 0 < n <= max_perm.  Value v is recorded by marking perm[v]; a value met
// twice finds its entry marked already.  perm holds its values again on
// return.
static int is_perm(int *perm, int n) {
  for (int i = 0; i < n; i++)
    if (perm[i] < 0 || perm[i] >= n) return 0;
  int ok = 1;
  for (int i = 0; i < n && ok; i++) {
    int v = perm[i] >= n ? perm[i] - n : perm[i];
    if (perm[v] >= n)
      ok = 0;
    else
      perm[v] += n;
  }
  for (int i = 0; i < n; i++)
    if (perm[i] >= n) perm[i] -= n;
  return ok;
}

/*
** Reorder the n ints of data by the permutation perm, in place:
** data[j] becomes the old data[perm[j]] for every j.  perm is marked while
** the call runs and holds its values again on return; only data changes.
** The index array of sort, isort or psort is such a permutation and puts a
** companion vector into the sorted order.  Returns data.  perm is checked
** first, in two passes over it: when it is not a permutation of 0 .. n-1,
** both vectors are left as they were.  n of 0 or less, or above INT_MAX / 2
** (the marks' limit), does nothing and reads neither vector.
*/
int *perm_ivec(int *perm, int *data, int n) {
  if (n <= 0 || n > max_perm) return data;
  if (!is_perm(perm, n)) return data;
  for (int i = 0; i < n; i++) {
    if (perm[i] >= n) continue;  // moved with an earlier cycle
    int kept = data[i];
    int k = perm[i];
    perm[i] += n;
    int j = i;
    while (k != i) {
      data[j] = data[k];
      j = k;
      k = perm[k];
      perm[j] += n;
    }
    data[j] = kept;
  }
  for (int i = 0; i < n; i++) perm[i] -= n;
  return data;
}

/*
** Sort the n doubles of v unless they are in non-decreasing order already.
** Returns 1 when v was in order and left untouched (n of 1 included), 0 when
** sort was called (n of 0 or less included, where sort does nothing).  A
** neighbour pair counts as out of order only when the first is greater than
** the second, so a pair with a not-a-number never does.
*/
int sort_vec(double *v, int n) {
  if (n == 1) return 1;
  if (n <= 0) {
    sort(v, nullptr, n);
    return 0;
  }
  for (int k = 1; k < n; k++) {
    if (v[k - 1] > v[k]) {
      sort(v, nullptr, n);
      return 0;
    }
  }
  return 1;
}

/*
** The position of the least of the n doubles of v: the first one when
** several are least, 0 when n is 1 or less (v is then not read).  A
** not-a-number is never chosen after position 0, and one at position 0 is
** never replaced.
*/
int argmin_vec(const double *v, int n) {
  int best = 0;
  for (int i = 1; i < n; i++)
    if (v[best] > v[i]) best = i;
  return best;
}

/* The position of the greatest of the n doubles of v, as argmin_vec. */
int argmax_vec(const double *v, int n) {
  int best = 0;
  for (int i = 1; i < n; i++)
    if (v[i] > v[best]) best = i;
  return best;
}

/* x * x in double precision. */
double fsquare(double x) { return x * x; }

/*
** The calendar clock: seconds since the clock's epoch, or -1 when the clock
** is unavailable.  Past the largest int (in 2038) the value wraps modulo
** 2^32, as the conversion to int does.
*/
int get_date() { return (int)time(nullptr); }

/*
** The processor time of the process in seconds: the clock's ticks divided
** by its rate, CLOCKS_PER_SEC.  An unavailable clock gives -1 ticks, divided
** like any other count.
*/
double get_time() { return (double)clock() / CLOCKS_PER_SEC; }

}  // namespace misc
