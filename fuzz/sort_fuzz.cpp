// The three sorts on arrays from the input (not-a-numbers included), psort
// under a comparison that answers from the input, at random.  Arrays are
// exactly n long, so the address sanitizer catches any touch outside them;
// every result must be a permutation of the input with the index in step,
// and sorted wherever the order is consistent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "harness.h"

using namespace misc;

static bytes answers;

static int random_cmp(void *, void *) { return (int)(answers.byte() % 3) - 1; }
static int natural(void *a, void *b) {
  intptr_t x = (intptr_t)a, y = (intptr_t)b;
  return (x > y) - (x < y);
}

// a is a permutation of was, with a[k] the element that stood at idx[k].
template <class T>
static void in_step(const T *a, const int *idx, const T *was, int n) {
  std::vector<int> seen(n, 0);
  for (int k = 0; k < n; k++) {
    must(idx[k] >= 0 && idx[k] < n && !seen[idx[k]]);
    seen[idx[k]] = 1;
    must(memcmp(&a[k], &was[idx[k]], sizeof(T)) == 0);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, data + size};
  int n = (int)(in.byte() << 8 | in.byte()) % 2000;
  std::vector<double> was(n);
  std::vector<int> iwas(n);
  std::vector<void *> pwas(n);
  int nans = 0;
  for (int i = 0; i < n; i++) {
    uint64_t w = in.byte() % 4 ? in.byte() % 16 : in.word();  // many equal keys
    memcpy(&was[i], &w, 8);
    nans += std::isnan(was[i]);
    iwas[i] = (int)w;
    pwas[i] = (void *)(intptr_t)(w & 0xff);
  }
  answers = in;

  double *a = new double[n];
  int *ia = new int[n], *idx = new int[n];
  void **pa = new void *[n];
  std::copy(was.begin(), was.end(), a);
  sort(a, idx, n);
  in_step(a, idx, was.data(), n);
  if (!nans) must(std::is_sorted(a, a + n));

  std::copy(iwas.begin(), iwas.end(), ia);
  isort(ia, idx, n);
  in_step(ia, idx, iwas.data(), n);
  must(std::is_sorted(ia, ia + n));

  std::copy(pwas.begin(), pwas.end(), pa);
  psort(pa, idx, n, natural);
  in_step(pa, idx, pwas.data(), n);
  must(std::is_sorted(pa, pa + n, [](void *x, void *y) { return natural(x, y) < 0; }));

  std::copy(pwas.begin(), pwas.end(), pa);
  psort(pa, idx, n, random_cmp);
  in_step(pa, idx, pwas.data(), n);

  delete[] a;
  delete[] ia;
  delete[] idx;
  delete[] pa;
  return 0;
}
