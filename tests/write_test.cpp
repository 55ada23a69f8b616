// The text writers: the exact characters of each, five elements a line, the
// tag and row lines, empty and negative sizes, the digits in every rounding
// mode, and the round trips through the readers with the precision that
// each writer keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "misc.h"

using namespace misc;
using namespace misc::detail;

// What write put on a fresh stream, held to what the same call writes on
// the stdio path (fprintf): the bytes must agree, and both calls give the
// writers' result, 0.
static std::string written(const std::function<int(FILE *)> &write) {
  std::string got[2];
  int result[2];
  for (int path : {0, 1}) {
    stdiopath = path ? 1 : plain_inside;
    FILE *fp = tmpfile();
    result[path] = write(fp);
    rewind(fp);
    got[path] = rest(fp);
    fclose(fp);
  }
  stdiopath = plain_inside;
  EXPECT_EQ(result[0], 0);
  EXPECT_EQ(result[1], 0) << "on the stdio path";
  EXPECT_EQ(got[0], got[1]) << "the stdio path writes otherwise";
  return got[0];
}

// The lines of s, split at its line feeds; s must end with one.
static std::vector<std::string> lines(const std::string &s) {
  std::vector<std::string> out;
  size_t at = 0, nl;
  while ((nl = s.find('\n', at)) != std::string::npos) {
    out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  EXPECT_EQ(at, s.size()) << "the last line has no line feed";
  return out;
}

TEST(exact, small_cases) {
  const double v3[] = {0.5, 1.25, -3};
  const int iv3[] = {7, -12, 0};
  double row0[] = {1, 2}, row1[] = {3, 4};
  const double *m[] = {row0, row1};
  struct {
    std::function<int(FILE *)> write;
    std::string want;
  } cases[] = {
      {[](FILE *fp) { return fwrite_i(fp, -42); }, "-42\n"},
      {[](FILE *fp) { return fwrite_i(fp, INT_MIN); }, "-2147483648\n"},
      {[](FILE *fp) { return fwrite_d(fp, 0.1); }, "0.1\n"},
      {[](FILE *fp) { return fwrite_d(fp, 1234567.0); }, "1.23457e+06\n"},
      {[](FILE *fp) { return fwrite_d(fp, -2.5e-7); }, "-2.5e-07\n"},
      {[](FILE *fp) { return fwrite_vec(fp, nullptr, 0); }, "#!VEC:\n0\n\n"},
      {[](FILE *fp) { return fwrite_vec(fp, nullptr, -3); }, "#!VEC:\n-3\n\n"},
      {[](FILE *fp) { return fwrite_ivec(fp, nullptr, 0); }, "#!VEC:\n0\n\n"},
      {[&](FILE *fp) { return fwrite_vec(fp, v3, 3); },
       "#!VEC:\n3\n           0.5           1.25             -3 \n"},
      {[&](FILE *fp) { return fwrite_ivec(fp, iv3, 3); },
       "#!VEC:\n3\n         7        -12          0 \n"},
      {[](FILE *fp) { return fwrite_mat(fp, nullptr, 2, 3); }, "#!MAT:\n2 3\n"},
      {[&](FILE *fp) { return fwrite_mat(fp, m, 0, 2); }, "#!MAT:\n0 2\n"},
      {[&](FILE *fp) { return fwrite_mat(fp, m, -1, 2); }, "#!MAT:\n-1 2\n"},
      {[&](FILE *fp) { return fwrite_mat(fp, m, 2, 0); },
       "#!MAT:\n2 0\n\n# row: 0\n\n\n# row: 1\n\n"},
      {[&](FILE *fp) { return fwrite_mat(fp, m, 2, 2); },
       "#!MAT:\n2 2\n\n# row: 0\n             1              2 \n"
       "\n# row: 1\n             3              4 \n"},
  };
  for (auto &c : cases) EXPECT_EQ(written(c.write), c.want);
}

// An element wider than its field widens it and keeps its space.
TEST(exact, wide_elements_widen_their_field) {
  const int iv[] = {INT_MIN, 2147483647, 1};
  EXPECT_EQ(written([&](FILE *fp) { return fwrite_ivec(fp, iv, 3); }),
            "#!VEC:\n3\n-2147483648 2147483647          1 \n");
  const double v[] = {-1.23456789e-300, 0.333333333333, 1e100};
  EXPECT_EQ(written([&](FILE *fp) { return fwrite_vec(fp, v, 3); }),
            "#!VEC:\n3\n-1.23456789e-300    0.333333333         1e+100 \n");
}

// Element lines after the tag and count lines: how many elements each holds.
static std::vector<int> per_line(const std::string &out) {
  std::vector<std::string> ls = lines(out);
  std::vector<int> counts;
  for (size_t i = 2; i < ls.size(); i++) {
    const std::string &l = ls[i];
    EXPECT_TRUE(!l.empty() && l.back() == ' ') << "element line without its space: " << l;
    counts.push_back(int(l.size() / 15));  // every element here fills its field
    EXPECT_EQ(l.size() % 15, 0u) << l;
  }
  return counts;
}

TEST(lines, five_elements_a_line_and_no_empty_line) {
  struct {
    int n;
    std::vector<int> want;
  } cases[] = {
      {1, {1}}, {4, {4}}, {5, {5}}, {6, {5, 1}}, {10, {5, 5}}, {11, {5, 5, 1}}, {14, {5, 5, 4}},
  };
  double v[14];
  int iv[14];
  for (int k = 0; k < 14; k++) v[k] = k + 0.5, iv[k] = 100000 * k;
  for (auto &c : cases) {
    EXPECT_EQ(per_line(written([&](FILE *fp) { return fwrite_vec(fp, v, c.n); })), c.want) << c.n;
    // Every int here fills its "%10d " field: 11 characters an element.
    std::vector<std::string> ls =
        lines(written([&](FILE *fp) { return fwrite_ivec(fp, iv, c.n); }));
    ASSERT_EQ(ls.size(), c.want.size() + 2) << c.n;
    for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(ls[i + 2].size(), 11u * c.want[i]) << c.n;
  }
}

TEST(lines, a_matrix_is_sizes_then_numbered_rows) {
  double a[7], b[7], c[7];
  for (int k = 0; k < 7; k++) a[k] = k, b[k] = 10 + k, c[k] = -k;
  const double *m[] = {a, b, c};
  std::vector<std::string> ls = lines(written([&](FILE *fp) { return fwrite_mat(fp, m, 3, 7); }));
  ASSERT_EQ(ls.size(), 2u + 3 * 4);
  EXPECT_EQ(ls[0], "#!MAT:");
  EXPECT_EQ(ls[1], "3 7");  // the row count, while the row lines count from 0
  for (int r = 0; r < 3; r++) {
    EXPECT_EQ(ls[2 + 4 * r], "");
    EXPECT_EQ(ls[3 + 4 * r], "# row: " + std::to_string(r));
    EXPECT_EQ(ls[4 + 4 * r].size(), 5u * 15);
    EXPECT_EQ(ls[5 + 4 * r].size(), 2u * 15);
  }
  EXPECT_EQ(ls[4], "             0              1              2              3              4 ");
  EXPECT_EQ(ls[9], "            15             16 ");
  EXPECT_EQ(ls[13], "            -5             -6 ");
}

// The row lines count on through every carry into one more digit.
TEST(lines, row_lines_count_through_every_carry) {
  const int rows = 1001;
  std::vector<double> v(rows);
  std::vector<const double *> m(rows);
  for (int r = 0; r < rows; r++) v[r] = r, m[r] = &v[r];
  std::vector<std::string> ls =
      lines(written([&](FILE *fp) { return fwrite_mat(fp, m.data(), rows, 1); }));
  ASSERT_EQ(ls.size(), 2u + 3 * rows);
  for (int r = 0; r < rows; r++) EXPECT_EQ(ls[3 + 3 * r], "# row: " + std::to_string(r));
}

// A sink of a fixed capacity: a cookie stream that takes bytes until room
// bytes have come and refuses every write after that.
struct sink {
  std::string got;
  size_t room;
};

static ssize_t sink_write(void *cookie, const char *p, size_t n) {
  sink *k = (sink *)cookie;
  size_t take = std::min(n, k->room - k->got.size());
  if (take == 0) {
    errno = ENOSPC;
    return -1;
  }
  k->got.append(p, take);
  return (ssize_t)take;
}

// One of each writer, as the sink tests call them.
static void write_all(FILE *fp, int results[5]) {
  static const double v[] = {1, 2.5, -3e-7, 4, 5, 6.125, 7};
  static const int iv[] = {1, -22, 333};
  static const double *m[] = {v, v + 3};
  results[0] = fwrite_vec(fp, v, 7);
  results[1] = fwrite_mat(fp, m, 2, 3);
  results[2] = fwrite_d(fp, 1.5);
  results[3] = fwrite_i(fp, -17);
  results[4] = fwrite_ivec(fp, iv, 3);
}

// A stream that refuses writes, at once or after some bytes, does not end
// the run and prints nothing: every writer goes on, returns 0, and what
// reached the stream is the start of what a stream with room gets, the
// stream's error flag set once a write was refused.
TEST(lines, write_errors_go_unreported) {
  std::string whole;  // as the stdio path writes it on a file
  {
    FILE *fp = tmpfile();
    int results[5];
    stdiopath = 1;
    write_all(fp, results);
    stdiopath = plain_inside;
    rewind(fp);
    whole = rest(fp);
    fclose(fp);
  }
  ASSERT_GT(whole.size(), 200u);
  const size_t rooms[] = {0, 1, 57, 200, whole.size() - 1, whole.size(), whole.size() + 10};
  for (size_t room : rooms)
    for (int mode : {_IOFBF, _IONBF}) {
      outcome o = in_child([&] {
        sink k = {"", room};
        FILE *fp = fopencookie(&k, "w", {nullptr, sink_write, nullptr, nullptr});
        setvbuf(fp, nullptr, mode, 64);
        int results[5];
        write_all(fp, results);
        fflush(fp);
        printf("%d %d %d %d %d error=%d|", results[0], results[1], results[2], results[3],
               results[4], ferror(fp) != 0);
        fwrite(k.got.data(), 1, k.got.size(), stdout);
      });
      size_t arrived = std::min(room, whole.size());
      std::string want = std::string("0 0 0 0 0 error=") + (room < whole.size() ? "1" : "0") + "|" +
                         whole.substr(0, arrived);
      EXPECT_EQ(o.status, 0) << room << " " << mode;
      EXPECT_EQ(o.out, want) << room << " " << mode;
    }
  // A stream open for reading alone refuses every write.
  char buf[8] = "abcdefg";
  FILE *fp = fmemopen(buf, sizeof buf, "r");
  int results[5];
  write_all(fp, results);
  for (int r : results) EXPECT_EQ(r, 0);
  EXPECT_NE(ferror(fp), 0);
  EXPECT_STREQ(buf, "abcdefg");
  fclose(fp);
}

// The element lines of the n doubles of v, each element as snprintf writes
// it with "%14.9g " in the rounding mode in force.
static std::string element_lines(const double *v, int n) {
  std::string s;
  char e[64];
  for (int i = 0; i < n; i++) {
    snprintf(e, sizeof e, "%14.9g ", v[i]);
    s += e;
    if (i % 5 == 4 && i < n - 1) s += '\n';
  }
  return s + '\n';
}

// Items of a few MB go out through blocks of their own, flushed many times
// over: every byte arrives, in order, whatever the item.  (An odd count and
// seven columns put the ends of lines and rows at every place in a block.)
TEST(lines, items_of_many_blocks_go_out_whole) {
  std::mt19937_64 rng(5);
  const int n = 200003, cols = 7, rows = n / cols;
  std::vector<double> v(n);
  std::vector<int> iv(n);
  for (int i = 0; i < n; i++) {
    double x = std::ldexp((double)(rng() >> 11), (int)(rng() % 120) - 90);
    v[i] = rng() % 2 ? x : -x;
    iv[i] = (int)rng();
  }
  std::vector<const double *> m;
  for (int r = 0; r < rows; r++) m.push_back(v.data() + r * cols);
  std::string want_vec = "#!VEC:\n" + std::to_string(n) + "\n" + element_lines(v.data(), n);
  std::string want_mat = "#!MAT:\n" + std::to_string(rows) + " " + std::to_string(cols) + "\n";
  for (int r = 0; r < rows; r++)
    want_mat += "\n# row: " + std::to_string(r) + "\n" + element_lines(m[r], cols);
  std::string want_ivec = "#!VEC:\n" + std::to_string(n) + "\n";
  char e[32];
  for (int i = 0; i < n; i++) {
    snprintf(e, sizeof e, "%10d ", iv[i]);
    want_ivec += e;
    if (i % 5 == 4 && i < n - 1) want_ivec += '\n';
  }
  want_ivec += '\n';
  EXPECT_EQ(written([&](FILE *fp) { return fwrite_vec(fp, v.data(), n); }), want_vec);
  EXPECT_EQ(written([&](FILE *fp) { return fwrite_mat(fp, m.data(), rows, cols); }), want_mat);
  EXPECT_EQ(written([&](FILE *fp) { return fwrite_ivec(fp, iv.data(), n); }), want_ivec);
}

// A caller may set another rounding mode; the digits then round in it as
// printf rounds them: upward, 0.1 is 0.100000001 in nine digits, and a
// negative value's magnitude rounds down.
TEST(rounding_modes, the_digits_round_in_the_callers_mode) {
  struct {
    int mode;
    double x;
    const char *want;
  } cases[] = {
      {FE_UPWARD, 0.1, "0.100000001"}, {FE_UPWARD, -0.1, "-0.1"},
      {FE_DOWNWARD, 0.1, "0.1"},       {FE_DOWNWARD, -0.1, "-0.100000001"},
      {FE_TOWARDZERO, -0.1, "-0.1"},   {FE_TONEAREST, 0.1, "0.1"},
  };
  for (auto &c : cases) {
    fesetround(c.mode);
    std::string got = written([&](FILE *fp) { return fwrite_vec(fp, &c.x, 1); });
    fesetround(FE_TONEAREST);
    std::string field = std::string(14 - strlen(c.want), ' ') + c.want + " ";
    EXPECT_EQ(got, "#!VEC:\n1\n" + field + "\n") << c.mode << " " << c.x;
  }
}

// Every writer of doubles against snprintf in each of the four modes, on
// values of every kind: half-way points of nine and six digits and their
// neighbours, carries into one more digit, exponent forms, subnormals,
// whole numbers and random ones.
TEST(rounding_modes, writers_print_as_printf_prints_in_every_mode) {
  std::vector<double> v = {
      0.1,         -0.1,         546.851712,        0.5,          2.5,    123456789.5, -123456789.5,
      999999999.5, -999999999.5, 1234565.0,         0.1234565,    1e-300, DBL_MAX,     5e-324,
      -1e21,       1e9,          0.000123456789012, 9.9999999949, 0.0,    -0.0};
  std::mt19937_64 rng(31);
  for (int k = 0; k < 300; k++) {
    double x = std::ldexp((double)(rng() >> 11), (int)(rng() % 160) - 110);
    v.push_back(rng() % 2 ? x : -x);
    v.push_back(std::nextafter(v[k], INFINITY));
  }
  const int cols = 13, rows = (int)v.size() / cols;
  std::vector<const double *> m;
  for (int r = 0; r < rows; r++) m.push_back(v.data() + r * cols);
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    fesetround(mode);
    std::string vec = written([&](FILE *fp) { return fwrite_vec(fp, v.data(), (int)v.size()); });
    std::string mat = written([&](FILE *fp) { return fwrite_mat(fp, m.data(), rows, cols); });
    std::string want_vec =
        "#!VEC:\n" + std::to_string(v.size()) + "\n" + element_lines(v.data(), (int)v.size());
    std::string want_mat = "#!MAT:\n" + std::to_string(rows) + " " + std::to_string(cols) + "\n";
    for (int r = 0; r < rows; r++)
      want_mat += "\n# row: " + std::to_string(r) + "\n" + element_lines(m[r], cols);
    std::string ds, want_ds;
    char g[64];
    for (double x : v) {
      ds += written([&](FILE *fp) { return fwrite_d(fp, x); });
      snprintf(g, sizeof g, "%g\n", x);
      want_ds += g;
    }
    fesetround(FE_TONEAREST);
    EXPECT_EQ(vec, want_vec) << mode;
    EXPECT_EQ(mat, want_mat) << mode;
    EXPECT_EQ(ds, want_ds) << mode;
  }
}

// Rounded to digits significant digits, as text.
static std::string rounded(double x, int digits) {
  char s[64];
  snprintf(s, sizeof s, "%.*e", digits - 1, x);
  return s;
}

// Values of every kind: exact at nine digits or not, tiny, huge, negative.
static const double values[] = {
    0,    0.5,         1.25,  0.1,     -3,      123456789, 1e-300,      1.0 / 3,
    M_PI, -2.0 / 3e10, 1e300, DBL_MAX, DBL_MIN, 5e-324,    987654321.5, -0.000123456789012};

TEST(round_trip, vec_keeps_nine_digits) {
  int n = sizeof values / sizeof *values;
  FILE *fp = tmpfile();
  fwrite_vec(fp, values, n);
  rewind(fp);
  int got_n = n;
  double *v = fread_vec(fp, &got_n);
  ASSERT_EQ(got_n, n);
  for (int k = 0; k < n; k++) EXPECT_EQ(rounded(v[k], 9), rounded(values[k], 9)) << k;
  // The nearest doubles to short decimals come back exactly.
  for (int k = 0; k < 7; k++) EXPECT_EQ(v[k], values[k]) << k;
  myfree(v);
  fclose(fp);
}

TEST(round_trip, d_keeps_six_digits_and_ints_are_exact) {
  FILE *fp = tmpfile();
  for (double x : values) fwrite_d(fp, x);
  int ints[] = {0, -1, INT_MAX, INT_MIN, 99999999};
  for (int x : ints) fwrite_i(fp, x);
  fwrite_ivec(fp, ints, 5);
  rewind(fp);
  for (double x : values) EXPECT_EQ(rounded(fread_d(fp), 6), rounded(x, 6)) << x;
  for (int x : ints) EXPECT_EQ(fread_i(fp), x);
  int n = 0;
  int *iv = fread_ivec(fp, &n);
  ASSERT_EQ(n, 5);
  for (int k = 0; k < 5; k++) EXPECT_EQ(iv[k], ints[k]);
  EXPECT_EQ(rest(fp), " \n");  // the reader stops after the last element
  myfree(iv);
  fclose(fp);
}

// A matrix, a vector and an int written in a row read back in that order.
TEST(round_trip, items_in_a_row_read_back_in_order) {
  const int rows = 3, cols = 7;
  double **m = new_mat(rows, cols);
  for (int k = 0; k < rows * cols; k++)
    m[k / cols][k % cols] = std::ldexp(1.0 / (k + 3), 5 * k - 50);
  FILE *fp = tmpfile();
  fwrite_mat(fp, m, rows, cols);
  fwrite_vec(fp, values, 6);
  fwrite_i(fp, -17);
  rewind(fp);
  int r = 0, c = 0, n = 0;
  double **got = fread_mat(fp, &r, &c);
  double *v = fread_vec(fp, &n);
  EXPECT_EQ(fread_i(fp), -17);
  ASSERT_EQ(r, rows);
  ASSERT_EQ(c, cols);
  ASSERT_EQ(n, 6);
  for (int k = 0; k < rows * cols; k++)
    EXPECT_EQ(rounded(got[k / cols][k % cols], 9), rounded(m[k / cols][k % cols], 9)) << k;
  for (int k = 0; k < 6; k++) EXPECT_EQ(v[k], values[k]);
  free_mat(m);
  free_mat(got);
  myfree(v);
  fclose(fp);
}

// What fwrite_mat writes reads back as a mat, an lmat and into a held mat;
// an lmat is written through its row pointers like a mat.
TEST(round_trip, matrix_readers_agree) {
  double **l = new_lmat(2, 3);
  for (int k = 0; k < 6; k++) l[k / 3][k % 3] = 0.25 * k - 1;
  FILE *fp = tmpfile();
  for (int t = 0; t < 3; t++) fwrite_mat(fp, l, 2, 3);
  rewind(fp);
  int r1 = 0, c1 = 0, r2 = 2, c2 = 3, r3 = 0, c3 = 0;
  double **a = fread_mat(fp, &r1, &c1);
  double **b = fread_lmat(fp, &r2, &c2);
  double **c = freread_mat(fp, &r3, &c3, new_mat(1, 1));
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(a[k / 3][k % 3], l[k / 3][k % 3]);
    EXPECT_EQ(b[k / 3][k % 3], l[k / 3][k % 3]);
    EXPECT_EQ(c[k / 3][k % 3], l[k / 3][k % 3]);
  }
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(c1, 3);
  EXPECT_EQ(r3, 2);
  EXPECT_EQ(c3, 3);
  free_mat(a);
  free_lmat(b, 2);
  free_mat(c);
  free_lmat(l, 2);
  fclose(fp);
}

// Empty and negative sizes read back as null, with the counts as the
// readers' sizes convention gives them.
TEST(round_trip, empty_items) {
  FILE *fp = tmpfile();
  fwrite_mat(fp, nullptr, 0, 5);
  fwrite_mat(fp, nullptr, 4, 0);
  fwrite_vec(fp, nullptr, 0);
  fwrite_vec(fp, nullptr, -2);
  fwrite_ivec(fp, nullptr, -9);
  fwrite_i(fp, 1);
  rewind(fp);
  int r = -3, c = -1, n = 0, k = -1, j = 0;
  EXPECT_EQ(fread_mat(fp, &r, &c), nullptr);
  EXPECT_EQ(fread_mat(fp, &r, &c), nullptr);
  EXPECT_EQ(r, -3);  // unchanged by both
  EXPECT_EQ(c, -1);
  EXPECT_EQ(fread_vec(fp, &n), nullptr);
  EXPECT_EQ(fread_vec(fp, &k), nullptr);
  EXPECT_EQ(fread_ivec(fp, &j), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(k, -2);
  EXPECT_EQ(j, -9);
  EXPECT_EQ(fread_i(fp), 1);
  fclose(fp);
}
