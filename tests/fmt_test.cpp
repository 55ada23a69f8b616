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

// Doubles of every kind: all bit patterns, decimals of a few digits, numbers
// right at the half-way points of the report's cells and of the writers'
// conversions, and their neighbours.
double sample() {
  double x;
  switch (rng() % 14) {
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
    case 9: {  // subnormals
      unsigned long long bits = (rng() >> 12) | (rng() % 2) << 63;
      memcpy(&x, &bits, sizeof x);
      return x;
    }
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
// runs of doubles of every kind mixed, and from runs of one form of "%.9g"
// alone (fixed notation, "0.000ddd", the exponent form; lines of one form
// have layouts of their own), so that every line takes the path of full
// lines and the last one that of a short line, and any element may stand
// at any place in a line.
TEST_P(rounding, element_lines_print_as_printf_prints_them) {
  const int batch = 4093, count = inputs(mode == FE_TONEAREST ? 1000000 : 200000);
  // The form of the text: 0 fixed, 1 "0.000ddd", 2 exponent.
  auto form = [](const std::string &t) {
    if (t.find('e') != std::string::npos) return 2;
    return t.compare(t[0] == '-', 2, "0.") == 0 ? 1 : 0;
  };
  std::vector<double> runs[4];        // mixed, then one a form
  std::vector<size_t> at(batch + 1);  // where each element's text begins in want
  for (int done = 0; done < count;) {
    double x = sample();
    runs[0].push_back(x);
    if (std::isfinite(x)) runs[1 + form(printed("%.9g", x))].push_back(x);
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

// The nine-digit cut takes the upper half of an entry of tens.h alone and
// counts it exact where 5^q has 64 bits or fewer: the lower half is 0
// there, and only there.
TEST(formatter, the_upper_halves_of_the_entries_that_it_counts_exact) {
  for (int q = tens_min; q <= tens_max; q++)
    EXPECT_EQ(misc::detail::tens(q).lo == 0, q >= 0 && q <= 27) << q;
}
