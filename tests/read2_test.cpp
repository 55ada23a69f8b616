// The further text readers: words and string vectors, list matrices,
// matrices read again into the caller's storage, and doubles in which a
// leading "-" stands for -1.0.  Sizes in and out, stream positions after each
// item, and every message; matrices as the writers write them, read as
// fscanf reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "misc.h"
#include "scale.h"

using namespace misc;
using namespace misc::detail;

TEST(words, a_word_runs_to_white_space_which_stays_in_the_stream) {
  struct {
    const char *in, *word, *left;
  } cases[] = {
      {"# a comment\nabc\n", "abc", "\n"},
      {"a#b c", "a#b", " c"},  // "#" inside a word belongs to it
      {" \t2.5\r\n", "2.5", "\r\n"},
      {"#x\n #y\n\f-\v", "-", "\v"},
      {"\xe9t\xe9 x", "\xe9t\xe9", " x"},  // bytes from 128 up are not white space
      {"last", "last", ""},                // end of input ends the last word
  };
  for (auto c : cases) {
    FILE *fp = text(c.in);
    char *s = fread_s(fp);
    EXPECT_STREQ(s, c.word) << c.in;
    EXPECT_EQ(rest(fp), c.left) << c.in;
    myfree(s);
    fclose(fp);
  }
}

TEST(words, each_word_is_a_copy_of_its_own) {
  FILE *fp = text("one two");
  char *a = fread_s(fp);
  char *b = fread_s(fp);
  EXPECT_STREQ(a, "one");
  EXPECT_STREQ(b, "two");
  myfree(a);
  myfree(b);
  fclose(fp);
}

TEST(words, the_longest_word_is_511_characters) {
  std::string w(511, 'w');
  for (std::string in : {w + " next", w}) {
    FILE *fp = text(in);
    char *s = fread_s(fp);
    EXPECT_EQ(std::string(s), w);
    myfree(s);
    fclose(fp);
  }
}

TEST(words, faults_are_fatal) {
  struct {
    std::string in;
    const char *msg;
  } cases[] = {
      {std::string(512, 'w') + " ", "too long word"},
      {std::string(512, 'w'), "too long word"},
      {std::string(5000, 'w'), "too long word"},
      {"", "cant read word"},
      {" \n\t", "cant read word"},
      {"  # only a comment", "cant read word"},
  };
  for (auto &c : cases) {
    outcome o = in_child([&] {
      FILE *fp = text(c.in);
      fread_s(fp);
    });
    EXPECT_EQ(o.status, 1) << c.in.size();
    EXPECT_EQ(o.out, fatal(c.msg)) << c.in.size();
  }
}

static void free_svec(char **v, int n) {
  for (int i = 0; i < n; i++) myfree(v[i]);
  myfree(v);
}

TEST(svec, count_then_words) {
  for (int n_in : {0, -4, 3}) {
    FILE *fp = text("#!VEC:\n3\nalpha 7\n# skipped\nc#d tail");
    int n = n_in;
    char **v = fread_svec(fp, &n);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(v[0], "alpha");
    EXPECT_STREQ(v[1], "7");
    EXPECT_STREQ(v[2], "c#d");
    EXPECT_EQ(rest(fp), " tail");
    free_svec(v, n);
    fclose(fp);
  }
}

TEST(svec, faults_are_fatal) {
  struct {
    const char *in;
    int n;
    const char *msg;
  } cases[] = {
      {"3 a b c", 2, "size mismatch in svec"},
      {"0", 2, "size mismatch in svec"},
      {"x", 0, "cant read int"},
      {"2 a", 0, "cant read word"},
      // Tables whose byte size does not fit an int are refused before reading.
      {"268435456", 0, "cant allocate memory size=2147483647"},
      {"2147483647", 0, "cant allocate memory size=2147483647"},
  };
  for (auto c : cases) {
    outcome o = in_child([&] {
      FILE *fp = text(c.in);
      int n = c.n;
      fread_svec(fp, &n);
    });
    EXPECT_EQ(o.status, 1) << c.in;
    EXPECT_EQ(o.out, fatal(c.msg)) << c.in;
  }
}

TEST(lmat, rows_are_separate_blocks_read_row_by_row) {
  FILE *fp = text("#!MAT:\n2 3\n\n# row: 0\n1 2 3\n\n# row: 1\n4.5 5 6\n tail");
  int r = 0, c = 0;
  double **m = fread_lmat(fp, &r, &c);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 3);
  double want[] = {1, 2, 3, 4.5, 5, 6};
  for (int k = 0; k < 6; k++) EXPECT_EQ(m[k / 3][k % 3], want[k]);
  EXPECT_EQ(rest(fp), "\n tail");
  free_lmat(m, r);  // row by row: a row inside another block would not free
  fclose(fp);
}

TEST(lmat, sizes_in_and_out) {
  struct {
    const char *in;
    int r_in, c_in;
    bool null;
    int r_out, c_out;
  } cases[] = {
      {"0 4 9", 0, 0, true, 0, 0},  // no elements: sizes left as they were
      {"3 0 9", -1, 0, true, -1, 0},    {"0 -4 9", 0, -1, true, 0, -1},
      {"2 1 5 6 9", 2, 0, false, 2, 1}, {"2 1 5 6 9", -3, 1, false, 2, 1},
  };
  for (auto c : cases) {
    FILE *fp = text(c.in);
    int r = c.r_in, k = c.c_in;
    double **m = fread_lmat(fp, &r, &k);
    EXPECT_EQ(m == nullptr, c.null) << c.in;
    EXPECT_EQ(r, c.r_out) << c.in;
    EXPECT_EQ(k, c.c_out) << c.in;
    EXPECT_EQ(fread_i(fp), 9) << c.in;
    if (m != nullptr) free_lmat(m, r);
    fclose(fp);
  }
}

// A 2 x 2 mat that the caller holds before freread_mat.
static double **held() {
  double **m = new_mat(2, 2);
  for (int k = 0; k < 4; k++) m[k / 2][k % 2] = -1 - k;
  return m;
}

TEST(reread, resizes_the_callers_mat_and_reads_into_it) {
  const char *in = "3 4\n 1 2 3 4\n 5 6 7 8\n 9 10 11 12.5 tail";
  for (bool start_null : {false, true}) {
    FILE *fp = text(in);
    int r = 0, c = 0;
    double **m = freread_mat(fp, &r, &c, start_null ? nullptr : held());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 4);
    for (int i = 1; i < 3; i++) EXPECT_EQ(m[i], m[0] + 4 * i);  // one block, as new_mat
    for (int k = 0; k < 11; k++) EXPECT_EQ(m[k / 4][k % 4], k + 1);
    EXPECT_EQ(m[2][3], 12.5);
    EXPECT_EQ(rest(fp), " tail");
    free_mat(m);
    fclose(fp);
  }
}

TEST(reread, successive_reads_go_through_the_returned_mat) {
  FILE *fp = text("1 3 1 2 3   2 2 4 5 6 7   1 1 8");
  double want[][4] = {{1, 2, 3}, {4, 5, 6, 7}, {8}};
  int shapes[][2] = {{1, 3}, {2, 2}, {1, 1}};
  double **m = held();
  for (int t = 0; t < 3; t++) {
    int r = 0, c = 0;
    m = freread_mat(fp, &r, &c, m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r, shapes[t][0]);
    EXPECT_EQ(c, shapes[t][1]);
    for (int k = 0; k < r * c; k++) EXPECT_EQ(m[k / c][k % c], want[t][k]) << t;
  }
  free_mat(m);
  fclose(fp);
}

// No elements: the mat is released (a leak check sees it otherwise), the
// result is null, and both sizes are stored, unlike fread_mat.
TEST(reread, a_shape_without_elements_gives_null_and_stores_both_sizes) {
  struct {
    const char *in;
    int r_in, c_in, r_out, c_out;
  } cases[] = {{"0 5 9", 0, 0, 0, 5}, {"3 0 9", -1, 0, 3, 0}, {"0 -4 9", 0, 0, 0, -4}};
  for (auto c : cases) {
    for (bool start_null : {false, true}) {
      FILE *fp = text(c.in);
      int r = c.r_in, k = c.c_in;
      EXPECT_EQ(freread_mat(fp, &r, &k, start_null ? nullptr : held()), nullptr) << c.in;
      EXPECT_EQ(r, c.r_out) << c.in;
      EXPECT_EQ(k, c.c_out) << c.in;
      EXPECT_EQ(fread_i(fp), 9) << c.in;
      fclose(fp);
    }
  }
}

// A negative row count with no columns has no elements, yet the table it
// asks for is negative: freread_mat ends the run with the table's byte
// count, as for every other negative size, from a held mat or from null,
// while fread_mat and fread_lmat, which allocate nothing for such a shape,
// return null and leave the sizes as they were.
TEST(reread, a_negative_row_count_without_columns_ends_the_run) {
  struct {
    const char *in;
    const char *msg;
  } cases[] = {{"-1 0 9", "cant reallocate memory size=-8"},
               {"-5 0 9", "cant reallocate memory size=-40"},
               {"# rows\n -1 # no columns\n 0 9", "cant reallocate memory size=-8"}};
  for (auto &c : cases) {
    for (bool start_null : {false, true}) {
      outcome o = in_child([&] {
        int r = 0, k = 0;
        freread_mat(text(c.in), &r, &k, start_null ? nullptr : held());
      });
      EXPECT_EQ(o.status, 1) << c.in << " null " << start_null;
      EXPECT_EQ(o.out, fatal(c.msg)) << c.in << " null " << start_null;
    }
    for (bool list : {false, true}) {
      FILE *fp = text(c.in);
      int r = 0, k = -3;
      EXPECT_EQ(list ? fread_lmat(fp, &r, &k) : fread_mat(fp, &r, &k), nullptr) << c.in;
      EXPECT_EQ(fread_i(fp), 9) << c.in;
      EXPECT_EQ(r, 0) << c.in;
      EXPECT_EQ(k, -3) << c.in;
      fclose(fp);
    }
  }
}

// The three matrix readers share their sizes and messages; they differ in
// the order of their requests: fread_mat asks for the block, then the table;
// fread_lmat for the table, then each row; freread_mat resizes the block,
// then the table (and does so from a held mat or from null alike).
TEST(matrix_readers, faults_are_fatal) {
  const std::string al = "cant allocate memory size=", re = "cant reallocate memory size=";
  struct {
    const char *in;
    int r, c;
    std::string mat, lmat, reread;
  } cases[] = {
      {"2 3", 4, 5, "size of rows mismatch in mat", "", ""},  // rows are tested first
      {"2 3", 2, 5, "size of columns mismatch in mat", "", ""},
      {"2", 0, 0, "cant read int", "", ""},
      {"2 x", 0, 0, "cant read int", "", ""},
      {"2 2 1 2 3", 0, 0, "cant read double", "", ""},
      {"2 2 1 x", 0, 0, "cant read double", "", ""},
      {"-2 3", 0, 0, al + "-48", al + "-16", re + "-48"},
      {"3 -2", 0, 0, al + "-48", al + "-16", re + "-48"},
      {"-2 -3", 0, 0, al + "-16", al + "-16", re + "-16"},
      // 65536 x 65536 wraps to 0 in int arithmetic; it must not read as empty.
      // An lmat is refused only for its table or one row, the table first:
      // 65536 x 65536 is 32 GB of rows that each fit, not tried here ("-").
      {"65536 65536", 0, 0, al + "2147483647", "-", re + "2147483647"},
      {"268435456 2", 0, 0, al + "2147483647", al + "2147483647", re + "2147483647"},
      {"2 268435456", 0, 0, al + "2147483647", al + "2147483647", re + "2147483647"},
      {"-1 268435456", 0, 0, al + "-2147483648", al + "-8", re + "-2147483648"},
      {"2147483647 -2147483647", 0, 0, al + "-2147483648", al + "2147483647", re + "-2147483648"},
  };
  for (auto &c : cases) {
    const std::string &lmat = c.lmat.empty() ? c.mat : c.lmat;
    const std::string &reread = c.reread.empty() ? c.mat : c.reread;
    for (int reader = 0; reader < 4; reader++) {
      if (reader == 1 && lmat == "-") continue;
      outcome o = in_child([&] {
        FILE *fp = text(c.in);
        int r = c.r, k = c.c;
        if (reader == 0) fread_mat(fp, &r, &k);
        if (reader == 1) fread_lmat(fp, &r, &k);
        if (reader == 2) freread_mat(fp, &r, &k, held());
        if (reader == 3) freread_mat(fp, &r, &k, nullptr);
      });
      const std::string &want = reader == 0 ? c.mat : reader == 1 ? lmat : reread;
      EXPECT_EQ(o.status, 1) << c.in << " reader " << reader;
      EXPECT_EQ(o.out, fatal(want)) << c.in << " reader " << reader;
    }
  }
}

TEST(marker, a_leading_minus_is_minus_one_and_only_it_is_taken) {
  struct {
    const char *in;
    double value;
    const char *left;
  } cases[] = {
      {"- 5", -1.0, " 5"},    {"# c\n-2.5 x", -1.0, "2.5 x"}, {"-x", -1.0, "x"},
      {"3.25 x", 3.25, " x"}, {" #c\n  +1e2\n", 100.0, "\n"}, {"0", 0.0, ""},
  };
  for (auto c : cases) {
    FILE *fp = text(c.in);
    EXPECT_EQ(fread_d_paup2(fp), c.value) << c.in;
    EXPECT_EQ(rest(fp), c.left) << c.in;
    fclose(fp);
  }
}

TEST(marker, the_rest_of_a_negative_number_is_the_next_value) {
  FILE *fp = text("-2.5 4");
  EXPECT_EQ(fread_d_paup2(fp), -1.0);
  EXPECT_EQ(fread_d_paup2(fp), 2.5);
  EXPECT_EQ(fread_d_paup2(fp), 4.0);
  fclose(fp);
}

TEST(marker, faults_are_fatal) {
  for (const char *in : {"", "  # only a comment", "x", "+"}) {
    outcome o = in_child([&] {
      FILE *fp = text(in);
      fread_d_paup2(fp);
    });
    EXPECT_EQ(o.status, 1) << '"' << in << '"';
    EXPECT_EQ(o.out, fatal("cant read double")) << '"' << in << '"';
  }
}

namespace {

// The text of a rows x cols mat as fwrite_mat writes it, of values of every
// written form: integers, fractions, large and small magnitudes with their
// exponents, of either sign.
std::string written_mat(int rows, int cols, unsigned seed) {
  std::vector<double> cells((size_t)rows * cols);
  for (size_t k = 0; k < cells.size(); k++) {
    seed = seed * 1103515245u + 12345u;
    double u = (seed >> 8) / 16777216.0, sign = seed & 1 ? -1 : 1;
    switch (seed >> 4 & 3) {
      case 0:
        cells[k] = sign * (int)(u * 2000);
        break;
      case 1:
        cells[k] = u;
        break;
      case 2:
        cells[k] = sign * 2e6 * u;
        break;
      default:
        cells[k] = sign * std::pow(10.0, -30 + 60 * u);
    }
  }
  std::vector<double *> m(rows);
  for (int i = 0; i < rows; i++) m[i] = cells.data() + (size_t)i * cols;
  FILE *fp = tmpfile();
  fwrite_mat(fp, m.data(), rows, cols);
  rewind(fp);
  std::string s = rest(fp);
  fclose(fp);
  return s;
}

// Every row line "# row: i" of s replaced by the row line followed by
// more, so that comments of other lengths stand where the writers put theirs.
std::string longer_row_lines(const std::string &s, const std::string &more) {
  std::string out;
  size_t at = 0, row;
  while ((row = s.find("# row: ", at)) != std::string::npos) {
    size_t lf = s.find('\n', row);
    out.append(s, at, lf - at).append(more);
    at = lf;
  }
  return out.append(s, at, std::string::npos);
}

// What a matrix reader gives on in with the plain or the fast inside: the
// sizes, the bits of every element, and what the stream leaves.
std::vector<uint64_t> mat_trace(const std::string &in, int plain, int reader) {
  FILE *fp = text(in);
  stdiopath = plain;
  int r = 0, c = 0;
  double **m = reader == 0   ? fread_mat(fp, &r, &c)
               : reader == 1 ? fread_lmat(fp, &r, &c)
                             : freread_mat(fp, &r, &c, nullptr);
  stdiopath = plain_inside;
  std::vector<uint64_t> t = {(uint64_t)r, (uint64_t)c};
  for (int i = 0; m != nullptr && i < r; i++)
    for (int j = 0; j < c; j++) t.push_back(bits_of(m[i][j]));
  std::string left = rest(fp);
  t.push_back(left.size());
  t.insert(t.end(), left.begin(), left.end());
  if (reader == 1)
    free_lmat(m, r);
  else
    free_mat(m);
  fclose(fp);
  return t;
}

}  // namespace

// The matrix readers on matrices as the writers write them, with their row
// line before every row, agree with the plain inside (fscanf) bit for bit
// and leave the stream where it does.  The shapes put the row lines at
// many places in the scanner's steps of 64 bytes, and some run long enough
// for the direct reading of files; the row lines are lengthened to comments
// that end in the next step, that run past two, and that hold more "#"s.
TEST(matrix_readers, written_matrices_agree_with_fscanf) {
  struct {
    int rows, cols;
  } shapes[] = {{1, 1},  {40, 1}, {30, 2}, {25, 3}, {20, 4},   {17, 5},  {13, 7},  {9, 10},
                {7, 11}, {6, 13}, {5, 19}, {3, 37}, {3000, 1}, {260, 9}, {70, 37}, {1700, 10}};
  const std::string more[] = {"", " #", "  ##" + std::string(50, ' ') + "#", std::string(57, 'x'),
                              std::string(140, '#')};
  unsigned seed = 1;
  for (auto s : shapes)
    for (const std::string &m : more) {
      std::string in = longer_row_lines(written_mat(s.rows, s.cols, seed++), m) + "# end\n 7";
      for (int reader = 0; reader < 3; reader++)
        EXPECT_EQ(mat_trace(in, 1, reader), mat_trace(in, 0, reader))
            << s.rows << " x " << s.cols << ", row lines longer by " << m.size() << ", reader "
            << reader;
    }
}

namespace {

// What fread_vec (ints: fread_ivec) gives on in with the plain or the fast
// inside: the count, the bits of every element, and what the stream leaves.
std::vector<uint64_t> vec_trace(const std::string &in, int plain, bool ints) {
  FILE *fp = text(in);
  stdiopath = plain;
  int n = 0;
  std::vector<uint64_t> t;
  if (ints) {
    int *v = fread_ivec(fp, &n);
    for (int k = 0; k < n; k++) t.push_back((uint64_t)(unsigned)v[k]);
    myfree(v);
  } else {
    double *v = fread_vec(fp, &n);
    for (int k = 0; k < n; k++) t.push_back(bits_of(v[k]));
    myfree(v);
  }
  stdiopath = plain_inside;
  t.insert(t.begin(), (uint64_t)n);
  std::string left = rest(fp);
  t.push_back(left.size());
  t.insert(t.end(), left.begin(), left.end());
  fclose(fp);
  return t;
}

// The step between the leads of blanks that move a vector's tokens over
// the places of the scanner's 64-byte steps: every lead on the library's
// own streams, a few where each input costs more (the refills of the other
// kinds move the places anyway).
int lead_stride() { return stream_kind().pipe || stream_kind().mode >= 0 ? 32 : 64 / inputs(64); }

}  // namespace

// Vectors of 300 numbers in the writers' columns with one comment among
// them, read by both insides: the same elements and the same rest.  The
// comment stands at every place of the scanner's steps of 64 bytes (the
// blank run after the count takes each length from 0 to 63), near the
// start, across the end of the stream's first block of 4096 bytes and
// before the last number; it follows white space or a number at once (a
// "#" inside a token ends the number), with the next number after its line
// feed at once or after white space, and its texts are the writers' row
// line, its near misses, and lengths that end it in the next step or two
// steps on.
TEST(vec_readers, comments_at_every_place_agree_with_fscanf) {
  const std::string comments[] = {"# row: 12",
                                  "# row: 7",
                                  "# row: 123456",
                                  "#",
                                  "# row:  5",
                                  "# row: ",
                                  "# row:",
                                  "#row: 3",
                                  "# row: 1 2",
                                  "# row: 4#",
                                  "# a # b",
                                  std::string("#").append(55, 'c'),
                                  std::string("#").append(62, 'c'),
                                  std::string("#").append(63, ' '),
                                  std::string("#").append(64, 'c'),
                                  std::string("# row: 1").append(60, ' ').append("x"),
                                  std::string("#").append(126, '#'),
                                  std::string("#").append(140, 'c')};
  const int n = 300, places[] = {20, 262, n - 2};
  const int stride = lead_stride();
  for (bool ints : {false, true}) {
    std::vector<std::string> cells;
    for (int k = 0; k < n; k++) {
      char s[32];
      if (ints)
        snprintf(s, sizeof s, "%15d", (k * 7919) % 200001 - 100000);
      else
        snprintf(s, sizeof s, "%15.9g", (k % 3 ? -1 : 1) * std::pow(1.37, k % 97 - 40));
      cells.push_back(s);
    }
    for (const std::string &c : comments)
      for (int place : places)
        for (int tight : {0, 1})
          for (int lead = 0; lead < 64; lead += stride) {
            std::string in = std::to_string(n) + std::string(lead, ' ') + "\n";
            for (int k = 0; k < n; k++) {
              const std::string &cell = cells[k];
              in.append(tight && k == place + 1 ? cell.substr(cell.find_first_not_of(' ')) : cell);
              if (k == place) in.append(tight ? "" : " ").append(c).append("\n");
              in += k % 5 == 4 ? " \n" : "";
            }
            ASSERT_EQ(vec_trace(in, 1, ints), vec_trace(in, 0, ints))
                << (ints ? "ints" : "doubles") << ", comment \"" << c << "\" after number " << place
                << (tight ? ", tight" : "") << ", lead " << lead;
          }
  }
}

// Vectors of tokens of every length up to what a step holds and beyond,
// between white space and comments of every length, read by both insides:
// the same elements and the same rest.  A lead of 0 to 63 blanks after the
// count moves each token over every place of the scanner's steps of 64
// bytes (ending at a step's last byte, running into the next step, longer
// than a step, with a line feed at either end of a step).  The count stops
// the read among more tokens: within the first step, on either side of 32
// numbers (the most that a step holds), past the end of the stream's first
// block, and far enough for the direct reading of files.
TEST(vec_readers, tokens_across_the_steps_agree_with_fscanf) {
  auto zeros = [](int k, const char *tail) { return std::string(k, '0').append(tail); };
  auto blanks = [](int k) { return std::string(k, ' '); };
  const std::vector<std::string> doubles = {"1",
                                            "-2",
                                            "+3",
                                            "0.5",
                                            "-.25",
                                            "7.",
                                            "12345",
                                            "-1.5e+07",
                                            "3.25e-300",
                                            "123456789012345",
                                            "-1.23456789e-05",
                                            "1234567890123456",
                                            "-1234567.89012345",
                                            "1e5",
                                            "2E-3",
                                            "0x1p4",
                                            "inf",
                                            zeros(62, "1"),
                                            zeros(63, "2"),
                                            zeros(64, "3"),
                                            zeros(70, ".5e1")};
  const std::vector<std::string> ints = {
      "0",           "-1",          "+22",          "333",          "-4444",
      "55555",       "666666",      "-7777777",     "88888888",     "999999999",
      "2147483647",  "-2147483648", zeros(14, "4"), zeros(62, "5"), zeros(63, "6"),
      zeros(65, "7")};
  const std::vector<std::string> spaces = {
      " ",        "  ",       "\n",       " \n",      "\t\r\n",   blanks(15), blanks(16),
      blanks(17), blanks(47), blanks(62), blanks(63), blanks(64), blanks(65), blanks(130)};
  const std::vector<std::string> comments = {" ",
                                             " ",
                                             " \n\n# row: 3\n",
                                             "#\n",
                                             " # a # b\n",
                                             "\n#" + blanks(61) + "\n",
                                             " #" + std::string(70, 'c') + "\n",
                                             " \n"};
  struct {
    const char *what;
    const std::vector<std::string> &tokens, &gaps;
  } shapes[] = {{"doubles and white space", doubles, spaces},
                {"doubles and comments", doubles, comments},
                {"ints and white space", ints, spaces},
                {"ints and comments", ints, comments}};
  const int stride = lead_stride();
  for (auto &s : shapes)
    for (int n : {5, 31, 33, 300, 2100})
      for (int lead = 0; lead < 64; lead += n < 2100 ? stride : 4 * stride) {
        std::string in = std::to_string(n) + blanks(lead);
        const size_t nt = s.tokens.size(), ng = s.gaps.size();
        for (int k = 0; k < n + 3; k++)
          in.append(s.gaps[(k * 5 + k / ng) % ng]).append(s.tokens[(k * 3 + k / nt) % nt]);
        in.append(" tail");
        bool is_ints = &s.tokens == &ints;
        ASSERT_EQ(vec_trace(in, 1, is_ints), vec_trace(in, 0, is_ints))
            << s.what << ", count " << n << ", lead " << lead;
      }
}
