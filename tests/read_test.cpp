// The token search and the core readers: comments and white space, the size
// in/out convention, stream positions after each item, every message, and
// the orientation that a read gives the stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cwchar>
#include <string>

#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

#include "child.h"
#include "misc.h"

using namespace misc;
using namespace misc::detail;

TEST(tokens, comments_and_white_space_are_skipped) {
  const char *inputs[] = {
      "5 7",
      "#!VEC:\n5\n\n# row: 0\n7\n",
      "5#note\n7",
      " \t\r\n\v\f5\r\n# a comment\r\n\t7  # trailing\n",
      "#\n#\n\n5 # x # y\n#7\n7",
  };
  for (const char *s : inputs) {
    FILE *fp = text(s);
    EXPECT_EQ(fread_i(fp), 5) << s;
    EXPECT_EQ(fread_i(fp), 7) << s;
    fclose(fp);
  }
}

TEST(tokens, fskipjunk_stops_at_a_token_and_at_the_end) {
  FILE *fp = text("  # c\n\t-12 x");
  EXPECT_EQ(fskipjunk(fp), 0);
  EXPECT_EQ(rest(fp), "-12 x");
  fclose(fp);
  // End of input inside a comment ends the comment.
  fp = text("  # no line feed");
  EXPECT_EQ(fskipjunk(fp), 0);
  EXPECT_EQ(getc(fp), EOF);
  fclose(fp);
}

TEST(tokens, a_number_leaves_the_rest_of_its_token) {
  FILE *fp = text("3.5 x");
  EXPECT_EQ(fread_i(fp), 3);
  EXPECT_EQ(fread_d(fp), 0.5);
  EXPECT_EQ(rest(fp), " x");
  fclose(fp);
}

TEST(tokens, conversions_that_fail_are_fatal) {
  struct {
    const char *in;
    int is_int;
    const char *msg;
  } cases[] = {
      {"", 1, "cant read int"},       {"   # only a comment", 1, "cant read int"},
      {"x", 1, "cant read int"},      {"-", 1, "cant read int"},
      {"+ 1", 1, "cant read int"},    {"", 0, "cant read double"},
      {"abc", 0, "cant read double"}, {"- 1", 0, "cant read double"},
      {".", 0, "cant read double"},
  };
  for (auto c : cases) {
    outcome o = in_child([&] {
      FILE *fp = text(c.in);
      if (c.is_int)
        fread_i(fp);
      else
        fread_d(fp);
    });
    EXPECT_EQ(o.status, 1) << '"' << c.in << '"';
    EXPECT_EQ(o.out, fatal(c.msg)) << '"' << c.in << '"';
  }
}

TEST(tokens, doubles_in_their_written_forms) {
  FILE *fp = text("1e3 -2.5E-1 +.5 0x10 inf -nan 7.");
  EXPECT_EQ(fread_d(fp), 1000.0);
  EXPECT_EQ(fread_d(fp), -0.25);
  EXPECT_EQ(fread_d(fp), 0.5);
  EXPECT_EQ(fread_d(fp), 16.0);
  EXPECT_EQ(fread_d(fp), INFINITY);
  EXPECT_TRUE(std::isnan(fread_d(fp)));
  EXPECT_EQ(fread_d(fp), 7.0);
  fclose(fp);
}

TEST(vectors, ivec_and_vec_read_count_then_elements) {
  FILE *fp = text("#!VEC:\n3\n 7 -12 0\n#!VEC:\n2\n0.5 1.25e1 tail");
  int n = 0;
  int *iv = fread_ivec(fp, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(iv[0], 7);
  EXPECT_EQ(iv[1], -12);
  EXPECT_EQ(iv[2], 0);
  n = 2;
  double *v = fread_vec(fp, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], 12.5);
  EXPECT_EQ(rest(fp), " tail");
  myfree(iv);
  myfree(v);
  fclose(fp);
}

// The vec, ivec and svec readers alike.
TEST(vectors, empty_counts_give_null_and_store_the_count) {
  struct {
    const char *in;
    int n_in, n_out;
  } cases[] = {{"0 9", 0, 0}, {"-2 9", -1, -2}, {"-7 9", 0, -7}};
  for (auto c : cases) {
    for (int reader = 0; reader < 3; reader++) {
      FILE *fp = text(c.in);
      int n = c.n_in;
      void *v = reader == 0   ? (void *)fread_vec(fp, &n)
                : reader == 1 ? (void *)fread_ivec(fp, &n)
                              : (void *)fread_svec(fp, &n);
      EXPECT_EQ(v, nullptr) << c.in << " reader " << reader;
      EXPECT_EQ(n, c.n_out) << c.in << " reader " << reader;
      EXPECT_EQ(fread_i(fp), 9) << c.in << " reader " << reader;  // nothing more was read
      fclose(fp);
    }
  }
}

// What fread_ivec (is_int) or fread_vec does to a child process on in,
// with n as the expected count.
static outcome vec_read(const std::string &in, int n, int is_int) {
  return in_child([&] {
    FILE *fp = text(in);
    int k = n;
    if (is_int)
      fread_ivec(fp, &k);
    else
      fread_vec(fp, &k);
  });
}

TEST(vectors, faults_are_fatal) {
  struct {
    const char *in;
    int n, is_int;
    const char *msg;
  } cases[] = {
      {"0", 4, 0, "size mismatch in vec"},
      {"3 1 2 3", 2, 0, "size mismatch in vec"},
      {"3 1 2 3", 2, 1, "size mismatch in ivec"},
      {"3 1 2", 0, 0, "cant read double"},
      {"3 1 2", 0, 1, "cant read int"},
      {"x", 0, 0, "cant read int"},
      {"2 1 y", 0, 1, "cant read int"},
      // Counts whose byte size does not fit an int are refused before reading.
      {"268435456", 0, 0, "cant allocate memory size=2147483647"},
      {"536870912", 0, 1, "cant allocate memory size=2147483647"},
  };
  for (auto c : cases) {
    outcome o = vec_read(c.in, c.n, c.is_int);
    EXPECT_EQ(o.status, 1) << c.in;
    EXPECT_EQ(o.out, fatal(c.msg)) << c.in;
  }
}

TEST(vectors, elements_beyond_the_count_stay_for_the_next_reader) {
  FILE *fp = text("2 1 2 3");
  int n = 0;
  double *v = fread_vec(fp, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(fread_i(fp), 3);
  myfree(v);
  fclose(fp);
}

TEST(matrices, rows_then_columns_then_elements_row_by_row) {
  const char *inputs[] = {
      "#!MAT:\n2 3\n\n# row: 0\n1 2 3\n\n# row: 1\n4.5 5 6\n",
      "2 3 1 2 3 4.5 5 6",
      "# any text\n2 3 # sizes\n1 2 3\n4.5 5 6\n",
  };
  for (const char *s : inputs) {
    FILE *fp = text(s);
    int r = 0, c = 0;
    double **m = fread_mat(fp, &r, &c);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(m[1], m[0] + 3);  // laid out as new_mat lays it out
    double want[] = {1, 2, 3, 4.5, 5, 6};
    for (int k = 0; k < 6; k++) EXPECT_EQ(m[k / 3][k % 3], want[k]) << s;
    free_mat(m);
    fclose(fp);
  }
}

TEST(matrices, sizes_in_and_out) {
  struct {
    const char *in;
    int r_in, c_in;
    bool null;
    int r_out, c_out;
  } cases[] = {
      {"3 0 9", 0, 0, true, 0, 0},  // no elements: sizes left as they were
      {"3 0 9", -1, 0, true, -1, 0},
      {"0 4 9", 0, 0, true, 0, 0},
      {"0 -4 9", 0, 0, true, 0, 0},  // a zero product, whatever the signs
      {"2 3 1 2 3 4 5 6 9", 2, 0, false, 2, 3},
      {"2 3 1 2 3 4 5 6 9", -5, 3, false, 2, 3},
  };
  for (auto c : cases) {
    FILE *fp = text(c.in);
    int r = c.r_in, k = c.c_in;
    double **m = fread_mat(fp, &r, &k);
    EXPECT_EQ(m == nullptr, c.null) << c.in;
    EXPECT_EQ(r, c.r_out) << c.in;
    EXPECT_EQ(k, c.c_out) << c.in;
    EXPECT_EQ(fread_i(fp), 9) << c.in;
    free_mat(m);
    fclose(fp);
  }
}

// The report tool's sequence: the ivec fixes m, the first vec is held to it,
// the second vec fixes n, and each mat is held to both.
TEST(matrices, shared_size_variables_fix_then_hold) {
  FILE *fp = text("2 1 0  2 12.5 -3  3 .1 .2 .3  2 3 1 2 3 4 5 6  2 2");
  int m = 0, n = 0;
  int *order = fread_ivec(fp, &m);
  double *obs = fread_vec(fp, &m);
  double *lev = fread_vec(fp, &n);
  double **a = fread_mat(fp, &m, &n);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a[1][2], 6.0);
  outcome o = in_child([&] { fread_mat(fp, &m, &n); });
  EXPECT_EQ(o.out, fatal("size of columns mismatch in mat"));
  myfree(order);
  myfree(obs);
  myfree(lev);
  free_mat(a);
  fclose(fp);
}

// The streams that text() makes are the kind that MISC_STREAM names, so
// that the runs of these tests on tiny buffers and pipes do refill inside
// tokens.
TEST(fixture, streams_are_of_the_kind_named) {
  FILE *fp = text("12 34");
  const streamkind &k = stream_kind();
  EXPECT_EQ(fread_i(fp), 12);
  EXPECT_EQ(ftell(fp) < 0, k.pipe != 0);  // a pipe has no position
#ifdef __GLIBC__
  size_t want = k.mode == _IOFBF ? k.size : k.mode == _IONBF ? 1 : __fbufsize(fp);
  EXPECT_EQ(__fbufsize(fp), want);
#endif
  EXPECT_EQ(rest(fp), " 34");
  fclose(fp);
}

// A read leaves the stream oriented as the stdio conversions leave it,
// also when every character it takes had been pushed back onto a stream
// never read (the C library keeps those apart from its buffer): oriented
// to bytes, so that a later wish for wide characters is refused.
TEST(orientation, a_read_of_pushed_back_characters_orients_the_stream_to_bytes) {
  const char *readers[] = {"fread_i",   "fread_d",       "fread_s",
                           "fskipjunk", "fread_d_paup2", "fread_ivec"};
  for (int r = 0; r < 6; r++) {
    FILE *fp = fresh("");
    ungetc('\n', fp);
    ungetc(r == 5 ? '0' : '7', fp);
    ASSERT_EQ(fwide(fp, 0), 0) << readers[r];  // pushing back does not orient
    int n = 0;
    switch (r) {
      case 0:
        EXPECT_EQ(fread_i(fp), 7);
        break;
      case 1:
        EXPECT_EQ(fread_d(fp), 7.0);
        break;
      case 2: {
        char *s = fread_s(fp);
        EXPECT_STREQ(s, "7");
        myfree(s);
        break;
      }
      case 3:
        fskipjunk(fp);
        break;
      case 4:
        EXPECT_EQ(fread_d_paup2(fp), 7.0);
        break;
      default:
        EXPECT_EQ(fread_ivec(fp, &n), nullptr);
        break;
    }
    EXPECT_LT(fwide(fp, 0), 0) << readers[r];
    EXPECT_LT(fwide(fp, 1), 0) << readers[r];
    fclose(fp);
  }
}

// On a stream oriented to wide characters the stdio conversions fail at
// once and take nothing; so does every reader, with its message, and the
// token search does nothing.
TEST(orientation, a_wide_stream_gives_no_token) {
  struct {
    const char *reader, *msg;
  } cases[] = {{"fread_i", "cant read int"},         {"fread_d", "cant read double"},
               {"fread_s", "cant read word"},        {"fread_vec", "cant read int"},
               {"fread_mat", "cant read int"},       {"fread_svec", "cant read int"},
               {"fread_d_paup2", "cant read double"}};
  for (auto c : cases) {
    outcome o = in_child([&] {
      FILE *fp = fresh(" 5 x");
      if (fwide(fp, 1) <= 0) _exit(3);
      std::string r = c.reader;
      int n = 0, k = 0;
      if (r == "fread_i") fread_i(fp);
      if (r == "fread_d") fread_d(fp);
      if (r == "fread_s") fread_s(fp);
      if (r == "fread_vec") fread_vec(fp, &n);
      if (r == "fread_mat") fread_mat(fp, &n, &k);
      if (r == "fread_svec") fread_svec(fp, &n);
      if (r == "fread_d_paup2") fread_d_paup2(fp);
    });
    EXPECT_EQ(o.status, 1) << c.reader;
    EXPECT_EQ(o.out, fatal(c.msg)) << c.reader;
  }
  FILE *fp = fresh(" 5 x");
  ASSERT_GT(fwide(fp, 1), 0);
  EXPECT_EQ(fskipjunk(fp), 0);
  EXPECT_EQ(fgetwc(fp), (wint_t)L' ');  // nothing was taken
  fclose(fp);
}

// Long vectors and matrices are filled a mebibyte at a time: every element
// of every piece arrives, a fault in a later piece ends the run with the
// element's message, and the stream stands after the last element.
TEST(long_items, every_piece_is_filled_in_order) {
  const int n = 300001, rows = 70001, cols = 5;  // over two pieces of doubles or of ints
  std::string doubles = std::to_string(n), ints = std::to_string(2 * n),
              cells = std::to_string(rows) + " " + std::to_string(cols);
  for (int k = 0; k < n; k++) doubles.append(" ").append(std::to_string(k)).append(".25");
  for (int k = 0; k < 2 * n; k++) ints.append(" ").append(std::to_string(k - n));
  for (int k = 0; k < rows * cols; k++)
    cells.append(k % cols ? " " : "\n# row\n").append(std::to_string(-k));
  FILE *fp = text(doubles + " tail");
  int got = 0;
  double *v = fread_vec(fp, &got);
  ASSERT_EQ(got, n);
  for (int k = 0; k < n; k++) ASSERT_EQ(v[k], k + 0.25) << k;
  EXPECT_EQ(rest(fp), " tail");
  myfree(v);
  fclose(fp);
  fp = text(ints + " tail");
  got = 0;
  int *iv = fread_ivec(fp, &got);
  ASSERT_EQ(got, 2 * n);
  for (int k = 0; k < 2 * n; k++) ASSERT_EQ(iv[k], k - n) << k;
  EXPECT_EQ(rest(fp), " tail");
  myfree(iv);
  fclose(fp);
  fp = text(cells + " tail");
  int r = 0, c = 0;
  double **m = fread_mat(fp, &r, &c);
  ASSERT_EQ(r, rows);
  ASSERT_EQ(c, cols);
  for (int k = 0; k < rows * cols; k++) ASSERT_EQ(m[k / cols][k % cols], -k) << k;
  EXPECT_EQ(rest(fp), " tail");
  free_mat(m);
  fclose(fp);
  struct {
    std::string in;
    int is_int;
    const char *msg;
  } faults[] = {{doubles.substr(0, doubles.rfind(' ')) + " x", 0, "cant read double"},
                {ints.substr(0, ints.rfind(' ')), 1, "cant read int"}};
  for (auto &f : faults) {
    outcome o = vec_read(f.in, 0, f.is_int);
    EXPECT_EQ(o.status, 1) << f.msg;
    EXPECT_EQ(o.out, fatal(f.msg)) << f.msg;
  }
}

// A count that the input does not back costs memory only for what was
// read: the storage of 200 million doubles is asked for, but only the
// pieces that elements reach are ever made present.
TEST(long_items, a_hostile_count_costs_only_what_was_read) {
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    FILE *fp = text("200000000 1 2 3");
    int n = 0;
    fread_vec(fp, &n);
    _exit(0);
  }
  int st = 0;
  struct rusage ru;
  ASSERT_EQ(wait4(pid, &st, 0, &ru), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  // The block is 1.6 GB; the child starts with the test program's own
  // pages, more of them under the sanitizers.
  EXPECT_LT(ru.ru_maxrss, 800 * 1024) << "peak KiB";
}
