// The scanner's conversion tiers, each called on its own on generated
// inputs and held to strtod, which glibc rounds correctly in every mode:
// every result a tier gives must be strtod's, bit for bit, and each tier
// must take the forms it exists for (a tier that declined everything would
// pass the differential tests, which only see the tiers after it).
//
// The tiers: Clinger's fast path, the Eisel-Lemire product, the w / w+1
// check (decimal.h); the short forms of the runs and the single tokens
// (forms.h); and the runs themselves (runs.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal.h"
#include "forms.h"
#include "platform.h"
#include "runs.h"
#include "scale.h"

using namespace misc::detail;

namespace {

std::mt19937_64 rng(20270102);

int pick(int n) { return (int)(rng() % n); }

// The rounding mode set from construction to the end of the scope.
struct rounding {
  explicit rounding(int mode) { fesetround(mode); }
  ~rounding() { fesetround(FE_TONEAREST); }
};

const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
const char *mode_names[] = {"to nearest", "upward", "downward", "toward zero"};

double by_strtod(const std::string &s) { return strtod(s.c_str(), nullptr); }

// w x 10^q with the sign neg as text, for strtod.
std::string decimal_text(int neg, uint64_t w, int q) {
  std::string s = neg ? "-" : "";
  return s.append(std::to_string(w)).append("e").append(std::to_string(q));
}

// 1 when x is a normal double or zero: what the products may give.
int normal(double x) { return std::fpclassify(x) == FP_NORMAL; }

// What a tier did with a set of inputs.
struct tally {
  long asked = 0, took = 0, wrong = 0;
  std::string first_wrong;
  void count(int taken, double got, double want, const std::string &in) {
    asked++;
    if (!taken) return;
    took++;
    if (bits_of(got) != bits_of(want)) {
      if (wrong++ == 0) first_wrong = in;
    }
  }
  double declined() const { return asked ? (double)(asked - took) / asked : 0; }
};

::testing::AssertionResult exact(const tally &t) {
  if (t.wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << t.wrong << " of " << t.took << " taken differ from strtod, first " << t.first_wrong;
}

// A w of 1 to 64 bits, each length as likely.
uint64_t any_w() {
  uint64_t w = rng() >> pick(64);
  return w ? w : 1;
}

// A token with room around it as a run and the single forms need: 32 bytes
// of white space before it, and 80 after, so that t stands at offset 32.
struct placed {
  std::string buf;
  explicit placed(const std::string &token)
      : buf(std::string(32, ' ') + token + std::string(80, ' ')) {}
  const char *t() const { return buf.data() + 32; }
  const char *lo() const { return buf.data(); }
};

// The writers' form "%14.9g" of a double, without its padding, and the
// other forms that the short forms exist for.
std::string written(const char *format, double x) {
  char buf[64];
  snprintf(buf, sizeof buf, format, x);
  const char *s = buf;
  while (*s == ' ') s++;
  return s;
}

// A double of the benchmark's kinds: uniform in (-1000, 1000), magnitudes
// 2^-100 to 2^100, magnitudes 1e-30 to 1e30, and small integers.
double drawn() {
  std::uniform_real_distribution<double> u(0, 1);
  double sign = pick(2) ? -1 : 1;
  switch (pick(4)) {
    case 0:
      return -1000 + 2000 * u(rng);
    case 1:
      return sign * std::exp2(-100 + 200 * u(rng));
    case 2:
      return sign * std::pow(10.0, -30 + 60 * u(rng));
    default:
      return sign * pick(100000);
  }
}

}  // namespace

// Clinger's fast path takes every w up to 2^53 with q from -22 to 22, in
// every mode, and whatever it takes beyond is exact too.
TEST(tiers, clinger_is_exact_and_takes_its_range) {
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    tally inside, beyond;
    for (int j = 0; j < inputs(200000); j++) {
      uint64_t w = any_w() >> pick(12);
      int q = -30 + pick(75), neg = pick(2);
      double x = 0;
      int took = clinger(neg, w, q, &x);
      std::string in = decimal_text(neg, w, q);
      int must = w <= (1ULL << 53) && q >= -22 && q <= 22;
      (must ? inside : beyond).count(took, x, by_strtod(in), in);
    }
    EXPECT_TRUE(exact(inside)) << mode_names[k];
    EXPECT_TRUE(exact(beyond)) << mode_names[k];
    EXPECT_EQ(inside.declined(), 0) << mode_names[k];
    EXPECT_GT(beyond.took, 0) << mode_names[k];  // q above 22 moved onto w
  }
}

// A product tier held to strtod on w from draw_w and q from qmin to qmax:
// exact wherever it answers (a result outside the normal range, if taken,
// strtod's too), and declining at most one normal result in a thousand.
template <class W, class P>
void hold_product(W draw_w, int qmin, int qmax, P product) {
  tally t;
  for (int j = 0; j < inputs(400000); j++) {
    uint64_t w = draw_w();
    int q = qmin + pick(qmax - qmin + 1), neg = pick(2);
    std::string in = decimal_text(neg, w, q);
    double want = by_strtod(in), x = 0;
    int took = product(neg, w, q, &x);
    if (!normal(want)) {
      EXPECT_FALSE(took && bits_of(x) != bits_of(want)) << in;
      continue;
    }
    t.count(took, x, want, in);
  }
  EXPECT_TRUE(exact(t));
  EXPECT_LT(t.declined(), 0.001) << t.asked - t.took << " of " << t.asked << " declined";
}

// The Eisel-Lemire product takes nearly every w and q whose result is
// normal, and each result is strtod's.
TEST(tiers, eisel_lemire_is_exact_and_takes_nearly_all) {
  hold_product(any_w, tens_min, 308, eisel_lemire);
}

// Subnormal results: the product gives strtod's value and strtod's errno
// (ERANGE, the report of an inexact underflow), and takes nearly all.
TEST(tiers, eisel_lemire_takes_subnormals_with_strtods_errno) {
  tally t;
  long wrong_errno = 0;
  for (int j = 0; j < inputs(100000); j++) {
    uint64_t w = any_w();
    int q = -342 + pick(34), neg = pick(2);
    std::string in = decimal_text(neg, w, q);
    errno = 0;
    double want = by_strtod(in), x = 0;
    int want_errno = errno;
    if (std::fpclassify(want) != FP_SUBNORMAL) continue;
    errno = 0;
    int took = eisel_lemire_errno(neg, w, q, &x);
    if (took && errno != want_errno) wrong_errno++;
    t.count(took, x, want, in);
  }
  EXPECT_TRUE(exact(t));
  EXPECT_EQ(wrong_errno, 0);
  EXPECT_GT(t.asked, 1000);
  EXPECT_LT(t.declined(), 0.01) << t.asked - t.took << " of " << t.asked << " declined";
}

// The w / w+1 check on significands of more than 19 digits: strtod's
// value of the whole digit string, and taken nearly always.
TEST(tiers, w_plus_one_is_exact_and_takes_nearly_all) {
  tally t;
  for (int j = 0; j < inputs(200000); j++) {
    uint64_t w = 1000000000000000000ULL + rng() % 9000000000000000000ULL;
    std::string more = std::to_string(1 + rng() % 999999);  // digits after the 19, not all zero
    int q = -300 + pick(600), neg = pick(2);
    std::string in = neg ? "-" : "";
    in.append(std::to_string(w))
        .append(more)
        .append("e")
        .append(std::to_string(q - (int)more.size()));
    double want = by_strtod(in), x = 0;
    if (!normal(want)) continue;
    int took = w_plus_one(neg, w, q, &x);
    t.count(took, x, want, in);
  }
  EXPECT_TRUE(exact(t));
  EXPECT_LT(t.declined(), 0.01) << t.asked - t.took << " of " << t.asked << " declined";
}

// The runs' product on the upper half of the power: exact wherever it
// answers, over the whole range of powers and w below 2^63.
TEST(tiers, eisel_lemire_hi_is_exact_and_takes_nearly_all) {
  auto below_2_63 = [] {
    uint64_t w = any_w() >> 1;
    return w == 0 ? 1 : w;
  };
  hold_product(below_2_63, -340, 319, [](int neg, uint64_t w, int q, double *x) {
    return eisel_lemire_hi((uint64_t)neg << 63, w, q, x);
  });
}

// The forms a run exists for, each through short_decimal with its token in
// place: the writers' "%14.9g", "%.9g" and short decimals take the
// fraction form in every mode, the exponent forms under round-to-nearest;
// every result is strtod's, in every mode.
TEST(tiers, short_decimal_takes_the_writers_forms) {
  static const char *formats[] = {"%14.9g", "%.9g", "%.3f", "%.2e", "%.8e", "%g", "%.0f"};
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    for (const char *format : formats) {
      tally fraction, exponent;
      for (int j = 0; j < inputs(20000); j++) {
        double d = drawn();
        if (d == 0) continue;
        std::string s = written(format, d);
        if (s.size() > 16) continue;
        placed p(s);
        double x = 0;
        int took = short_decimal(p.t(), (int)s.size(), p.lo(), k == 0, &x);
        int has_exp = s.find('e') != std::string::npos;
        (has_exp ? exponent : fraction).count(took, x, by_strtod(s), s);
      }
      EXPECT_TRUE(exact(fraction)) << format << ", " << mode_names[k];
      EXPECT_TRUE(exact(exponent)) << format << ", " << mode_names[k];
      EXPECT_LT(fraction.declined(), 0.001) << format << ", " << mode_names[k];
      if (k == 0) {
        EXPECT_LT(exponent.declined(), 0.001) << format;
      } else {
        EXPECT_EQ(exponent.took, 0) << format << ", " << mode_names[k];
      }
    }
  }
}

// The long decimals a run takes, through short_decimal with the token in
// place: "%.17g" and its kin, 17 to 32 characters, with the writers'
// exponents and without, under round-to-nearest (a token of more than 17
// significant digits may be declined); no token in the other modes; every
// result strtod's.
TEST(tiers, short_decimal_takes_seventeen_digit_decimals) {
  static const char *formats[] = {"%.17g", "%24.17g", "%.16g", "%.18g", "%.20f", "%.16e", "%.15e"};
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    for (const char *format : formats) {
      tally t, other;  // 17 significant digits at most; more, or none
      for (int j = 0; j < inputs(20000); j++) {
        double d = pick(2) ? drawn()
                           : (pick(2) ? -1 : 1) * std::pow(10.0, -4 + 21 * (rng() >> 11) * 0x1p-53);
        std::string s = written(format, d);
        if (s.size() <= 16 || s.size() > 32) continue;
        placed p(s);
        double x = 0;
        int took = short_decimal(p.t(), (int)s.size(), p.lo(), k == 0, &x);
        size_t first = s.find_first_not_of("-+0.");
        int digits = 0;
        for (size_t c = first; c < s.size() && s[c] != 'e'; c++) digits += s[c] != '.';
        (digits >= 1 && digits <= 17 ? t : other).count(took, x, by_strtod(s), s);
      }
      EXPECT_TRUE(exact(t)) << format << ", " << mode_names[k];
      EXPECT_TRUE(exact(other)) << format << ", " << mode_names[k];
      if (k == 0) {
        EXPECT_GT(t.asked, 0) << format;
        EXPECT_LT(t.declined(), 0.001) << t.asked - t.took << " of " << t.asked << ", " << format;
      } else {
        EXPECT_EQ(t.took + other.took, 0) << format << ", " << mode_names[k];
      }
    }
  }
}

// Long tokens that are not decimals of the long form, or not wholly: each
// declined, since fscanf takes a part of it or another value.
TEST(tiers, short_decimal_declines_other_long_tokens) {
  static const char *tokens[] = {
      "1234567890.1234567.8",   "0.123456789012345.6",      "1.2345678901234.567",
      "12345678901234567x",     "1-2345678901234567",       "--12345678901234567",
      "+-12345678901234567",    "1234567890123456789",      "0x1234567890abcdef0",
      "1.2345678901234567e*20", "1.2345678901234567f+20",   "1.23456789012345678e+20",
      "1.2345678901234567e+2x", "1.2345678901234567e+1234", "1.234567890123.4567e+20",
      "1.2345678901234567e5",   "0.12345678901234567+",     "nan(12345678901234567)",
      "123456789012345678.",    "00000000000000000.0",
  };
  for (const char *s : tokens) {
    placed p(s);
    double x = 0;
    EXPECT_EQ(short_decimal(p.t(), (int)strlen(s), p.lo(), 1, &x), 0) << s;
  }
  // The longest it takes, and the first it leaves to the caller; the
  // exponents of 2 and 3 digits, with either sign.
  for (const char *s : {"1.2345678901234567e+20", "-1.2345678901234567e-300",
                        "+123456789.01234567e-05", "12345678901234567E+100"}) {
    placed p(s);
    double x = 0;
    ASSERT_EQ(short_decimal(p.t(), (int)strlen(s), p.lo(), 1, &x), 1) << s;
    EXPECT_EQ(bits_of(x), bits_of(by_strtod(s))) << s;
  }
  // The longest it takes, and the first it leaves to the caller.
  const char *longest = "0.000000000000001234567890123456",
             *longer = "0.0000000000000001234567890123456";
  placed a(longest), b(longer);
  double x = 0;
  ASSERT_EQ(short_decimal(a.t(), 32, a.lo(), 1, &x), 1);
  EXPECT_EQ(bits_of(x), bits_of(by_strtod(longest)));
  EXPECT_EQ(short_decimal(b.t(), 33, b.lo(), 1, &x), 0);
}

// A token between runs: the single form takes the short decimals and the
// exponent forms of up to 15 characters of significand, in every mode,
// ends where strtod ends, and gives strtod's value.
TEST(tiers, single_double_takes_short_tokens) {
  static const char *formats[] = {"%14.9g", "%.9g", "%.3f", "%.6e", "%.12g", "%.1e", "%.0f"};
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    tally t;
    long wrong_end = 0;
    for (int j = 0; j < inputs(40000); j++) {
      std::string s = written(formats[pick(7)], drawn());
      placed p(s + (pick(2) ? "" : "x"));  // what follows does not matter
      double x = 0;
      const char *e = single_double(p.t(), p.lo(), k == 0, &x);
      char *want_end;
      double want = strtod(p.t(), &want_end);
      if (e != nullptr && e != want_end) wrong_end++;
      int short_one = s.find('e') == std::string::npos ? s.size() <= 16 : s.size() <= 20;
      if (short_one) t.count(e != nullptr, x, want, s);
    }
    EXPECT_TRUE(exact(t)) << mode_names[k];
    EXPECT_EQ(wrong_end, 0) << mode_names[k];
    EXPECT_LT(t.declined(), 0.05) << mode_names[k];
  }
}

// The single int form: signs and up to 15 digits, with strtol's value
// narrowed to int, and nothing else.
TEST(tiers, single_int_takes_short_ints) {
  long taken = 0;
  for (int j = 0; j < inputs(100000); j++) {
    static const char *signs[] = {"", "-", "+"};
    std::string s = signs[pick(3)];
    s += std::to_string(rng() >> pick(64));
    placed p(s);
    int x = 0;
    const char *e = single_int(p.t(), &x);
    char *want_end;
    long want = strtol(p.t(), &want_end, 10);
    int digits = (int)(want_end - p.t()) - (s[0] == '-' || s[0] == '+');
    if (digits <= 15) {
      ASSERT_EQ(e, want_end) << s;
      ASSERT_EQ(x, (int)want) << s;
      taken++;
    } else {
      ASSERT_EQ(e, nullptr) << s;
    }
  }
  EXPECT_GT(taken, 0);
}

// A run over the writers' output converts every token of it, but for the
// last few that lie too near the end of the bytes, and gives strtod's
// values; a line of comment does not stop it.
TEST(tiers, a_run_takes_the_writers_output) {
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    std::string in(16, ' ');
    std::vector<double> want;
    for (int j = 0; j < 4000; j++) {
      double d = drawn();
      std::string s = written("%14.9g", d);
      if (s.find('e') != std::string::npos && k != 0) {  // only fraction forms in the run
        s = written("%.6f", d);
        if (s.size() > 16) s = "1.5";
      }
      in += s;
      want.push_back(by_strtod(s));
      in += j % 10 == 9 ? "\n" : " ";
      if (j == 2000) in += "# row: 1\n";
    }
    in += std::string(200, ' ');
    std::vector<double> v(want.size());
    long i = 0;
    const char *end = in.data() + in.size();
    run<double_kind>(in.data() + 16, in.data(), end, k == 0, v.data(), &i, (long)v.size());
    EXPECT_EQ(i, (long)want.size()) << mode_names[k];
    for (long j = 0; j < i; j++) ASSERT_EQ(bits_of(v[j]), bits_of(want[j])) << j;
  }
}

// Tokens of 17 to 32 characters, digits with a point anywhere or none,
// an optional sign and an optional exponent, among short ones and white space of every width, so
// that they start and end at every offset of the 64-byte steps and run
// across them: under round-to-nearest the run takes them all, but for the
// last few near the end of the bytes, and gives strtod's values; in the
// other modes it stops at the first.
TEST(tiers, a_run_takes_long_decimals_across_its_steps) {
  for (int k = 0; k < 4; k++) {
    rounding r(modes[k]);
    std::string in(32, ' ');
    std::vector<double> want;
    size_t first_long = 0;
    for (int j = 0; j < 4000; j++) {
      std::string s = pick(3) ? "" : pick(2) ? "-" : "+";
      if (pick(4) == 0) {
        s += std::to_string(pick(100000));
      } else {
        int len = 17 + pick(16) - (int)s.size();
        std::string d;
        d += (char)('1' + pick(9));  // 17 digits at most, with leading zeros
        for (int c = 1; c < len - 2; c++) d += (char)('0' + pick(10));
        d += "1379"[pick(4)];  // no value halfway between two doubles
        int lead = std::max(0, len - 1 - 17);
        for (int c = 0; c < lead; c++) d[c] = '0';
        int point = pick(len);
        s += d.substr(0, point) + "." + d.substr(point);
        if (pick(3) == 0) {  // an exponent as the writers give it, within the normal range
          int pow = pick(2) ? pick(100) : 100 + pick(150);
          s += pick(2) ? "e" : "E";
          s += pick(2) ? "-" : "+";
          s += (pow < 10 ? "0" : "") + std::to_string(pow);
        }
        if (s.size() > 32 || s.find_first_of("123456789") == std::string::npos) s = "1.5";
        if (first_long == 0 && s.size() > 16) first_long = want.size() + 1;
      }
      in += s;
      want.push_back(by_strtod(s));
      in += std::string(1 + pick(pick(2) ? 3 : 40), pick(8) ? ' ' : '\n');
    }
    in += std::string(200, ' ');
    std::vector<double> v(want.size());
    long i = 0;
    const char *end = in.data() + in.size();
    run<double_kind>(in.data() + 32, in.data(), end, k == 0, v.data(), &i, (long)v.size());
    EXPECT_EQ(i, k == 0 ? (long)want.size() : (long)first_long - 1) << mode_names[k];
    for (long j = 0; j < i; j++) ASSERT_EQ(bits_of(v[j]), bits_of(want[j])) << j;
  }
}

#ifdef MISC_ASSERTS
// The stated preconditions of the loads and the products are checked in
// Debug and sanitizer builds.
TEST(tiers, preconditions_are_checked) {
  char digits[32];
  memset(digits, '1', sizeof digits);
  EXPECT_DEATH(value8(digits, 9), "assertion failed");
  EXPECT_DEATH(value16(digits, 17), "assertion failed");
  EXPECT_DEATH(token_lanes(digits + 20, 17), "assertion failed");
  double x;
  EXPECT_DEATH(eisel_lemire_hi(0, 0, 5, &x), "assertion failed");
  EXPECT_DEATH(short_decimal(digits + 4, 4, digits, 1, &x), "assertion failed");
  EXPECT_DEATH(short_decimal(digits + 4, 20, digits, 1, &x), "assertion failed");
}
#endif
