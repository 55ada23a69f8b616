// The fast formatter against printf: for random doubles of every kind (random
// bits, tidy decimals, values next to rounding boundaries) and random ints,
// every conversion the writers and the report tool use must give exactly the
// characters of snprintf with the same format.
#include "fmt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "core.h"
#include "scale.h"

using namespace misc;

namespace {

std::mt19937_64 rng(1222);

double tens(int k) { return pow(10.0, k); }

// The characters that a routine puts into a fresh block.
template <class F>
std::string formatted(F put) {
  static std::unique_ptr<outbuf> o(new outbuf(nullptr));
  o->n = 0;
  put(o.get());
  return std::string(o->buf, o->n);
}

std::string printed(const char *fmt, double x) {
  char s[512];
  snprintf(s, sizeof s, fmt, x);
  return s;
}

// Doubles of every kind: all bit patterns, decimals of a few digits, numbers
// right at the half-way points of the report's cells and of nine digits, and
// their neighbours.
double sample() {
  double x;
  switch (rng() % 7) {
    case 6:  // ten-digit integers ending in 5, halved a few times: exact ties at nine
      x = ldexp((double)((1000000000 + rng() % 9000000000ULL) / 10 * 10 + 5), -(int)(rng() % 4));
      return rng() % 2 ? x : x / tens(rng() % 12);
    case 0: {
      unsigned long long bits = rng();
      memcpy(&x, &bits, sizeof x);
      return x;
    }
    case 1:
      return (double)(long long)(rng() % 2000001 - 1000000) / 10.0;
    case 2:
      return (double)(long long)(rng() % 200000001 - 100000000) / 1000.0;
    case 3:
      return ((double)(long long)(rng() % 20001 - 10000) + 0.5) / pow(10, rng() % 5);
    case 4:
      x = ldexp((double)(rng() >> 11), (int)(rng() % 200) - 150);
      break;
    default:
      x = std::uniform_real_distribution<double>(-1000, 1000)(rng);
      break;
  }
  switch (rng() % 3) {
    case 0:
      return nextafter(x, INFINITY);
    case 1:
      return nextafter(x, -INFINITY);
    default:
      return x;
  }
}

// Each double conversion, with the format it must equal.
struct dconv {
  const char *fmt;
  void (*put)(outbuf *, double);
} dconvs[] = {
    {"%14.9g ", [](outbuf *o, double x) { out_elem(o, x); }},
    {"%g", [](outbuf *o, double x) { out_g(o, x, 0, 6); }},
    {"%.17g", [](outbuf *o, double x) { out_g(o, x, 0, 17); }},
    {"%6.1f", [](outbuf *o, double x) { out_f(o, x, 6, 1); }},
    {"%4.1f", [](outbuf *o, double x) { out_f(o, x, 4, 1); }},
    {"%6.3f", [](outbuf *o, double x) { out_f(o, x, 6, 3); }},
    {"%.0f", [](outbuf *o, double x) { out_f(o, x, 0, 0); }},
};

}  // namespace

TEST(formatter, doubles_print_as_printf_prints_them) {
  double fixed[] = {0.0,         -0.0,     1.0,     -1.0,         0.05,          0.15,
                    0.25,        0.35,     0.45,    9.95,         99.95,         999.95,
                    0.0005,      0.9995,   1e-5,    1e-4,         9.99999999e-5, 123456789.0,
                    999999999.5, 1e9,      1e15,    1e16,         1e100,         1e-100,
                    DBL_MAX,     -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, INFINITY,      -INFINITY,
                    NAN,         -NAN,     0.1,     2.5,          0.125,         1.0 / 3};
  for (double x : fixed)
    for (auto &c : dconvs)
      EXPECT_EQ(formatted([&](outbuf *o) { c.put(o, x); }), printed(c.fmt, x)) << c.fmt;
  for (int k = 0; k < inputs(1000000); k++) {
    double x = sample();
    for (auto &c : dconvs) {
      std::string got = formatted([&](outbuf *o) { c.put(o, x); }), want = printed(c.fmt, x);
      ASSERT_EQ(got, want) << c.fmt << " of " << printed("%a", x);
    }
  }
}

TEST(formatter, ints_print_as_printf_prints_them) {
  int fixed[] = {0, -1, 1, 9, 10, 99999, 999999999, -999999999, INT_MAX, INT_MIN};
  for (int k = -20; k < inputs(1000000); k++) {
    int x = k < 0 ? fixed[(k + 20) % 10] : (int)rng() >> (rng() % 32);
    for (int width : {0, 4, 10}) {
      char want[32];
      snprintf(want, sizeof want, "%*d", width, x);
      ASSERT_EQ(formatted([&](outbuf *o) { out_int(o, x, width); }), want) << width << " " << x;
    }
  }
}

TEST(formatter, plain_text_and_repeats) {
  EXPECT_EQ(formatted([](outbuf *o) {
              out_str(o, "# row: ");
              out_char(o, '7');
              out_rep(o, '-', 3);
              out_rep(o, '-', -2);
            }),
            "# row: 7---");
}
