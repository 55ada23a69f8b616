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

// Checked first (is_perm), then moved cycle by cycle: the value at the
// start of a cycle is set aside, every other one moves once, and each
// visited entry of perm is marked by adding n until the final pass.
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

int argmin_vec(const double *v, int n) {
  int best = 0;
  for (int i = 1; i < n; i++)
    if (v[best] > v[i]) best = i;
  return best;
}

int argmax_vec(const double *v, int n) {
  int best = 0;
  for (int i = 1; i < n; i++)
    if (v[i] > v[best]) best = i;
  return best;
}

double fsquare(double x) { return x * x; }

// Past the largest int the conversion wraps modulo 2^32.
int get_date() { return (int)time(nullptr); }

double get_time() { return (double)clock() / CLOCKS_PER_SEC; }

}  // namespace misc
