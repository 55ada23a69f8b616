// Vector helpers and clocks: perm_ivec on permutations (listed, random, the
// index array of a sort) and on what is not one, sort_vec, argmin_vec and
// argmax_vec with ties and not-a-numbers, fsquare, and the two clocks against
// the standard ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <numeric>
#include <random>
#include <vector>

#include "guarded.h"
#include "misc.h"

using namespace misc;

TEST(perm_ivec, listed_permutations_gather_and_perm_comes_back) {
  struct {
    std::vector<int> perm, data, out;
  } cases[] = {
      {{0, 1, 2}, {10, 20, 30}, {10, 20, 30}},
      {{2, 0, 1}, {10, 20, 30}, {30, 10, 20}},
      {{1, 2, 0}, {10, 20, 30}, {20, 30, 10}},
      {{1, 2, 3, 0}, {10, 20, 30, 40}, {20, 30, 40, 10}},  // one cycle through all
      {{0, 3, 2, 1}, {10, 20, 30, 40}, {10, 40, 30, 20}},  // fixed points and a swap
      {{0}, {10}, {10}},
  };
  for (auto c : cases) {
    std::vector<int> perm = c.perm;
    int *r = perm_ivec(perm.data(), c.data.data(), (int)perm.size());
    EXPECT_EQ(r, c.data.data());
    EXPECT_EQ(c.data, c.out) << "case " << &c - cases;
    EXPECT_EQ(perm, c.perm) << "case " << &c - cases;
  }
}

TEST(perm_ivec, random_permutations_stay_within_both_vectors) {
  std::mt19937 rng(2);
  for (int t = 0; t < 500; t++) {
    int n = 1 + (int)(rng() % 700);
    placement where = t % 2 ? at_end : at_start;
    guarded<int> perm(n, where), data(n, where);
    std::vector<int> p(n), old(n);
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), rng);
    for (int k = 0; k < n; k++) perm[k] = p[k], data[k] = old[k] = (int)rng();
    perm_ivec(perm.get(), data.get(), n);
    ASSERT_TRUE(perm.intact() && data.intact()) << "n=" << n;
    for (int j = 0; j < n; j++) {
      ASSERT_EQ(data[j], old[p[j]]) << "n=" << n << " j=" << j;
      ASSERT_EQ(perm[j], p[j]) << "n=" << n << " j=" << j;
    }
  }
}

// The index array of a sort carries a companion vector into the sorted order.
TEST(perm_ivec, index_of_a_sort_reorders_a_companion) {
  std::mt19937 rng(4);
  const int n = 300;
  std::vector<int> keys(n), idx(n), tag(n);
  for (int k = 0; k < n; k++) keys[k] = (int)(rng() % 40), tag[k] = keys[k] * 1000 + k;
  isort(keys.data(), idx.data(), n);
  perm_ivec(idx.data(), tag.data(), n);
  for (int k = 0; k < n; k++) {
    ASSERT_EQ(tag[k] / 1000, keys[k]) << "position " << k;  // the key it came with
    ASSERT_EQ(tag[k] % 1000, idx[k]) << "position " << k;   // from where its key stood
  }
}

// Out of the contract: both vectors are left as they were, and nothing
// outside them is touched.  data is read-only, so any write to it faults.
TEST(perm_ivec, what_is_not_a_permutation_changes_nothing) {
  std::vector<std::vector<int>> cases = {
      {0, -1, 2},                  // below 0
      {0, 3, 1},                   // n or more
      {INT_MAX, 0, 1},             // would overflow a mark
      {1, 2, INT_MIN}, {0, 0, 2},  // repeated, 1 missing
      {2, 1, 2, 0},                // repeated, 3 missing
      {1, 0, 3, 3},                // a true cycle, then a repeat
  };
  for (const auto &c : cases) {
    int n = (int)c.size();
    guarded<int> perm(n, at_end), data(n, at_start);
    for (int k = 0; k < n; k++) perm[k] = c[k], data[k] = 10 * k;
    data.freeze();
    EXPECT_EQ(perm_ivec(perm.get(), data.get(), n), data.get());
    EXPECT_TRUE(perm.intact());
    EXPECT_EQ(std::vector<int>(perm.get(), perm.get() + n), c);
  }
}

// A count whose marks would not fit an int, or none at all, reads nothing:
// the one-element vectors lie against a guard page.
TEST(perm_ivec, counts_without_room_for_the_marks_touch_nothing) {
  guarded<int> perm(1, at_end), data(1, at_end);
  perm[0] = 0, data[0] = 5;
  perm.freeze(), data.freeze();
  for (int n : {INT_MAX / 2 + 1, INT_MAX, 0, -1, INT_MIN})
    EXPECT_EQ(perm_ivec(perm.get(), data.get(), n), data.get()) << "n=" << n;
  EXPECT_EQ(perm_ivec(nullptr, nullptr, 0), nullptr);
}

TEST(sort_vec, sorts_only_a_vector_out_of_order) {
  const double nan = std::nan("");
  struct {
    std::vector<double> in;
    int result;
    std::vector<double> out;  // when sort was called
  } cases[] = {
      {{1, 2, 2, 5}, 1, {}},
      {{4}, 1, {}},
      {{nan, 1}, 1, {}},     // no pair with a nan is out of order
      {{1, nan, 0}, 1, {}},  // only neighbours are compared
      {{1, 3, 2}, 0, {1, 2, 3}},
      {{2, 1}, 0, {1, 2}},
      {{0, 1, 2, 3, 4, 5, 7, 6}, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto &c : cases) {
    int n = (int)c.in.size();
    guarded<double> v(n, at_end);
    for (int k = 0; k < n; k++) v[k] = c.in[k];
    if (c.result == 1) v.freeze();  // left untouched
    EXPECT_EQ(sort_vec(v.get(), n), c.result) << "case " << &c - cases;
    if (c.result == 0) {
      EXPECT_EQ(std::vector<double>(v.get(), v.get() + n), c.out) << "case " << &c - cases;
    }
  }
  EXPECT_EQ(sort_vec(nullptr, 0), 0);
  EXPECT_EQ(sort_vec(nullptr, -4), 0);
}

TEST(argmin_argmax, first_extreme_wins_and_nans_are_never_chosen_later) {
  const double nan = std::nan("");
  struct {
    std::vector<double> v;
    int min, max;
  } cases[] = {
      {{3, 1, 4, 1, 5}, 1, 4}, {{5, 2, 5}, 1, 0},    {{7}, 0, 0},         {{nan, 7, 9}, 0, 0},
      {{2, nan, 9}, 0, 2},     {{2, nan, -1}, 2, 0}, {{-0.0, 0.0}, 0, 0},  // equal keys
  };
  for (const auto &c : cases) {
    int n = (int)c.v.size();
    EXPECT_EQ(argmin_vec(c.v.data(), n), c.min) << "case " << &c - cases;
    EXPECT_EQ(argmax_vec(c.v.data(), n), c.max) << "case " << &c - cases;
  }
  for (int n : {0, -1}) {
    EXPECT_EQ(argmin_vec(nullptr, n), 0);
    EXPECT_EQ(argmax_vec(nullptr, n), 0);
  }
}

TEST(fsquare, squares_in_double_precision) {
  EXPECT_EQ(fsquare(-3), 9);
  EXPECT_EQ(fsquare(0.1), 0.1 * 0.1);
  EXPECT_TRUE(std::isinf(fsquare(-1e200)));
  EXPECT_TRUE(std::isnan(fsquare(std::nan(""))));
}

TEST(clocks, get_date_reads_the_calendar_clock) {
  time_t before = time(nullptr);
  int d = get_date();
  time_t after = time(nullptr);
  EXPECT_LE(before, d);
  EXPECT_LE(d, after);
}

// The processor clock, converted at its own rate: a reading lies between the
// standard clock's readings around it, and readings around some work differ
// by the processor time it took.
TEST(clocks, get_time_reads_processor_seconds) {
  double t0 = get_time();
  clock_t c0 = clock();
  volatile double sink = 0;
  while (clock() - c0 < CLOCKS_PER_SEC / 20) sink = sink + 1;
  clock_t c1 = clock();
  double t1 = get_time();
  clock_t c2 = clock();
  EXPECT_LE((double)c1 / CLOCKS_PER_SEC, t1);
  EXPECT_LE(t1, (double)c2 / CLOCKS_PER_SEC);
  EXPECT_GE(t1 - t0, (double)(c1 - c0) / CLOCKS_PER_SEC);
  EXPECT_GE(t1 - t0, 0.05);
}
