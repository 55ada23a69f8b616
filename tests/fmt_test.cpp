// The fast formatter against printf: for random doubles of every kind (random
// bits, tidy decimals, every binary exponent, subnormals, whole numbers,
// half-way points of every conversion and their neighbours, values next to a
// carry into one more digit) and random ints, every conversion the writers
// and the report tool use must give exactly the characters of snprintf with
// the same format, in each of the four rounding modes, and so must the
// extremes of width and precision.
#include "fmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cells.h"
#include "cut.h"
#include "digits.h"
#include "lines.h"
#include "platform.h"
#include "scale.h"
#include "stream.h"
#include "tens.h"

using namespace misc;
using namespace misc::detail;

namespace {

std::mt19937_64 rng(1222);

double tens(int k) { return pow(10.0, k); }

// A block for the routines, made while the mode in force is mode (a block
// reads the rounding mode when it is made).
std::unique_ptr<outbuf> block_in(int mode, FILE *fp = nullptr) {
  int was = fegetround();
  fesetround(mode);
  std::unique_ptr<outbuf> o(new outbuf(fp));
  fesetround(was);
  return o;
}

// The characters that a routine puts into the block o, emptied first.
template <class F>
std::string formatted(outbuf *o, F put) {
  o->n = 0;
  put(o);
  return std::string(o->buf, o->n);
}

// fmt of x, or of x three times for a format of three conversions (printf
// ignores the arguments that a format leaves).
std::string printed(const char *fmt, double x) {
  char s[1536];
  snprintf(s, sizeof s, fmt, x, x, x);
  return s;
}

// A random odd number below 2^bits.
unsigned long long odd(int bits) { return (rng() >> (64 - bits)) | 1; }

// A value that lies exactly half-way between two numbers of digits
// significant digits: u / 2^j with u odd has the digits of u 5^j, which end
// in 5; u is chosen to give them digits + 1 of them.  Scaled by 10^z it
// stays exact while its odd part fits in 53 bits.
double tie_g(int digits) {
  for (;;) {
    int j = 1 + (int)(rng() % 20);
    long double lo = powl(10, digits) / powl(5, j), hi = fminl(lo * 10, 0x1p53);
    if (hi < 1 || lo >= hi) continue;
    unsigned long long u = (unsigned long long)(lo + (hi - lo) * (rng() >> 11) * 0x1p-53) | 1;
    if (u < lo || u >= hi) continue;
    int z = (int)(rng() % 8);
    while (z > 0 && (long double)u * powl(5, z) >= 0x1p53) z--;
    return ldexp((double)(u * (unsigned long long)powl(5, z)), z - j);
  }
}

// A value half-way between two numbers of decimals decimals: an odd
// multiple of 2^-(decimals + 1).
double tie_f(int decimals) { return ldexp((double)odd(30), -(decimals + 1)); }

// A number of 1 to 9 significant digits whose first stands at 10^k, as
// strtod reads it: whole numbers up to 1e22, the nearest doubles beyond.
double round_number(int k) {
  int digits = 1 + (int)(rng() % 9);
  unsigned long long d = int_tens[digits - 1] + rng() % (9 * int_tens[digits - 1]);
  char s[48];
  snprintf(s, sizeof s, "%llue%d", d, k - digits + 1);
  return strtod(s, nullptr);
}

// A subnormal of any size, either sign: random bits, every count of
// leading zeros, powers of two, the smallest and the largest, each an ulp
// either side (within the subnormals).
double subnormal() {
  const uint64_t all = (1ULL << 52) - 1;
  uint64_t f;
  switch (rng() % 4) {
    case 0:
      f = rng() & all;
      break;
    case 1:
      f = (rng() & all) >> (rng() % 52);
      break;
    case 2:
      f = 1ULL << (rng() % 52);
      break;
    default:
      f = rng() % 2 ? 1 : all;
      break;
  }
  f += rng() % 3;  // one below, at or one above
  f = f < 2 ? 1 : f - 1 > all ? all : f - 1;
  return from_bits(f | (rng() % 2) << 63);
}

// Doubles of every kind: all bit patterns, decimals of a few digits, numbers
// right at the half-way points of the report's cells and of the writers'
// conversions, and their neighbours.
double sample() {
  double x;
  switch (rng() % 15) {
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
    case 7:  // the exponent forms of "%.9g": 1e-30 to 1e-5 and 1e9 to 1e30
      x = rng() % 2 ? tens(-30 + (int)(rng() % 25)) : tens(9 + (int)(rng() % 21));
      x *= 1 + (rng() >> 11) * 0x1p-53 * 9;
      break;
    case 8:  // every binary exponent of the normal range
      x = ldexp((double)((rng() >> 11) | 1ULL << 52), (int)(rng() % 2046) - 1074);
      break;
    case 9:
      return subnormal();
    case 10: {  // half-way points of "%.*g"
      static const int digits[] = {9, 9, 9, 6, 3, 15, 16, 17};
      x = tie_g(digits[rng() % 8]);
      break;
    }
    case 11: {  // half-way points of "%.*f"
      static const int decimals[] = {1, 1, 3, 0, 6, 10};
      x = tie_f(decimals[rng() % 6]);
      break;
    }
    case 12: {  // one more digit after the carry: 9.99...95 10^t, and powers of ten
      int t = (int)(rng() % 630) - 322;
      char s[32];
      snprintf(s, sizeof s, rng() % 2 ? "9.999999995e%d" : "1e%d", t);
      x = strtod(s, nullptr);
      break;
    }
    case 13:  // whole numbers: below 2^64, beyond it, and multiples of powers of ten
      if (rng() % 2)
        x = (double)(rng() >> (rng() % 64));
      else
        x = (double)(rng() % 100000) * exact_tens[rng() % 23];
      break;
    case 14:  // round numbers: 1 to 9 significant digits at 1e9 to 1e30
      x = round_number(9 + (int)(rng() % 22));
      break;
    default:
      x = std::uniform_real_distribution<double>(-1000, 1000)(rng);
      break;
  }
  if (rng() % 2) x = -x;
  switch (rng() % 3) {
    case 0:
      return nextafter(x, INFINITY);
    case 1:
      return nextafter(x, -INFINITY);
    default:
      return x;
  }
}

// One cell of the report's table, through the routine that writes its rows.
void cell(outbuf *o, double x, int width, int prec) {
  const double *row[] = {&x};
  out_cells(o, row, 1, 1, &width, prec);
}

// x in each cell of a column of a verbose row of the report: " %6.1f" and
// two of " %4.1f".
void verbose_cells(outbuf *o, double x) {
  const double *rows[] = {&x, &x, &x};
  const int width[] = {6, 4, 4};
  out_cells(o, rows, 3, 1, width, 1);
}

// Each double conversion, with the format it must equal: the writers'
// elements and "%g", the report tool's cells, and the routines' other
// widths and precisions, the edges of their fast paths among them.
struct dconv {
  const char *fmt;
  void (*put)(outbuf *, double);
  int fixed = 0;  // "%.*f": snprintf alone prints its values beyond 2^64
} dconvs[] = {
    {"%14.9g ", [](outbuf *o, double x) { out_elem(o, x); }},
    {"%g", [](outbuf *o, double x) { out_g(o, x, 0, 6); }},
    {"%.17g", [](outbuf *o, double x) { out_g(o, x, 0, 17); }},
    {"%6.1f", [](outbuf *o, double x) { out_f(o, x, 6, 1); }, 1},
    {"%4.1f", [](outbuf *o, double x) { out_f(o, x, 4, 1); }, 1},
    {"%6.3f", [](outbuf *o, double x) { out_f(o, x, 6, 3); }, 1},
    {"%.0f", [](outbuf *o, double x) { out_f(o, x, 0, 0); }, 1},
    {"%.9g", [](outbuf *o, double x) { out_g(o, x, 0, 9); }},
    {"%.1g", [](outbuf *o, double x) { out_g(o, x, 0, 1); }},
    {"%-12.16g|",
     [](outbuf *o, double x) {
       out_g(o, x, -12, 16);
       out_char(o, '|');
     }},
    {" %6.1f", [](outbuf *o, double x) { cell(o, x, 6, 1); }, 1},
    {" %4.1f", [](outbuf *o, double x) { cell(o, x, 4, 1); }, 1},
    {" %6.3f", [](outbuf *o, double x) { cell(o, x, 6, 3); }, 1},
    {" %6.1f %4.1f %4.1f", verbose_cells, 1},
    {"%.19f", [](outbuf *o, double x) { out_f(o, x, 0, 19); }, 1},
    {"%.20f", [](outbuf *o, double x) { out_f(o, x, 0, 20); }, 1},
};

// The four rounding modes of the floating-point environment.
const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

std::string mode_name(const testing::TestParamInfo<int> &info) {
  switch (info.param) {
    case FE_TONEAREST:
      return "nearest";
    case FE_UPWARD:
      return "upward";
    case FE_DOWNWARD:
      return "downward";
    default:
      return "towardzero";
  }
}

// The differential tests, once in each rounding mode.  The inputs are made
// in the default mode, a batch at a time, and the mode is set only while
// they are formatted.
class rounding : public testing::TestWithParam<int> {
 protected:
  int mode = GetParam();
  std::unique_ptr<outbuf> o = block_in(mode);
  void SetUp() override { fesetround(FE_TONEAREST); }
  void TearDown() override { fesetround(FE_TONEAREST); }
};

INSTANTIATE_TEST_SUITE_P(modes, rounding, testing::ValuesIn(modes), mode_name);

TEST_P(rounding, doubles_print_as_printf_prints_them) {
  double fixed[] = {0.0,
                    -0.0,
                    1.0,
                    -1.0,
                    0.05,
                    0.15,
                    0.25,
                    0.35,
                    0.45,
                    9.95,
                    99.95,
                    999.95,
                    0.0005,
                    0.9995,
                    1e-5,
                    1e-4,
                    9.99999999e-5,
                    123456789.0,
                    999999999.5,
                    1e9,
                    1e15,
                    1e16,
                    1e100,
                    1e-100,
                    DBL_MAX,
                    -DBL_MAX,
                    DBL_MIN,
                    DBL_TRUE_MIN,
                    -DBL_TRUE_MIN,
                    DBL_MIN - DBL_TRUE_MIN,  // the largest subnormal
                    -(DBL_MIN - DBL_TRUE_MIN),
                    0x1p-1073,
                    0x1p-1023,
                    0x1.fffffffffffffp-1024,
                    0x1.0000000000001p-1023,
                    9.88131291682493088e-324,
                    INFINITY,
                    -INFINITY,
                    NAN,
                    -NAN,
                    0.1,
                    2.5,
                    0.125,
                    1.0 / 3,
                    -0.1,
                    546.851712,
                    1e22,
                    1e23,
                    18446744073709551616.0};
  fesetround(mode);
  for (double x : fixed)
    for (auto &c : dconvs)
      EXPECT_EQ(formatted(o.get(), [&](outbuf *b) { c.put(b, x); }), printed(c.fmt, x)) << c.fmt;
  fesetround(FE_TONEAREST);
  // Fewer inputs in the directed modes, which share every path but the cut.
  const int batch = 4096, count = inputs(mode == FE_TONEAREST ? 1000000 : 200000);
  std::vector<double> xs(batch);
  for (int done = 0; done < count; done += batch) {
    for (double &x : xs) x = sample();
    fesetround(mode);
    for (int k = 0; k < batch; k++)
      for (auto &c : dconvs) {
        // Hundreds of digits each, all by snprintf: every eighth suffices.
        double x = xs[k];
        if (c.fixed && !(fabs(x) < 0x1p64) && k % 8 != 0) continue;
        std::string got = formatted(o.get(), [&](outbuf *b) { c.put(b, x); });
        std::string want = printed(c.fmt, x);
        if (got != want) fesetround(FE_TONEAREST);
        ASSERT_EQ(got, want) << c.fmt << " of " << printed("%a", x);
      }
    fesetround(FE_TONEAREST);
  }
}

// The elements of a vector as the writers put them, five to a line, from
// runs of doubles of every kind mixed, from runs of one form of "%.9g"
// alone (fixed notation, "0.000ddd", the exponent form; lines of one form
// have layouts of their own), and from runs of the wide tier's classes
// (subnormals alone; subnormals, round numbers and numbers read back from
// nine digits mixed, with a few zeros and infinities, so that lines go to
// the wide tier, stay there and leave it), so that every line takes the
// path of full lines and the last one that of a short line, and any
// element may stand at any place in a line.
TEST_P(rounding, element_lines_print_as_printf_prints_them) {
  const int batch = 4093, count = inputs(mode == FE_TONEAREST ? 1000000 : 200000);
  // The form of the text: 0 fixed, 1 "0.000ddd", 2 exponent.
  auto form = [](const std::string &t) {
    if (t.find('e') != std::string::npos) return 2;
    return t.compare(t[0] == '-', 2, "0.") == 0 ? 1 : 0;
  };
  // The wide tier's classes.
  auto wide = [] {
    int k = (int)(rng() % 50);
    if (k == 0) return rng() % 2 ? 0.0 : -INFINITY;
    if (k <= 15) return round_number(9 + (int)(rng() % 22));
    if (k <= 30) {
      double x = sample();
      return std::isfinite(x) ? strtod(printed("%.9g", x).c_str(), nullptr) : x;
    }
    return subnormal();
  };
  std::vector<double> runs[6];        // mixed, one a form, subnormals, the wide classes
  std::vector<size_t> at(batch + 1);  // where each element's text begins in want
  for (int done = 0; done < count;) {
    double x = sample();
    runs[0].push_back(x);
    if (std::isfinite(x)) runs[1 + form(printed("%.9g", x))].push_back(x);
    runs[4].push_back(subnormal());
    runs[5].push_back(wide());
    for (auto &xs : runs) {
      if ((int)xs.size() < batch) continue;
      done += batch;
      fesetround(mode);
      std::string want;
      for (int i = 0; i < batch; i++) {
        at[i] = want.size();
        want += printed("%14.9g ", xs[i]);
        if (i % 5 == 4 && i < batch - 1) want += '\n';
      }
      at[batch] = want.size();
      o->n = 0;
      std::string got;
      for (int i = 0; i < batch; i += 500) {  // the block holds 64 KiB
        out_elems(o.get(), xs.data() + i, std::min(500, batch - i));
        got.append(o->buf, o->n);
        o->n = 0;
        if (i + 500 < batch) got += '\n';
      }
      fesetround(FE_TONEAREST);
      if (got != want) {
        int i = 0;
        while (i < batch &&
               got.compare(at[i], at[i + 1] - at[i], want, at[i], at[i + 1] - at[i]) == 0)
          i++;
        FAIL() << "element " << i << " of a batch, " << printed("%a", xs[i]) << ": "
               << got.substr(at[i], 20) << " for " << want.substr(at[i], at[i + 1] - at[i]);
      }
      xs.clear();
    }
  }
}

// What a routine writes through a block on a stream: any length, flushed.
template <class F>
std::string streamed(int mode, F put) {
  char *mem = nullptr;
  size_t len = 0;
  FILE *fp = open_memstream(&mem, &len);
  std::unique_ptr<outbuf> o = block_in(mode, fp);
  fesetround(mode);
  put(o.get());
  fesetround(FE_TONEAREST);
  out_flush(o.get());
  fclose(fp);
  std::string s(mem, len);
  free(mem);
  return s;
}

// snprintf of one conversion of any length.
std::string printed_long(int mode, const char *fmt, int width, int prec, double x) {
  fesetround(mode);
  int len = snprintf(nullptr, 0, fmt, width, prec, x);
  std::vector<char> s(len + 1);
  snprintf(s.data(), s.size(), fmt, width, prec, x);
  fesetround(FE_TONEAREST);
  return std::string(s.data(), len);
}

// Widths and precisions at their extremes: far more digits than a double
// holds (which print exactly, then as zeros), fields wider than the block,
// negative widths (left-aligned) and precisions (the default), the largest
// and the smallest doubles.
TEST_P(rounding, extreme_widths_and_precisions_print_as_printf_prints_them) {
  struct {
    char conv;
    int width, prec;
    double x;
  } cases[] = {
      {'f', 0, 100, DBL_MAX},       {'f', 0, 0, -DBL_MAX},     {'f', 0, 1100, DBL_MAX},
      {'f', 0, 1101, 1.0 / 3},      {'f', 0, 5000, -DBL_MAX},  {'f', 0, 1074, DBL_TRUE_MIN},
      {'f', 0, 1073, DBL_TRUE_MIN}, {'f', 0, 1075, -DBL_MIN},  {'f', 0, 330, 0.1},
      {'f', 0, 20, 1e300},          {'f', 0, 2000, NAN},       {'f', -3000, 2000, -INFINITY},
      {'f', 100000, 3, 2.5},        {'f', -100000, 1, -0.25},  {'f', 70000, 2000, 1e-300},
      {'f', 0, -1, 1.0 / 3},        {'f', -8, -5, 0.5},        {'f', 0, 0, 0.5},
      {'g', 0, 800, DBL_TRUE_MIN},  {'g', 0, 766, DBL_MIN},    {'g', 0, 2000, 0.1},
      {'g', 0, 5000, -DBL_MAX},     {'g', 0, 100000, 1e-310},  {'g', 0, 767, 1.0 / 3},
      {'g', 0, 17, 5e-324},         {'g', 0, 18, 1e-320},      {'g', 0, 0, 0.5},
      {'g', 0, -1, 1.0 / 3},        {'g', -20, 3, -0.0},       {'g', 100000, 9, 1e21},
      {'g', -70000, 6, NAN},        {'g', 500, 1000, DBL_MAX}, {'g', 40, 40, 2.0 / 3},
  };
  for (auto &c : cases) {
    std::string got = streamed(mode, [&](outbuf *b) {
      if (c.conv == 'f')
        out_f(b, c.x, c.width, c.prec);
      else
        out_g(b, c.x, c.width, c.prec);
    });
    std::string want = printed_long(mode, c.conv == 'f' ? "%*.*f" : "%*.*g", c.width, c.prec, c.x);
    EXPECT_EQ(got.size(), want.size()) << c.conv << " " << c.width << " " << c.prec;
    EXPECT_TRUE(got == want) << c.conv << " " << c.width << " " << c.prec;
  }
}

TEST_P(rounding, ints_print_as_printf_prints_them) {
  int fixed[] = {0,    -1,    1,     9,      10,      99,        100,        999,     1000,
                 9999, 10000, 99999, 999999, 1000000, 999999999, -999999999, INT_MAX, INT_MIN};
  const int nfixed = sizeof fixed / sizeof *fixed;
  fesetround(mode);
  for (int k = -nfixed; k < inputs(mode == FE_TONEAREST ? 1000000 : 100000); k++) {
    int x = k < 0 ? fixed[k + nfixed] : (int)rng() >> (rng() % 32);
    for (int width : {0, 1, 4, 6, 7, 10, 16, 17, -6}) {
      char want[32];
      snprintf(want, sizeof want, "%*d", width, x);
      ASSERT_EQ(formatted(o.get(), [&](outbuf *b) { out_int(b, x, width); }), want)
          << width << " " << x;
    }
  }
}

}  // namespace

TEST(formatter, plain_text_and_repeats) {
  std::unique_ptr<outbuf> o = block_in(FE_TONEAREST);
  EXPECT_EQ(formatted(o.get(),
                      [](outbuf *b) {
                        out_str(b, "# row: ");
                        out_char(b, '7');
                        out_rep(b, '-', 3);
                        out_rep(b, '-', -2);
                      }),
            "# row: 7---");
  // Runs and texts longer than the block go out in pieces, in order.
  std::string big(200000, 'x');
  EXPECT_EQ(streamed(FE_TONEAREST,
                     [&](outbuf *b) {
                       out_char(b, '<');
                       out_rep(b, '.', 150000);
                       out_str(b, big.c_str());
                       out_char(b, '>');
                     }),
            "<" + std::string(150000, '.') + big + ">");
}

// The elements of a line go out in a run; an element that the exact path
// prints (not finite) may stand anywhere in it, and five make a line.
TEST(formatter, element_runs_print_as_printf_prints_them) {
  std::unique_ptr<outbuf> o = block_in(FE_TONEAREST);
  double v[] = {1.5, NAN, -2e-300, INFINITY, 0.0, 123456789.5, -0.0, 1e100, 5e-324, -1e-5, 3};
  for (int n = 0; n <= 11; n++) {
    std::string want;
    for (int i = 0; i < n; i++) {
      want += printed("%14.9g ", v[i]);
      if (i % 5 == 4 && i < n - 1) want += '\n';
    }
    EXPECT_EQ(formatted(o.get(), [&](outbuf *b) { out_elems(b, v, n); }), want) << n;
  }
}

// The cells of a row, one to three values a column as the report's blocks
// take them; a value that the fast cells leave to out_f may stand anywhere.
TEST(formatter, table_rows_print_as_printf_prints_them) {
  std::unique_ptr<outbuf> o = block_in(FE_TONEAREST);
  double a[] = {95.25, -0.0, NAN, 999.95, 1e300, 0.004, -12.35, 1e-9};
  double b[] = {0.45, 1000, -999.94, INFINITY, 0.05, 7, 2.5e-3, -1e7};
  double c[] = {1.25, 3.75, 0.0625, -0.05, 100, 5e-324, 99.95, 0.5};
  const double *rows[] = {a, b, c};
  const int width[] = {6, 4, 4};
  for (int k = 1; k <= 3; k++)
    for (int prec : {1, 3, 0}) {
      std::string want;
      for (int j = 0; j < 8; j++)
        for (int r = 0; r < k; r++) {
          char s[512];
          snprintf(s, sizeof s, " %*.*f", width[r], prec, rows[r][j]);
          want += s;
        }
      EXPECT_EQ(formatted(o.get(), [&](outbuf *b) { out_cells(b, rows, k, 8, width, prec); }), want)
          << k << " " << prec;
    }
}

// Rows of thousands of cells go through many runs of the fast cells and
// through flushes of the block between them, with values that out_f prints
// (some hundreds of characters wide) among them: every cell arrives, in
// order.
TEST(formatter, long_table_rows_print_whole) {
  const int n = 10001;
  std::vector<double> a(n), b(n), c(n);
  std::mt19937_64 r(9);
  for (int j = 0; j < n; j++) {
    a[j] = ((double)(r() % 2000001) - 1000000) / 1000;
    b[j] = j % 97 == 0 ? 1e300 : (double)(r() % 1000) / 7;
    c[j] = j % 101 == 0 ? NAN : -(double)(r() % 100000) / 300;
  }
  const double *rows[] = {a.data(), b.data(), c.data()};
  const int width[] = {6, 4, 4}, width1[] = {6};
  // The verbose rows, and rows of one value a column (those of b).
  struct {
    int k;
    const double *const *rows;
    const int *width;
  } layouts[] = {{3, rows, width}, {1, rows + 1, width1}};
  for (auto &l : layouts)
    for (int prec : {1, 3}) {
      std::string want;
      for (int j = 0; j < n; j++)
        for (int k = 0; k < l.k; k++) {
          char s[512];
          snprintf(s, sizeof s, " %*.*f", l.width[k], prec, l.rows[k][j]);
          want += s;
        }
      FILE *fp = tmpfile();
      {
        std::unique_ptr<outbuf> o = block_in(FE_TONEAREST, fp);
        out_cells(o.get(), l.rows, l.k, n, l.width, prec);
        out_flush(o.get());
      }
      rewind(fp);
      std::string got;
      char buf[4096];
      size_t len;
      while ((len = fread(buf, 1, sizeof buf, fp)) > 0) got.append(buf, len);
      fclose(fp);
      EXPECT_GT(got.size(), sizeof(outbuf::own)) << "the row must overflow the block";
      EXPECT_EQ(got, want) << l.k << " " << prec;
    }
}

// ---- The formatter's tiers, called directly ----

// Every division by a product and a shift, over every input of its range:
// the product grows with x and the quotient is the same over each block of
// d inputs from a multiple of d, so the two ends of every block bound all of
// it (all 2^32 inputs of the quarters' split in 430000 blocks).
TEST(constants, divisions_by_products_are_exact_over_their_ranges) {
  const divider all[] = {by10k, by100_16, by100_32, by10_16, by10_8, by100_8};
  for (const divider &v : all) {
    uint64_t bad = 0;
    for (uint64_t n = 0; n * v.d < v.limit; n++) {
      uint64_t first = n * v.d, last = std::min(first + v.d, v.limit) - 1;
      bad += (first * v.mul >> v.shift) != n || (last * v.mul >> v.shift) != n;
    }
    EXPECT_EQ(bad, 0u) << v.d << " " << v.mul;
    EXPECT_TRUE(divides_below(v.d, v.mul, v.shift, v.limit));
  }
  // The bound refuses a multiplier one too small, and a range too large.
  EXPECT_FALSE(divides_below(10, 6553, 16, 100));
  EXPECT_FALSE(divides_below(100, 41, 12, 1025));
}

// The rounding rule against its definition, at the extremes of the type
// (no room above r is needed) and over every small case.
TEST(constants, the_rounding_rule) {
  auto want = [](int dir, uint64_t r, uint64_t h, int sticky, uint64_t last) {
    if (dir == nearest) return r > h || (r == h && (sticky || last % 2));
    return dir == away && (r != 0 || sticky);
  };
  const uint64_t top = 1ULL << 63;
  for (int dir : {nearest, away, toward})
    for (int sticky = 0; sticky < 2; sticky++)
      for (uint64_t last = 0; last < 2; last++) {
        for (uint64_t h = 1; h <= 8; h++)
          for (uint64_t r = 0; r < 2 * h; r++)
            ASSERT_EQ(rounds_up<uint64_t>(dir, r, h, sticky, last), want(dir, r, h, sticky, last));
        for (uint64_t r : {(uint64_t)0, top - 1, top, top + 1, ~(uint64_t)0})
          ASSERT_EQ(rounds_up<uint64_t>(dir, r, top, sticky, last), want(dir, r, top, sticky, last))
              << r;
      }
}

namespace {

// The classes of values that the fast tiers exist for, and the rest.
struct vclass {
  const char *name;
  double (*make)();
};

// x as a program reads it back from its "%.9g" text.
double reread(double x) {
  char s[32];
  snprintf(s, sizeof s, "%.9g", x);
  return strtod(s, nullptr);
}

double sign(double x) { return rng() % 2 ? -x : x; }
double uniform() { return std::uniform_real_distribution<double>(-1000, 1000)(rng); }
double unit() { return (rng() >> 11) * 0x1p-53; }
// Magnitudes 1e-30 to 1e-5 and 1e9 to 1e30: the exponent forms.
double exponent_form() {
  int k = rng() % 2 ? -30 + (int)(rng() % 25) : 9 + (int)(rng() % 21);
  return sign(pow(10.0, k) * (1 + 9 * unit()));
}

const vclass vclasses[] = {
    {"uniform", uniform},
    {"short decimals", [] { return sign((double)(rng() % 100000) / 100); }},
    {"reread uniform", [] { return reread(uniform()); }},
    {"exponent forms", exponent_form},
    {"reread exponent forms", [] { return reread(exponent_form()); }},
    {"round numbers", [] { return sign(round_number(9 + (int)(rng() % 22))); }},
    {"round numbers an ulp off",
     [] {
       return nextafter(sign(round_number(9 + (int)(rng() % 22))), rng() % 2 ? 1e300 : -1e300);
     }},
    {"subnormals", subnormal},
    {"any", sample},  // the last
};
const int nvclasses = sizeof vclasses / sizeof *vclasses;

// The nine digits and the exponent of x as snprintf gives them in the mode
// in force, for the nine-digit cut.
void nine(double x, uint64_t *q, int *x10) {
  char s[40], *t = s + (x < 0), *e;
  snprintf(s, sizeof s, "%.8e", x);
  *q = (uint64_t)(t[0] - '0') * 100000000 + strtoull(t + 2, &e, 10);
  *x10 = atoi(e + 1);
}

}  // namespace

// Stage 1 of the writers' lines, both tiers: every element that a cut
// takes is cut as snprintf cuts it.  The upper words alone decline
// specials and subnormals, in the directed modes nearly every whole number
// of ten digits or more and many numbers read back from nine digits, and
// fewer than one in a thousand of the other classes (rounding to the
// nearest, of the whole numbers and numbers read back too); the wide tier
// takes all of them but specials.
TEST_P(rounding, the_nine_digit_cut_is_exact_or_declines) {
  int dir[2];
  fesetround(mode);
  rules_now(dir);
  fesetround(FE_TONEAREST);
  const int count = inputs(100000);
  std::vector<double> xs(count);
  for (const vclass &c : vclasses)
    for (int wide = 0; wide < 2; wide++) {
      for (double &x : xs) x = c.make();
      long declined = 0;
      fesetround(mode);
      for (double x : xs) {
        line9 L;
        uint64_t b = bits_of(x);
        const binade *t = binades();
        int ok = mode == FE_TONEAREST
                     ? wide ? cut9w<true>(L, 0, b, t, dir) : cut9<true>(L, 0, b, t, dir)
                 : wide ? cut9w<false>(L, 0, b, t, dir)
                        : cut9<false>(L, 0, b, t, dir);
        declined += !ok;
        if (!ok) continue;
        uint64_t q;
        int x10;
        nine(x, &q, &x10);
        if (L.q[0] != q || L.x10[0] != x10 || L.neg[0] != (int)std::signbit(x))
          fesetround(FE_TONEAREST);
        ASSERT_EQ(L.q[0], q) << c.name << " " << wide << " " << printed("%a", x);
        ASSERT_EQ(L.x10[0], x10) << c.name << " " << wide << " " << printed("%a", x);
        ASSERT_EQ(L.neg[0], (int)std::signbit(x));
      }
      fesetround(FE_TONEAREST);
      // The classes that the upper words leave to the wide tier: subnormals,
      // and in the directed modes whole numbers and numbers read back.
      int near = mode == FE_TONEAREST;
      int round = strstr(c.name, "round") || strcmp(c.name, "reread exponent forms") == 0;
      int hard = (!near && round) || strcmp(c.name, "subnormals") == 0;
      if (strcmp(c.name, "any") != 0 && (wide || !hard)) {
        EXPECT_LT(declined, count / 1000 + 1) << c.name << " " << wide;
      }
      if (!wide && !near && strcmp(c.name, "round numbers") == 0) {
        EXPECT_GT(declined, count / 10) << "the upper words cut whole numbers";
      }
      RecordProperty(std::string(c.name) + (wide ? ", wide" : ""), (int)declined);
    }
}

// The wide tier's cut from the whole entry, called directly on every
// finite double of every kind that is not special, subnormals normalised,
// whether or not the upper word decides it: as snprintf cuts it, and
// declined nearly never.
TEST_P(rounding, the_cut_from_the_whole_entry_is_exact) {
  int dir[2];
  fesetround(mode);
  rules_now(dir);
  fesetround(FE_TONEAREST);
  const binade *bin = binades();
  long taken = 0, declined = 0;
  for (int k = 0; k < inputs(200000); k++) {
    double x = k % 2 ? sample() : vclasses[k / 2 % (nvclasses - 1)].make();
    uint64_t bits = bits_of(x), m, q, f;
    int e, neg = (int)(bits >> 63);
    const binade &b = bin[entry_of(bits, &m, &e)];
    if (b.special) continue;
    int w = m > b.thr, fb = b.fb[w], sticky;
    int s = cut9_digits - 1 - (b.k0 + w);
    if (!cut9_wide(m, e, s, fb, &q, &f, &sticky)) {
      declined++;
      continue;
    }
    taken++;
    uint64_t mask = (1ULL << fb) - 1, want;
    q += rounds_up<uint64_t>(dir[neg], f, (mask >> 1) + 1, sticky, q);
    int x10 = b.k0 + w + (q == cut9_hi), want10;
    if (q == cut9_hi) q = cut9_lo;
    fesetround(mode);
    nine(x, &want, &want10);
    fesetround(FE_TONEAREST);
    ASSERT_EQ(q, want) << printed("%a", x);
    ASSERT_EQ(x10, want10) << printed("%a", x);
  }
  EXPECT_LT(declined, taken / 10000 + 1);
}

// Stage 2: the digits of two nine-digit cuts at a time, on the edges and on
// random cuts, against snprintf: the first digit, the other eight as
// characters and the count of significant digits.
TEST(tiers, the_digits_of_two_cuts) {
  std::vector<uint64_t> qs = {cut9_lo,   cut9_hi - 1, 123456789, 100000001,
                              900000000, 999999990,   101010101, 120000000};
  for (int k = 0; k < inputs(200000); k++) qs.push_back(cut9_lo + rng() % (cut9_hi - cut9_lo));
  for (size_t i = 0; i + 1 < qs.size(); i++) {
    line9 L;
    L.q[0] = qs[i];
    L.q[1] = qs[i + 1];
    digits2(L, 0);
    for (int j = 0; j < 2; j++) {
      char s[16];
      snprintf(s, sizeof s, "%09llu", (unsigned long long)L.q[j]);
      char X[9] = {};
      store8(X, L.X[j]);  // the word's lowest byte first
      int n = 9;
      while (n > 1 && s[n - 1] == '0') n--;
      ASSERT_EQ((char)L.d0[j], s[0]) << s;
      ASSERT_EQ(std::string(X, 8), std::string(s + 1, 8)) << s;
      ASSERT_EQ(L.n[j], n) << s;
    }
  }
}

// The general cuts, sig ("%.*e" digits) and fixed ("%.*f"), on doubles of
// every kind, in each mode: every accepted cut is snprintf's, and the
// cuts take nearly all of them.
TEST_P(rounding, the_general_cuts_are_exact_or_decline) {
  int dir[2];
  fesetround(mode);
  rules_now(dir);
  fesetround(FE_TONEAREST);
  const int count = inputs(20000);
  for (const vclass &c : vclasses) {
    long taken = 0, declined = 0;
    for (int k = 0; k < count; k++) {
      double x = c.make();
      uint64_t m;
      int e, neg;
      if (!split(x, &m, &e, &neg) || m == 0) continue;
      int p = 1 + (int)(rng() % 17), prec = (int)(rng() % 20);
      char want[400], got[400];
      uint64_t d, ip, fr;
      int x10;
      fesetround(mode);
      if (sig(m, e, p, dir[neg], &d, &x10)) {
        taken++;
        snprintf(want, sizeof want, "%.*e", p - 1, x);
        memmove(want, want + neg, strlen(want) + 1 - neg);
        char dg[24];
        digits(dg, d, p);
        snprintf(got, sizeof got, "%c%s%.*se%c%02d", dg[0], p > 1 ? "." : "", p - 1, dg + 1,
                 x10 < 0 ? '-' : '+', abs(x10));
        fesetround(FE_TONEAREST);
        ASSERT_STREQ(got, want) << p << " " << printed("%a", x);
      } else {
        declined++;
      }
      fesetround(mode);
      if (fixed(m, e, prec, dir[neg], &ip, &fr)) {
        snprintf(want, sizeof want, "%.*f", prec, x);
        memmove(want, want + neg, strlen(want) + 1 - neg);
        char dg[24];
        digits(dg, fr, prec);
        snprintf(got, sizeof got, "%llu%s%.*s", (unsigned long long)ip, prec ? "." : "", prec, dg);
        fesetround(FE_TONEAREST);
        ASSERT_STREQ(got, want) << prec << " " << printed("%a", x);
      } else {
        fesetround(FE_TONEAREST);
        ASSERT_FALSE(fabs(x) < 0x1p64) << "fixed declined " << printed("%a", x);
      }
    }
    if (strcmp(c.name, "any") != 0) {
      EXPECT_LT(declined, taken / 1000 + 1) << c.name;
    }
  }
}

// The cut of the report's cells against snprintf: it takes every value
// whose cell is below 1000 in magnitude and whose magnitude is 2^-11 or
// more, and zero, and declines the rest.
TEST_P(rounding, the_cells_cut_is_exact_or_declines) {
  int dir[2];
  fesetround(mode);
  rules_now(dir);
  fesetround(FE_TONEAREST);
  for (int k = 0; k < inputs(300000); k++) {
    double x = k % 3 ? sample() : std::uniform_real_distribution<double>(-1100, 1100)(rng);
    uint32_t q;
    int neg;
    fesetround(mode);
    int ok = mode == FE_TONEAREST ? cellcut<true>(bits_of(x), dir, &q, &neg)
                                  : cellcut<false>(bits_of(x), dir, &q, &neg);
    char want[400], got[32];
    snprintf(want, sizeof want, "%.1f", x);
    fesetround(FE_TONEAREST);
    memmove(want, want + (want[0] == '-'), strlen(want) + (want[0] != '-'));
    int small = fabs(x) < 0x1p-11 && x != 0;
    ASSERT_EQ(ok, std::isfinite(x) && !small && strlen(want) <= 5) << printed("%a", x);
    if (!ok) continue;
    snprintf(got, sizeof got, "%u.%u", q / 10, q % 10);
    ASSERT_STREQ(got, want) << printed("%a", x);
    ASSERT_EQ(neg, (int)std::signbit(x));
  }
}

// The writers' elements, the report's cells and "%g" take their fast tiers
// for the values they exist for: no element leaves its line's stages and no
// number goes to snprintf, where a tier that declined would send them.
TEST_P(rounding, the_writers_take_their_fast_tiers) {
  const int count = 10000;
  std::vector<double> xs(count), cellv(count);
  for (const vclass &c : vclasses) {
    if (strcmp(c.name, "any") == 0) continue;
    for (double &x : xs) x = c.make();
    fesetround(mode);
    o->exact = o->alone = 0;
    for (int i = 0; i < count; i += 500) {
      o->n = 0;
      out_elems(o.get(), xs.data() + i, 500);
    }
    fesetround(FE_TONEAREST);
    EXPECT_LT(o->alone, count / 1000 + 1) << c.name;
    EXPECT_LT(o->exact, count / 1000 + 1) << c.name;
  }
  for (double &x : cellv) x = std::uniform_real_distribution<double>(-999, 999)(rng);
  const double *rows[] = {cellv.data(), cellv.data(), cellv.data()};
  const int width[] = {cell_width, cell_se_width, cell_se_width};
  fesetround(mode);
  o->exact = o->alone = 0;
  for (int k : {1, 3})
    for (int i = 0; i < count; i += 1000) {
      o->n = 0;
      const double *at[] = {rows[0] + i, rows[1] + i, rows[2] + i};
      out_cells(o.get(), at, k, 1000, width, cell_prec);
    }
  for (int i = 0; i < count; i++) {
    o->n = 0;
    out_g(o.get(), xs[i], 0, 6);
  }
  fesetround(FE_TONEAREST);
  EXPECT_EQ(o->alone, 0);
  EXPECT_LT(o->exact, count / 1000 + 1);
}

#ifdef MISC_ASSERTS
// In Debug and sanitizer builds the formatter's preconditions are checked:
// digits past the count asked for, a cut of more digits than it holds, a
// division outside its range, room beyond half the block.
TEST(assertions, a_broken_precondition_ends_the_run) {
  char s[32];
  uint64_t d;
  int x10;
  std::unique_ptr<outbuf> o = block_in(FE_TONEAREST);
  EXPECT_DEATH(digits(s, 100, 2), "int_tens");
  EXPECT_DEATH(sig(1ULL << 52, 0, 18, nearest, &d, &x10), "p <= 17");
  EXPECT_DEATH(divide(by100_8, 1000), "limit");
  EXPECT_DEATH(out_room(o.get(), o->cap), "cap");
}
#endif
