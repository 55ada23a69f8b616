// The table of powers of ten against exact integer arithmetic: every entry
// T of 10^q, with its power of two e, must satisfy T * 2^e <= 10^q <
// (T + 1) * 2^e with T in [2^127, 2^128), and be exact where the table says.
#include "tens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace misc;
using namespace misc::detail;

namespace {

// Unsigned integers of any size, 32 bits a limb, least significant first.
typedef std::vector<uint32_t> big;

big small(uint64_t x) { return {(uint32_t)x, (uint32_t)(x >> 32)}; }

void trim(big *a) {
  while (!a->empty() && a->back() == 0) a->pop_back();
}

big times(big a, uint32_t k) {
  uint64_t carry = 0;
  for (uint32_t &l : a) {
    carry += (uint64_t)l * k;
    l = (uint32_t)carry;
    carry >>= 32;
  }
  if (carry) a.push_back((uint32_t)carry);
  trim(&a);
  return a;
}

big shifted(big a, int bits) {  // a * 2^bits, bits >= 0
  for (; bits >= 32; bits -= 32) a.insert(a.begin(), 0);
  if (bits > 0) a.push_back(0);
  for (size_t i = a.size(); bits > 0 && i-- > 0;)
    a[i] = a[i] << bits | (i > 0 ? a[i - 1] >> (32 - bits) : 0);
  trim(&a);
  return a;
}

int compare(big a, big b) {
  trim(&a), trim(&b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

big pow10(int p) {
  big a = small(1);
  for (int k = 0; k < p; k++) a = times(a, 10);
  return a;
}

big entry(const tens128 &t, uint64_t add) {
  big a = shifted(small(t.hi), 64);
  big lo = small(t.lo);
  uint64_t carry = add;
  for (size_t i = 0; i < a.size(); i++) {
    carry += (uint64_t)a[i] + (i < lo.size() ? lo[i] : 0);
    a[i] = (uint32_t)carry;
    carry >>= 32;
  }
  if (carry) a.push_back((uint32_t)carry);
  return a;
}

}  // namespace

TEST(tens, every_entry_is_ten_to_the_q_cut_toward_zero) {
  for (int q = tens_min; q <= tens_max; q++) {
    const tens128 &t = tens(q);
    ASSERT_TRUE(t.hi >> 63) << q;  // T >= 2^127
    int e = tens_exp2(q);
    // Compare T * 2^e with 10^q with both sides made integers: multiply the
    // side with the negative power by its inverse.
    big ten = pow10(q < 0 ? -q : 0), low = entry(t, 0), high = entry(t, 1);
    big value = pow10(q > 0 ? q : 0);
    // 10^q = value / ten; T * 2^e: shift by e, onto value's side when e < 0.
    big lhs_low = low, lhs_high = high, rhs = value;
    if (e >= 0) {
      lhs_low = shifted(lhs_low, e), lhs_high = shifted(lhs_high, e);
    } else {
      rhs = shifted(rhs, -e);
    }
    // T * 2^e <= value / ten < (T + 1) * 2^e, multiplied through by ten.
    big ll = lhs_low, lh = lhs_high;
    for (int k = 0; k < (q < 0 ? -q : 0); k++) ll = times(ll, 10), lh = times(lh, 10);
    int c = compare(ll, rhs);
    ASSERT_LE(c, 0) << q;
    ASSERT_LT(compare(rhs, lh), 0) << q;
    EXPECT_EQ(c == 0, tens_exact(q) != 0) << q;
  }
}

namespace {

big power(uint32_t base, int k) {
  big a = small(1);
  for (int i = 0; i < k; i++) a = times(a, base);
  return a;
}

big two_to(int k) { return shifted(small(1), k); }

}  // namespace

// The upper half of an entry is all of it where 5^q has 64 bits or fewer,
// and only there: the nine-digit cuts count that half exact there.
TEST(tens, the_upper_halves_that_count_exact) {
  for (int q = tens_min; q <= tens_max; q++)
    EXPECT_EQ(misc::detail::tens(q).lo == 0, tens_hi_exact(q) != 0) << q;
}

// Each limit of exact powers is the last q whose 5^q fits the bits: 53 for
// a double, 64 for an entry's upper word, 128 for the whole entry; and the
// doubles of exact_tens are those powers, digit for digit.
TEST(tens, the_limits_of_exact_powers) {
  struct {
    int q, bits;
  } limits[] = {{exact_tens_max, 53}, {tens_hi_exact_max, 64}, {tens_exact_max, 128}};
  for (auto &l : limits) {
    EXPECT_LT(compare(power(5, l.q), two_to(l.bits)), 0) << l.q;
    EXPECT_GE(compare(power(5, l.q + 1), two_to(l.bits)), 0) << l.q;
  }
  for (int k = 0; k <= exact_tens_max; k++) {
    int e;
    uint64_t m = (uint64_t)ldexp(frexp(exact_tens[k], &e), 53);  // the double is m 2^(e-53)
    big v = e >= 53 ? shifted(small(m), e - 53) : small(m >> (53 - e));
    if (e < 53) {
      ASSERT_EQ(m % (1ULL << (53 - e)), 0u) << k;
    }
    EXPECT_EQ(compare(v, pow10(k)), 0) << k;
  }
}

// floor(e log10 2) for every e of its stated range, against the powers
// themselves: 10^k <= 2^e < 10^(k+1); and floor(q log2 10), the power of
// two of the entries, likewise: 2^f <= 10^q < 2^(f+1).  Each formula
// misses just past its range, so the ranges stated are the true ones.
TEST(tens, the_logarithms_of_powers) {
  auto log10_ok = [](int e) {
    int k = floor_log10_pow2(e);
    if (e >= 0) return compare(pow10(k), two_to(e)) <= 0 && compare(two_to(e), pow10(k + 1)) < 0;
    return compare(pow10(-k - 1), two_to(-e)) < 0 && compare(two_to(-e), pow10(-k)) <= 0;
  };
  auto log2_ok = [](int q) {
    int f = floor_log2_pow10(q);
    if (q >= 0) return compare(two_to(f), pow10(q)) <= 0 && compare(pow10(q), two_to(f + 1)) < 0;
    return compare(two_to(-f - 1), pow10(-q)) < 0 && compare(pow10(-q), two_to(-f)) <= 0;
  };
  for (int e = -1650; e <= 1650; e++) ASSERT_TRUE(log10_ok(e)) << e;
  EXPECT_FALSE(log10_ok(1651) && log10_ok(-1651));
  for (int q = -642; q <= 642; q++) ASSERT_TRUE(log2_ok(q)) << q;
  EXPECT_FALSE(log2_ok(643) && log2_ok(-643));
}
