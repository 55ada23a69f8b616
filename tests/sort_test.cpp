// The quicksort family: results, index arrays and comparison sequences of the
// listed cases, not-a-numbers, signed zeros and int extremes, input that must
// not be written, random input, and the bounds kept under inconsistent
// orders (guarded arrays with not-a-numbers and comparisons at random).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "child.h"
#include "guarded.h"
#include "misc.h"

using namespace misc;

namespace {

// Items of psort are small integers carried in pointers.
void *item(intptr_t x) { return (void *)x; }
intptr_t value(void *p) { return (intptr_t)p; }

// Every call of the comparisons below, as (first argument, second argument).
std::vector<std::pair<intptr_t, intptr_t>> calls;

int natural(void *x, void *y) {
  calls.emplace_back(value(x), value(y));
  return (value(x) > value(y)) - (value(x) < value(y));
}

int reverse(void *x, void *y) { return -natural(x, y); }

enum routine { by_sort, by_isort, by_psort };
const char *names[] = {"sort", "isort", "psort"};

struct sorted {
  std::vector<int> a, idx;
};

// Sort a copy of in with the given routine and an index array.
sorted run(routine r, const std::vector<int> &in) {
  int n = (int)in.size();
  sorted s{in, std::vector<int>(n, -1)};
  if (r == by_sort) {
    std::vector<double> d(in.begin(), in.end());
    sort(d.data(), s.idx.data(), n);
    for (int k = 0; k < n; k++) s.a[k] = (int)d[k];
  } else if (r == by_isort) {
    isort(s.a.data(), s.idx.data(), n);
  } else {
    std::vector<void *> p(n);
    for (int k = 0; k < n; k++) p[k] = item(in[k]);
    calls.clear();
    psort(p.data(), s.idx.data(), n, natural);
    for (int k = 0; k < n; k++) s.a[k] = (int)value(p[k]);
  }
  return s;
}

// Whether idx is a permutation of 0 .. n-1 under which a[k] is the element
// that stood at idx[k] in orig, byte for byte.
template <class T>
bool in_step(const T *a, const int *idx, const T *orig, int n) {
  std::vector<char> seen(n, 0);
  for (int k = 0; k < n; k++) {
    if (idx[k] < 0 || idx[k] >= n || seen[idx[k]]) return false;
    seen[idx[k]] = 1;
    if (memcmp(&a[k], &orig[idx[k]], sizeof(T)) != 0) return false;
  }
  return true;
}

}  // namespace

TEST(quicksort, listed_cases_give_their_arrays_and_index_arrays) {
  struct {
    std::vector<int> in, out, idx;
    int compares;  // calls of the comparison in psort
  } cases[] = {
      {{4, 4, 1, 2, 3}, {1, 2, 3, 4, 4}, {2, 3, 4, 1, 0}, 17},  // equal keys end reversed
      {{2, 1}, {1, 2}, {1, 0}, 3},
      {{1, 2}, {1, 2}, {0, 1}, 4},
      {{3, 1, 4, 1, 5}, {1, 1, 3, 4, 5}, {1, 3, 0, 2, 4}, 19},
      {{1, 1, 0, 0}, {0, 0, 1, 1}, {3, 2, 0, 1}, 12},
      {{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 3, 2, 1}, 11},
      {{7, 7, 7, 7}, {7, 7, 7, 7}, {0, 1, 2, 3}, 8},
      {{5}, {5}, {0}, 0},
  };
  for (const auto &c : cases) {
    for (routine r : {by_sort, by_isort, by_psort}) {
      sorted s = run(r, c.in);
      EXPECT_EQ(s.a, c.out) << names[r] << " of case " << &c - cases;
      EXPECT_EQ(s.idx, c.idx) << names[r] << " of case " << &c - cases;
    }
    EXPECT_EQ((int)calls.size(), c.compares) << "psort of case " << &c - cases;
  }
}

// Each call as (element, pivot copy).  The second case has two parts longer
// than one element: the shorter (0 .. 1) is sorted before the longer (3 .. 5).
TEST(psort, comparisons_come_in_the_order_of_the_steps) {
  using seq = std::vector<std::pair<intptr_t, intptr_t>>;
  struct {
    std::vector<int> in, out, idx;
    seq calls;
  } cases[] = {
      {{4, 4, 1, 2, 3},
       {1, 2, 3, 4, 4},
       {2, 3, 4, 1, 0},
       {{4, 1},
        {3, 1},
        {2, 1},
        {1, 1},
        {4, 1},
        {4, 1},  // 0 .. 4, pivot 1
        {4, 4},
        {4, 4},
        {2, 4},
        {3, 4},
        {3, 4},  // 1 .. 4, pivot 4
        {4, 3},
        {2, 3},
        {3, 3},
        {4, 3},
        {3, 3},
        {2, 3}}},  // 1 .. 3, pivot 3
      {{2, 1, 3, 6, 5, 4},
       {1, 2, 3, 4, 5, 6},
       {1, 0, 2, 5, 4, 3},
       {{2, 3},
        {1, 3},
        {3, 3},
        {6, 3},
        {4, 3},
        {5, 3},
        {6, 3},
        {3, 3},
        {1, 3},  // 0 .. 5
        {2, 2},
        {1, 2},
        {1, 2},  // 0 .. 1
        {6, 5},
        {4, 5},
        {5, 5},
        {6, 5},
        {5, 5},
        {4, 5}}},  // 3 .. 5
  };
  for (const auto &c : cases) {
    sorted s = run(by_psort, c.in);
    EXPECT_EQ(calls, c.calls) << "case " << &c - cases;
    EXPECT_EQ(s.a, c.out) << "case " << &c - cases;
    EXPECT_EQ(s.idx, c.idx) << "case " << &c - cases;
  }
}

namespace {

// A comparison that gives the answers of a script, then 0, recording calls.
std::vector<int> script;
size_t played = 0;

int scripted(void *x, void *y) {
  calls.emplace_back(value(x), value(y));
  return played < script.size() ? script[played++] : 0;
}

}  // namespace

// An inconsistent answer (the pivot element after its own copy) lets the
// pivot element be exchanged away from the middle; the scans go on
// comparing with the copy, 11, not with the 12 that now stands there.
TEST(psort, scans_compare_with_the_pivot_copy) {
  void *a[] = {item(10), item(11), item(12)};
  int idx[3];
  script = {-1, 1, -1, 1, -1};
  played = 0;
  calls.clear();
  psort(a, idx, 3, scripted);
  std::vector<std::pair<intptr_t, intptr_t>> want = {
      {10, 11}, {11, 11}, {12, 11},  // stops at 1 and 2: exchange them
      {11, 11}, {12, 11},            // crossed: parts 0 .. 1 and 2 .. 2
      {10, 10}, {12, 10}, {12, 10}, {10, 10}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(std::vector<intptr_t>({value(a[0]), value(a[1]), value(a[2])}),
            (std::vector<intptr_t>{10, 12, 11}));
  EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{0, 2, 1}));
}

TEST(psort, reverse_comparison_sorts_downwards) {
  void *a[] = {item(4), item(4), item(1), item(2), item(3)};
  int idx[5];
  psort(a, idx, 5, reverse);
  intptr_t got[5];
  for (int k = 0; k < 5; k++) got[k] = value(a[k]);
  EXPECT_EQ(std::vector<intptr_t>(got, got + 5), (std::vector<intptr_t>{4, 4, 3, 2, 1}));
  EXPECT_EQ(std::vector<int>(idx, idx + 5), (std::vector<int>{0, 1, 4, 3, 2}));
}

// Read-only arrays: any write faults.
TEST(quicksort, counts_of_zero_or_less_write_nothing) {
  guarded<double> d(4, at_end);
  guarded<int> i(4, at_end), idx(4, at_end);
  guarded<void *> p(4, at_end);
  for (int k = 0; k < 4; k++) d[k] = 4 - k, i[k] = 4 - k, p[k] = item(4 - k), idx[k] = 9;
  d.freeze(), i.freeze(), p.freeze(), idx.freeze();
  calls.clear();
  for (int n : {0, -1, INT_MIN}) {
    for (int *x : {(int *)nullptr, idx.get()}) {
      sort(d.get(), x, n);
      isort(i.get(), x, n);
      psort(p.get(), x, n, natural);
    }
  }
  EXPECT_TRUE(calls.empty());
}

namespace {

// Sort read-only copies of in with all three routines, without index arrays:
// any exchange faults.  Returns the number of comparisons psort made.
int sort_frozen(const std::vector<int> &in) {
  int n = (int)in.size();
  guarded<double> d(n, at_end);
  guarded<int> i(n, at_end);
  guarded<void *> p(n, at_end);
  for (int k = 0; k < n; k++) d[k] = in[k], i[k] = in[k], p[k] = item(in[k]);
  d.freeze(), i.freeze(), p.freeze();
  sort(d.get(), nullptr, n);
  isort(i.get(), nullptr, n);
  calls.clear();
  psort(p.get(), nullptr, n, natural);
  return (int)calls.size();
}

}  // namespace

// The comparisons that partitioning m ordered distinct keys costs.  Each
// range of 3 or more is split in one sweep: the left scan passes up to the
// middle and stops on the key after it, the right scan stops on the key
// before it, m + 3 comparisons, and the parts are the keys on either side
// of the middle.  A range of 2 costs 4: the left scan stops on the last key,
// the right scan passes both.
static long ordered_cost(long m) {
  if (m < 2) return 0;
  if (m == 2) return 4;
  long left = (m - 1) / 2;
  return m + 3 + ordered_cost(left) + ordered_cost(m - 1 - left);
}

// On read-only arrays any exchange faults: each sort runs in a child, whose
// status shows a fault.
TEST(quicksort, ordered_input_costs_no_exchange) {
  std::mt19937 rng(7);
  std::vector<int> runs(1000), distinct(1000);
  for (int &k : runs) k = (int)(rng() % 50) - 25;
  std::sort(runs.begin(), runs.end());
  for (int k = 0; k < 1000; k++) distinct[k] = 3 * k - 1000;
  for (const std::vector<int> *keys : {&runs, &distinct}) {
    outcome o = in_child([&] { printf("%d", sort_frozen(*keys)); });
    EXPECT_EQ(o.status, 0) << (keys == &runs ? "runs" : "distinct");
    if (keys == &distinct) {
      EXPECT_EQ(o.out, std::to_string(ordered_cost(1000)));
    }
  }
}

TEST(quicksort, equal_keys_cost_one_pass_and_no_exchange) {
  EXPECT_EQ(sort_frozen(std::vector<int>(1000, 3)), 2000);
}

TEST(sort, not_a_numbers_stop_every_scan) {
  const double nan = std::nan("");
  struct {
    std::vector<double> in, out;
    std::vector<int> idx;
  } cases[] = {
      {{3, 1, nan, 2, 0}, {0, 2, nan, 1, 3}, {4, 3, 2, 1, 0}},  // the pivot copy is the nan
      {{nan, 1, 2}, {1, 2, nan}, {1, 2, 0}},
  };
  for (auto c : cases) {
    int n = (int)c.in.size();
    std::vector<int> idx(n);
    sort(c.in.data(), idx.data(), n);
    for (int k = 0; k < n; k++) {
      if (std::isnan(c.out[k]))
        EXPECT_TRUE(std::isnan(c.in[k])) << "position " << k;
      else
        EXPECT_EQ(c.in[k], c.out[k]) << "position " << k;
    }
    EXPECT_EQ(idx, c.idx);
  }
}

TEST(sort, signed_zeros_are_equal_keys) {
  double a[] = {0.0, -0.0, 0.0, -0.0};
  int idx[4];
  sort(a, idx, 4);
  for (int k = 0; k < 4; k++) EXPECT_EQ(std::signbit(a[k]), k % 2 == 1) << "position " << k;
  EXPECT_EQ(std::vector<int>(idx, idx + 4), (std::vector<int>{0, 1, 2, 3}));
}

TEST(isort, extremes_take_their_signed_places) {
  int a[] = {INT_MAX, -1, INT_MIN, 0, INT_MIN, INT_MAX, 1};
  isort(a, nullptr, 7);
  EXPECT_EQ(std::vector<int>(a, a + 7),
            (std::vector<int>{INT_MIN, INT_MIN, -1, 0, 1, INT_MAX, INT_MAX}));
}

TEST(quicksort, random_input_is_sorted_with_the_index_in_step) {
  std::mt19937 rng(11);
  for (int t = 0; t < 600; t++) {
    int n = (int)(rng() % 400);
    int spread = t % 3 == 0 ? 4 : 1000000;  // many equal keys, or few
    std::vector<int> in(n);
    for (int &x : in) x = (int)(rng() % spread) - spread / 2;
    for (routine r : {by_sort, by_isort, by_psort}) {
      sorted s = run(r, in);
      ASSERT_TRUE(std::is_sorted(s.a.begin(), s.a.end())) << names[r] << " n=" << n;
      ASSERT_TRUE(in_step(s.a.data(), s.idx.data(), in.data(), n)) << names[r] << " n=" << n;
    }
  }
}

namespace {

std::mt19937 coin(5);
int items = 0;         // the items of the array being sorted are 0 .. items-1
bool strange = false;  // a call had an argument that is not an item

int at_random(void *x, void *y) {
  if (value(x) < 0 || value(x) >= items || value(y) < 0 || value(y) >= items) strange = true;
  return (int)(coin() % 3) - 1;
}

// A double that is a not-a-number with one chance in four; the nans carry
// different payloads so that in_step can tell them apart.
double maybe_nan(std::mt19937 &rng) {
  uint64_t bits = 0x7ff8000000000000u | (rng() & 0xffff);
  double nan;
  memcpy(&nan, &bits, sizeof nan);
  return rng() % 4 == 0 ? nan : (double)(rng() % 20);
}

}  // namespace

// Inconsistent orders: each call must end, stay inside both arrays, leave a
// permutation of its input and keep the index in step.
TEST(robustness, inconsistent_orders_stay_within_the_arrays) {
  std::mt19937 rng(3);
  for (int t = 0; t < 1500; t++) {
    int n = 1 + (int)(rng() % (t % 10 == 0 ? 3000 : 60));
    placement where = t % 2 ? at_end : at_start;

    guarded<double> d(n, where);
    guarded<int> di(n, where);
    std::vector<double> dorig(n);
    for (int k = 0; k < n; k++) d[k] = dorig[k] = maybe_nan(rng);
    sort(d.get(), di.get(), n);
    ASSERT_TRUE(d.intact() && di.intact()) << "sort n=" << n;
    ASSERT_TRUE(in_step(d.get(), di.get(), dorig.data(), n)) << "sort n=" << n;

    guarded<void *> p(n, where);
    guarded<int> pi(n, where);
    std::vector<void *> porig(n);
    for (int k = 0; k < n; k++) p[k] = porig[k] = item(k);
    items = n;
    psort(p.get(), pi.get(), n, at_random);
    ASSERT_FALSE(strange) << "psort n=" << n;
    ASSERT_TRUE(p.intact() && pi.intact()) << "psort n=" << n;
    ASSERT_TRUE(in_step(p.get(), pi.get(), porig.data(), n)) << "psort n=" << n;

    guarded<int> i(n, where), ii(n, where);
    std::vector<int> iorig(n);
    for (int k = 0; k < n; k++) i[k] = iorig[k] = (int)rng();
    isort(i.get(), ii.get(), n);
    ASSERT_TRUE(i.intact() && ii.intact()) << "isort n=" << n;
    ASSERT_TRUE(in_step(i.get(), ii.get(), iorig.data(), n)) << "isort n=" << n;
    ASSERT_TRUE(std::is_sorted(i.get(), i.get() + n)) << "isort n=" << n;
  }
}

namespace {

// The range 2^30 - 1 .. 2^30 + 1, whose bounds add up to more than INT_MAX,
// reached with a comparison that steers the first partition by counting calls.
const long long big_lo = (1LL << 30) - 1, big_n = (1LL << 30) + 2;
void *const marker = item(1);
long long ncalls = 0;

int steer(void *, void *v) {
  ncalls++;
  if (ncalls <= big_lo) return -1;      // the left scan passes 0 .. big_lo - 1
  if (ncalls == big_lo + 1) return 1;   // and stops at big_lo;
  if (ncalls <= big_lo + 4) return 1;   // the right scan passes the last three
  if (ncalls == big_lo + 5) return -1;  // and stops at big_lo - 1: crossed.
  _exit(v == marker ? 0 : 1);           // next: the range big_lo .. big_n - 1
}

}  // namespace

// The middle of a range is found without forming lo + hi: the range
// 2^30 - 1 .. 2^30 + 1 must take its pivot from position 2^30.  The array
// is 8 GiB of address space, read but never written except for the marker.
TEST(quicksort, middle_of_a_range_near_the_largest_int) {
  outcome o = in_child([] {
    size_t bytes = (size_t)big_n * sizeof(void *);
    void *m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) _exit(2);
    void **a = (void **)m;
    a[1 << 30] = marker;
    psort(a, nullptr, (int)big_n, steer);
    _exit(3);
  });
  if (o.status == 2) GTEST_SKIP() << "no room for 8 GiB of address space";
  EXPECT_EQ(o.status, 0);
}
