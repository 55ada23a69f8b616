// The binary format: exact bytes of each item, a mat and an lmat alike,
// items in sequence, the size in/out convention, empty items, streams cut
// short or refusing bytes, hostile sizes, the number of transfers, threads
// sharing a stream, and an lmat of 3.2 GB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "misc.h"

using namespace misc;

// The bytes of x as they lie in memory.
template <class T>
static std::string raw(const T &x) {
  return std::string((const char *)&x, sizeof x);
}

// The bytes spelled by pairs of hex digits; spaces are ignored.
static std::string hex(const char *s) {
  std::string out;
  for (; *s; s++) {
    if (*s == ' ') continue;
    out += (char)std::stoi(std::string(s, 2), nullptr, 16);
    s++;
  }
  return out;
}

// The raw ints of a size field or header.
static std::string ints(std::initializer_list<int> v) {
  std::string out;
  for (int x : v) out += raw(x);
  return out;
}

// Everything that f writes on a fresh stream.
template <class F>
static std::string written(F f) {
  FILE *fp = tmpfile();
  f(fp);
  rewind(fp);
  std::string s = rest(fp);
  fclose(fp);
  return s;
}

// A 2 x 3 mat holding 1.5, -2, 3.25 / 4, 0.125, -6 and an lmat of the same.
static const double cells23[6] = {1.5, -2, 3.25, 4, 0.125, -6};
static double **mat23() {
  double **m = new_mat(2, 3);
  std::copy(cells23, cells23 + 6, m[0]);
  return m;
}
static double **lmat23() {
  double **m = new_lmat(2, 3);
  for (int i = 0; i < 2; i++) std::copy(cells23 + 3 * i, cells23 + 3 * i + 3, m[i]);
  return m;
}
static std::string bmat23() {
  return ints({2, 3}) + std::string((const char *)cells23, sizeof cells23);
}

// The readers of the format by kind, for tables of cases.  read_item reads
// one item of kind k with the sizes a and b on entry and releases what it got.
enum kind { bd, bi, bvec, bivec, as_mat, as_lmat, into_null, into_mat };
static const char *kind_names[] = {"bd",
                                   "bi",
                                   "bvec",
                                   "bivec",
                                   "fread_bmat",
                                   "fread_blmat",
                                   "freread_bmat(null)",
                                   "freread_bmat(2x3)"};

// The matrix that reader k gives; into_mat hands the reader a 2 x 3 mat.
static double **read_matrix(kind k, FILE *fp, int *rows, int *cols) {
  if (k == as_mat) return fread_bmat(fp, rows, cols);
  if (k == as_lmat) return fread_blmat(fp, rows, cols);
  return freread_bmat(fp, rows, cols, k == into_mat ? mat23() : nullptr);
}

// Release a matrix of read_matrix that has rows rows.
static void release(kind k, double **m, int rows) {
  if (k == as_lmat)
    free_lmat(m, rows);
  else
    free_mat(m);
}

static void read_item(kind k, FILE *fp, int a = 0, int b = 0) {
  if (k == bd) fread_bd(fp);
  if (k == bi) fread_bi(fp);
  if (k == bvec) myfree(fread_bvec(fp, &a));
  if (k == bivec) myfree(fread_bivec(fp, &a));
  if (k >= as_mat) {
    double **m = read_matrix(k, fp, &a, &b);
    release(k, m, a);
  }
}

static const kind matrix_readers[] = {as_mat, as_lmat, into_null, into_mat};

// A stream that collects what is written to it, unbuffered so that every
// transfer of a routine reaches it as one call, which it counts.  It takes
// room bytes and refuses the rest.
struct tape {
  std::string data;
  size_t room = SIZE_MAX;
  int calls = 0;
};

static ssize_t tape_write(void *cookie, const char *buf, size_t size) {
  tape *t = (tape *)cookie;
  t->calls++;
  size_t k = std::min(size, t->room);
  t->data.append(buf, k);
  t->room -= k;
  return (ssize_t)k;
}

static FILE *open_tape(tape *t) {
  cookie_io_functions_t io = {nullptr, tape_write, nullptr, nullptr};
  FILE *fp = fopencookie(t, "w", io);
  if (fp == nullptr) abort();
  setvbuf(fp, nullptr, _IONBF, 0);
  return fp;
}

TEST(binary_bytes, a_bvec_is_its_count_then_raw_doubles) {
  const double v[] = {1.0, -2.0};
  std::string out = written([&](FILE *fp) { EXPECT_EQ(fwrite_bvec(fp, v, 2), 0); });
  EXPECT_EQ(out, hex("02000000 000000000000F03F 00000000000000C0"));

  FILE *fp = text(out);
  int n = 0;
  double *back = fread_bvec(fp, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(back[0], 1.0);
  EXPECT_EQ(back[1], -2.0);
  EXPECT_EQ(getc(fp), EOF);
  myfree(back);
  fclose(fp);
}

TEST(binary_bytes, every_item_is_native_numbers_behind_int_sizes) {
  const int iv[] = {1, -1};
  double **m = mat23();
  struct {
    const char *what;
    std::string out, want;
  } cases[] = {
      {"bd 1", written([](FILE *fp) { fwrite_bd(fp, 1.0); }), hex("000000000000F03F")},
      {"bd -0", written([](FILE *fp) { fwrite_bd(fp, -0.0); }), hex("0000000000000080")},
      {"bi -2", written([](FILE *fp) { fwrite_bi(fp, -2); }), hex("FEFFFFFF")},
      {"bi max", written([](FILE *fp) { fwrite_bi(fp, INT_MAX); }), hex("FFFFFF7F")},
      {"bivec", written([&](FILE *fp) { fwrite_bivec(fp, iv, 2); }),
       hex("02000000 01000000 FFFFFFFF")},
      {"empty bvec", written([](FILE *fp) { fwrite_bvec(fp, nullptr, 0); }), hex("00000000")},
      {"empty bivec", written([](FILE *fp) { fwrite_bivec(fp, nullptr, 0); }), hex("00000000")},
      {"null 3x0", written([](FILE *fp) { fwrite_bmat(fp, nullptr, 3, 0); }),
       hex("03000000 00000000")},
      {"2x3", written([&](FILE *fp) { fwrite_bmat(fp, m, 2, 3); }).substr(0, 16),
       hex("02000000 03000000 000000000000F83F")},
  };
  for (auto &c : cases) EXPECT_EQ(c.out, c.want) << c.what;
  free_mat(m);
}

TEST(binary_bytes, numbers_come_back_bit_for_bit) {
  const uint64_t bits[] = {0x8000000000000000u, 0x7FF0000000000000u, 0x7FF800000000BEEFu,
                           0x0000000000000001u, 0xC00921FB54442D18u};
  const int whole[] = {INT_MIN, INT_MAX, 0, -1};
  FILE *fp = tmpfile();
  for (uint64_t b : bits) {
    double x;
    memcpy(&x, &b, 8);
    fwrite_bd(fp, x);
  }
  for (int x : whole) fwrite_bi(fp, x);
  rewind(fp);
  for (uint64_t b : bits) {
    double x = fread_bd(fp);
    uint64_t got;
    memcpy(&got, &x, 8);
    EXPECT_EQ(got, b);
  }
  for (int x : whole) EXPECT_EQ(fread_bi(fp), x);
  EXPECT_EQ(getc(fp), EOF);
  fclose(fp);
}

TEST(binary_bytes, a_mat_and_an_lmat_write_the_same_bytes_and_read_back_into_either) {
  double **m = mat23(), **l = lmat23();
  std::string from_mat = written([&](FILE *fp) { EXPECT_EQ(fwrite_bmat(fp, m, 2, 3), 0); });
  std::string from_lmat = written([&](FILE *fp) { EXPECT_EQ(fwrite_bmat(fp, l, 2, 3), 0); });
  EXPECT_EQ(from_mat.size(), 56u);
  EXPECT_EQ(from_mat, bmat23());
  EXPECT_EQ(from_lmat, from_mat);
  free_mat(m);
  free_lmat(l, 2);

  for (kind k : matrix_readers) {
    FILE *fp = text(from_lmat);
    int r = 0, c = 0;
    double **got = read_matrix(k, fp, &r, &c);
    ASSERT_EQ(r, 2) << kind_names[k];
    ASSERT_EQ(c, 3) << kind_names[k];
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 3; j++) EXPECT_EQ(got[i][j], cells23[3 * i + j]) << kind_names[k];
    // Every reader but fread_blmat gives one block that free_mat releases.
    if (k != as_lmat) {
      EXPECT_EQ(got[1], got[0] + 3) << kind_names[k];
    }
    EXPECT_EQ(getc(fp), EOF) << kind_names[k];
    release(k, got, r);
    fclose(fp);
  }
}

TEST(binary_bytes, rows_go_out_in_table_order_wherever_they_lie) {
  // One block of four rows, listed as rows 2, 0, 1 and then 1 again: rows
  // 0 and 1 lie one after another, the others do not follow their
  // predecessor in the table.
  double block[8] = {10, 11, 20, 21, 30, 31, 40, 41};
  const double *table[4] = {block + 4, block, block + 2, block + 2};
  std::string out = written([&](FILE *fp) { fwrite_bmat(fp, table, 4, 2); });
  const double want[8] = {30, 31, 10, 11, 20, 21, 20, 21};
  EXPECT_EQ(out, ints({4, 2}) + std::string((const char *)want, sizeof want));
}

// The bytes of a bmat written one plain fwrite per row.
static std::string row_by_row(const double *const *m, int rows, int cols) {
  FILE *fp = tmpfile();
  fwrite(ints({rows, cols}).data(), 1, 8, fp);
  for (int i = 0; i < rows; i++) fwrite(m[i], sizeof(double), cols, fp);
  rewind(fp);
  std::string s = rest(fp);
  fclose(fp);
  return s;
}

TEST(binary_bytes, any_table_of_rows_gives_the_bytes_of_one_write_per_row) {
  // Rows of 4 over one block of six (0 .. 23), over a mat (100 on) and over
  // an lmat (200 on).  Rows that start where the one before them ends go
  // out in one write, counted on an unbuffered tape.
  double block[24];
  for (int k = 0; k < 24; k++) block[k] = k;
  double *b = block, **m = new_mat(5, 4), **l = new_lmat(5, 4);
  for (int k = 0; k < 20; k++) {
    m[k / 4][k % 4] = 100 + k;
    l[k / 4][k % 4] = 200 + k;
  }
  struct {
    const char *what;
    std::vector<const double *> table;
    int runs;
  } cases[] = {
      {"mat", {m[0], m[1], m[2], m[3], m[4]}, 1},
      {"lmat", {l[0], l[1], l[2], l[3], l[4]}, 5},
      {"one row", {b + 8}, 1},
      {"block in order", {b, b + 4, b + 8, b + 12, b + 16, b + 20}, 1},
      {"block from its middle on", {b + 12, b + 16, b + 20}, 1},
      {"block reversed", {b + 20, b + 16, b + 12, b + 8, b + 4, b}, 6},
      {"block permuted", {b + 8, b + 12, b, b + 4, b + 20, b + 16}, 4},
      {"a row twice", {b, b + 4, b + 4, b + 8}, 2},
      {"every other row", {b, b + 8, b + 16}, 3},
      {"overlapping rows", {b, b + 2, b + 6}, 2},
      {"mat rows with an lmat row between", {m[0], m[1], l[2], m[3], m[4]}, 3},
      {"mat rows permuted", {m[3], m[4], m[0], m[1], m[2]}, 2},
  };
  for (auto &c : cases) {
    int rows = c.table.size();
    std::string want = row_by_row(c.table.data(), rows, 4);
    EXPECT_EQ(written([&](FILE *fp) { fwrite_bmat(fp, c.table.data(), rows, 4); }), want) << c.what;
    tape t;
    FILE *fp = open_tape(&t);
    fwrite_bmat(fp, c.table.data(), rows, 4);
    fclose(fp);
    EXPECT_EQ(t.data, want) << c.what;
    EXPECT_EQ(t.calls, 2 + c.runs) << c.what;
  }
  free_mat(m);
  free_lmat(l, 5);
}

TEST(binary_sequence, items_read_back_in_the_order_written) {
  const double v[] = {1.5, 2.5};
  const int iv[] = {4, 5, 6};
  double **m = mat23(), **l = lmat23();
  FILE *fp = tmpfile();
  fwrite_bd(fp, 0.25);
  fwrite_bi(fp, -7);
  fwrite_bvec(fp, v, 2);
  fwrite_bivec(fp, iv, 3);
  fwrite_bmat(fp, m, 2, 3);
  fwrite_bmat(fp, nullptr, 0, 4);
  fwrite_bmat(fp, l, 2, 3);
  fwrite_bi(fp, 42);
  free_mat(m);
  free_lmat(l, 2);
  rewind(fp);

  EXPECT_EQ(fread_bd(fp), 0.25);
  EXPECT_EQ(fread_bi(fp), -7);
  int n = 0;
  double *gv = fread_bvec(fp, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(gv[1], 2.5);
  n = 3;
  int *giv = fread_bivec(fp, &n);
  EXPECT_EQ(giv[2], 6);
  int r = 0, c = 0;
  double **gl = fread_blmat(fp, &r, &c);
  EXPECT_EQ(gl[1][2], -6);
  int er = 0, ec = 0;
  EXPECT_EQ(fread_bmat(fp, &er, &ec), nullptr);
  EXPECT_EQ(ec, 4);
  double **gm = freread_bmat(fp, &r, &c, new_mat(1, 1));
  EXPECT_EQ(gm[1][0], 4);
  EXPECT_EQ(fread_bi(fp), 42);
  EXPECT_EQ(getc(fp), EOF);
  myfree(gv);
  myfree(giv);
  free_lmat(gl, 2);
  free_mat(gm);
  fclose(fp);
}

// The read calls that the process has made so far, from the kernel's
// accounting; each look costs one read of its own.
static long read_calls() {
  char b[512];
  int fd = open("/proc/self/io", O_RDONLY);
  if (fd < 0) return -1;
  ssize_t got = read(fd, b, sizeof b - 1);
  close(fd);
  if (got <= 0) return -1;
  b[got] = 0;
  const char *p = strstr(b, "syscr:");
  return p ? atol(p + 6) : -1;
}

TEST(binary_transfers, elements_move_in_large_blocks) {
  // Writes go to an unbuffered tape, which counts them; reads come from an
  // unbuffered file, where each fread is one read call of the process.  A
  // vector and a mat move in one block, the rows of an lmat in blocks of up
  // to 64 KiB (all three rows here), and an lmat row of 64 KiB or more in a
  // block of its own.
  long first = read_calls();
  if (first < 0) GTEST_SKIP() << "no read accounting";
  long look = read_calls() - first;
  std::vector<double> v(1000, 0.5);
  std::vector<int> iv(1000, 3);
  double **m = new_mat(3, 1000), **l = new_lmat(3, 1000), **wide = new_lmat(2, 9000);
  const double *swapped[3] = {m[1], m[0], m[2]};  // no row starts where the one before ends
  struct {
    const char *what;
    std::function<void(FILE *)> write;
    kind k;
    int writes, reads;
  } cases[] = {
      {"bvec", [&](FILE *fp) { fwrite_bvec(fp, v.data(), 1000); }, bvec, 2, 2},
      {"bivec", [&](FILE *fp) { fwrite_bivec(fp, iv.data(), 1000); }, bivec, 2, 2},
      {"mat into mat", [&](FILE *fp) { fwrite_bmat(fp, m, 3, 1000); }, as_mat, 3, 3},
      {"lmat into lmat", [&](FILE *fp) { fwrite_bmat(fp, l, 3, 1000); }, as_lmat, 5, 3},
      {"wide lmat rows", [&](FILE *fp) { fwrite_bmat(fp, wide, 2, 9000); }, as_lmat, 4, 4},
      {"mat into a held mat", [&](FILE *fp) { fwrite_bmat(fp, m, 3, 1000); }, into_mat, 3, 3},
      {"swapped rows into mat", [&](FILE *fp) { fwrite_bmat(fp, swapped, 3, 1000); }, as_mat, 5, 3},
  };
  for (auto &c : cases) {
    tape t;
    FILE *fp = open_tape(&t);
    c.write(fp);
    fclose(fp);
    EXPECT_EQ(t.calls, c.writes) << c.what;

    FILE *store = text(t.data);
    fp = fdopen(dup(fileno(store)), "r");
    setvbuf(fp, nullptr, _IONBF, 0);
    long before = read_calls();
    read_item(c.k, fp);
    long calls = read_calls() - before - look;
    EXPECT_EQ(ftell(fp), (long)t.data.size()) << c.what;
    EXPECT_EQ(calls, c.reads) << c.what;
    fclose(fp);
    fclose(store);
  }
  free_mat(m);
  free_lmat(l, 3);
  free_lmat(wide, 2);
}

TEST(binary_empty, a_vector_of_no_elements_warns_and_gives_an_empty_block) {
  for (kind k : {bvec, bivec}) {
    outcome o = in_child([&] {
      FILE *fp = text(hex("00000000 2A000000"));
      int n = -3;
      void *v = k == bvec ? (void *)fread_bvec(fp, &n) : (void *)fread_bivec(fp, &n);
      printf("n=%d %s next=%d", n, v ? "block" : "null", fread_bi(fp));
      myfree(v);
    });
    EXPECT_EQ(o.status, 0) << kind_names[k];
    EXPECT_EQ(o.out, "\n#! Warning: zero size in malloc. n=0 block next=42") << kind_names[k];
  }
}

// (A negative row count resizes the table of freread_bmat to a negative
// size, which ends the run: hostile_sizes_are_refused_before_any_element_is_read.)
TEST(binary_empty, a_matrix_of_no_elements_is_null_with_its_sizes_stored) {
  const int shapes[][2] = {{3, 0}, {0, 0}, {0, 4}, {-5, 0}, {0, INT_MIN}};
  for (auto s : shapes) {
    std::string item = written([&](FILE *fp) { fwrite_bmat(fp, nullptr, s[0], s[1]); });
    ASSERT_EQ(item, ints({s[0], s[1]}));
    for (kind k : matrix_readers) {
      if (s[0] < 0 && (k == into_null || k == into_mat)) continue;
      outcome o = in_child([&] {
        FILE *fp = text(item + ints({42}));
        int r = 0, c = 0;
        double **m = read_matrix(k, fp, &r, &c);
        printf("%d %d %s next=%d", r, c, m ? "matrix" : "null", fread_bi(fp));
      });
      std::string want = std::to_string(s[0]) + " " + std::to_string(s[1]) + " null next=42";
      EXPECT_EQ(o.status, 0) << kind_names[k] << " " << s[0] << "x" << s[1];
      EXPECT_EQ(o.out, want) << kind_names[k] << " " << s[0] << "x" << s[1];
    }
  }
}

TEST(binary_sizes, vector_counts_are_held_to_a_positive_expectation) {
  // Accepted: the stored count is the stream's.
  const double v[] = {7, 8};
  const int iv[] = {7, 8};
  for (int n_in : {0, -1, INT_MIN, 2}) {
    FILE *fp = text(written([&](FILE *fp) {
      fwrite_bvec(fp, v, 2);
      fwrite_bivec(fp, iv, 2);
    }));
    int n = n_in, m = n_in;
    double *gv = fread_bvec(fp, &n);
    int *giv = fread_bivec(fp, &m);
    EXPECT_EQ(n, 2) << n_in;
    EXPECT_EQ(m, 2) << n_in;
    EXPECT_EQ(gv[1], 8) << n_in;
    EXPECT_EQ(giv[1], 8) << n_in;
    myfree(gv);
    myfree(giv);
    fclose(fp);
  }
  // Refused: the stream holds the count alone, so the test comes before
  // any element is read.
  for (int n_in : {3, 1}) {
    for (kind k : {bvec, bivec}) {
      outcome o = in_child([&] { read_item(k, text(ints({2})), n_in); });
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.out, fatal(k == bvec ? "size mismatch in bvec" : "size mismatch in bivec"))
          << n_in;
    }
  }
}

TEST(binary_sizes, matrix_shapes_are_held_rows_first) {
  struct {
    int rows, cols;
    const char *msg;  // null: accepted
  } cases[] = {
      {4, 5, "size of rows mismatch in bmat"},
      {4, 3, "size of rows mismatch in bmat"},
      {2, 5, "size of columns mismatch in bmat"},
      {-1, 4, "size of columns mismatch in bmat"},
      {2, 0, nullptr},
      {0, 3, nullptr},
      {2, 3, nullptr},
      {-1, -7, nullptr},
  };
  for (auto c : cases) {
    for (kind k : matrix_readers) {
      // A refused shape meets a stream of the sizes alone.
      std::string in = c.msg ? ints({2, 3}) : bmat23();
      outcome o = in_child([&] {
        FILE *fp = text(in);
        int r = c.rows, cols = c.cols;
        double **m = read_matrix(k, fp, &r, &cols);
        printf("%d %d %g", r, cols, m[1][2]);
      });
      std::string where =
          std::string(kind_names[k]) + " " + std::to_string(c.rows) + "," + std::to_string(c.cols);
      EXPECT_EQ(o.status, c.msg ? 1 : 0) << where;
      EXPECT_EQ(o.out, c.msg ? fatal(c.msg) : "2 3 -6") << where;
    }
  }
}

// The caller's matrix of the mismatch test, printed and released at exit.
static double **held;

TEST(binary_sizes, a_mismatch_leaves_the_callers_matrix_as_it_was) {
  // A stream shape of no elements would release the matrix if it were
  // resized before the test: the exit handler would then read freed storage
  // and release it twice.
  struct {
    int r, c;
    const char *msg;
  } cases[] = {{0, 3, "size of rows mismatch in bmat"}, {2, 0, "size of columns mismatch in bmat"}};
  for (auto c : cases) {
    outcome o = in_child([&] {
      held = mat23();
      atexit([] {
        for (int k = 0; k < 6; k++) printf(" %g", held[0][k]);
        free_mat(held);
      });
      int r = 2, cols = 3;
      freread_bmat(text(ints({c.r, c.c})), &r, &cols, held);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, fatal(c.msg) + " 1.5 -2 3.25 4 0.125 -6");
  }
}

TEST(binary_freread, the_callers_matrix_takes_the_streams_shape) {
  const double eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string four_by_two = ints({4, 2}) + std::string((const char *)eight, sizeof eight);
  struct {
    const char *what;
    double **m;
  } cases[] = {{"null", nullptr}, {"2x3", mat23()}, {"1x1", new_mat(1, 1)}};
  for (auto &c : cases) {
    FILE *fp = text(four_by_two + ints({42}));
    int r = 0, cols = 0;
    double **m = freread_bmat(fp, &r, &cols, c.m);
    ASSERT_EQ(r, 4) << c.what;
    ASSERT_EQ(cols, 2) << c.what;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(m[i], m[0] + 2 * i) << c.what;
      EXPECT_EQ(m[i][0], eight[2 * i]) << c.what;
      EXPECT_EQ(m[i][1], eight[2 * i + 1]) << c.what;
    }
    EXPECT_EQ(fread_bi(fp), 42) << c.what;
    free_mat(m);
    fclose(fp);
  }
}

TEST(binary_faults, a_stream_cut_short_ends_with_the_items_message) {
  const double v[] = {1, -2, 3};
  const int iv[] = {1, -2, 3};
  struct {
    kind k;
    std::string item;
    size_t sizes;  // bytes of size fields before the elements
    const char *msg;
  } cases[] = {
      {bd, raw(2.5), 0, "cant read binary double"},
      {bi, raw(7), 4, "cant read binary int"},
      {bvec, written([&](FILE *fp) { fwrite_bvec(fp, v, 3); }), 4, "cant read bvec"},
      {bivec, written([&](FILE *fp) { fwrite_bivec(fp, iv, 3); }), 4, "cant read bivec"},
      {as_mat, bmat23(), 8, "cant read bmat"},
      {as_lmat, bmat23(), 8, "cant read bmat"},
      {into_null, bmat23(), 8, "cant read bmat"},
      {into_mat, bmat23(), 8, "cant read bmat"},
  };
  for (auto &c : cases) {
    for (size_t len = 0; len <= c.item.size(); len++) {
      outcome o = in_child([&] { read_item(c.k, text(c.item.substr(0, len))); });
      bool whole = len == c.item.size();
      std::string want = whole ? "" : fatal(len < c.sizes ? "cant read binary int" : c.msg);
      EXPECT_EQ(o.status, whole ? 0 : 1) << kind_names[c.k] << " cut at " << len;
      EXPECT_EQ(o.out, want) << kind_names[c.k] << " cut at " << len;
    }
  }
}

TEST(binary_faults, hostile_sizes_are_refused_before_any_element_is_read) {
  // Each stream holds the sizes alone: a reader that got as far as the
  // elements would end with its read message instead.
  const std::string al = "cant allocate memory size=", re = "cant reallocate memory size=";
  struct {
    std::initializer_list<int> sizes;
    kind k;
    std::string msg;
  } cases[] = {
      {{-1}, bvec, al + "-8"},
      {{-1}, bivec, al + "-4"},
      {{INT_MIN}, bvec, al + "-2147483648"},
      {{268435456}, bvec, al + "2147483647"},
      {{536870912}, bivec, al + "2147483647"},
      {{INT_MAX}, bvec, al + "2147483647"},
      // The block comes first in a mat, the table first in an lmat.
      {{-2, -3}, as_mat, al + "-16"},
      {{-2, -3}, as_lmat, al + "-16"},
      {{-2, -3}, into_null, re + "-16"},
      {{-2, -3}, into_mat, re + "-16"},
      {{2, -3}, as_mat, al + "-48"},
      {{2, -3}, as_lmat, al + "-24"},
      {{2, -3}, into_mat, re + "-48"},
      {{-2, 3}, as_mat, al + "-48"},
      {{-2, 3}, as_lmat, al + "-16"},
      {{-2, 3}, into_null, re + "-48"},
      // No elements, but the table of a negative row count is refused all
      // the same, after the block of 0 bytes.
      {{-1, 0}, into_null, re + "-8"},
      {{-1, 0}, into_mat, re + "-8"},
      {{-5, 0}, into_null, re + "-40"},
      {{-5, 0}, into_mat, re + "-40"},
      // A mat is one block: a shape whose element bytes pass the int range
      // is refused with the figure of the whole.
      {{65536, 65536}, as_mat, al + "2147483647"},
      {{65536, 65536}, into_mat, re + "2147483647"},
      {{20000, 20000}, as_mat, al + "2147483647"},
      {{20000, 20000}, into_null, re + "2147483647"},
      {{1 << 27, 2}, as_mat, al + "2147483647"},
      {{1 << 27, 2}, into_null, re + "2147483647"},
      {{INT_MIN, INT_MIN}, as_mat, al + "2147483647"},
      {{INT_MIN, INT_MIN}, into_null, re + "2147483647"},
      {{INT_MAX, -1}, as_mat, al + "-2147483648"},
      // An lmat only for its table or a row, the table first, each with its
      // own figure.
      {{1 << 28, 2}, as_lmat, al + "2147483647"},
      {{1, 1 << 28}, as_lmat, al + "2147483647"},
      {{INT_MIN, INT_MIN}, as_lmat, al + "-2147483648"},
      {{INT_MAX, -1}, as_lmat, al + "2147483647"},
      {{-1, 1 << 28}, as_lmat, al + "-8"},
  };
  for (auto &c : cases) {
    std::string in;
    for (int x : c.sizes) in += raw(x);
    outcome o = in_child([&] { read_item(c.k, text(in)); });
    EXPECT_EQ(o.status, 1) << kind_names[c.k] << " " << *c.sizes.begin();
    EXPECT_EQ(o.out, fatal(c.msg)) << kind_names[c.k] << " " << *c.sizes.begin();
  }
}

TEST(binary_faults, the_largest_items_in_range_are_read_until_the_stream_ends) {
  // Just inside the int range the storage is had; the few elements present
  // are read and the item's read message follows.
  struct {
    std::string in;
    kind k;
    const char *msg;
  } cases[] = {
      {ints({268435455}) + raw(1.0), bvec, "cant read bvec"},
      {ints({536870911, 5}), bivec, "cant read bivec"},
      {ints({16384, 16383}) + raw(1.0), as_mat, "cant read bmat"},
      {ints({8, 33554431}) + raw(1.0), as_lmat, "cant read bmat"},
      // 3.2 GB in rows of 160 KB, all allocated (untouched) before the read.
      {ints({20000, 20000}) + raw(1.0), as_lmat, "cant read bmat"},
      {ints({16383, 16384}) + raw(1.0), into_null, "cant read bmat"},
  };
  for (auto &c : cases) {
    outcome o = in_child([&] { read_item(c.k, text(c.in)); });
    EXPECT_EQ(o.status, 1) << kind_names[c.k];
    EXPECT_EQ(o.out, fatal(c.msg)) << kind_names[c.k];
  }
}

// The stream of the refusal test, whose contents show at exit.
static tape tight;

TEST(binary_faults, a_stream_that_takes_too_few_bytes_ends_with_the_writers_message) {
  struct {
    const char *what;
    size_t room;
    const char *msg;  // null: the whole item fits
  } cases[] = {
      {"bd", 0, "cant write binary double"},
      {"bd", 7, "cant write binary double"},
      {"bd", 8, nullptr},
      {"bi", 3, "cant write binary int"},
      {"bvec", 0, "cant write binary int"},
      {"bvec", 4, "cant write bvec"},
      {"bvec", 19, "cant write bvec"},
      {"bvec", 20, nullptr},
      {"bivec", 11, "cant write bivec"},
      {"mat", 7, "cant write binary int"},
      {"mat", 8, "cant write bmat"},
      {"mat", 40, "cant write bmat"},
      {"mat", 56, nullptr},
      {"lmat", 40, "cant write bmat"},
      {"lmat", 55, "cant write bmat"},
      {"lmat", 56, nullptr},
      {"swapped", 8, "cant write bmat"},
      {"swapped", 31, "cant write bmat"},
      {"swapped", 32, "cant write bmat"},
      {"swapped", 55, "cant write bmat"},
      {"swapped", 56, nullptr},
  };
  for (auto &c : cases) {
    outcome o = in_child([&] {
      const double v[] = {1, -2};
      const int iv[] = {1, -2};
      tight.room = c.room;
      atexit([] { printf("kept %zu", tight.data.size()); });
      FILE *fp = open_tape(&tight);
      std::string w = c.what;
      if (w == "bd") fwrite_bd(fp, 1);
      if (w == "bi") fwrite_bi(fp, 1);
      if (w == "bvec") fwrite_bvec(fp, v, 2);
      if (w == "bivec") fwrite_bivec(fp, iv, 2);
      double **m = mat23(), **l = lmat23();
      if (w == "mat") fwrite_bmat(fp, m, 2, 3);
      if (w == "lmat") fwrite_bmat(fp, l, 2, 3);
      const double *swapped[2] = {m[1], m[0]};
      if (w == "swapped") fwrite_bmat(fp, swapped, 2, 3);
      fclose(fp);
      free_mat(m);
      free_lmat(l, 2);
      exit(0);
    });
    // What went out before the refusal stays in the stream.
    std::string kept = "kept " + std::to_string(c.room);
    EXPECT_EQ(o.status, c.msg ? 1 : 0) << c.what << " room " << c.room;
    EXPECT_EQ(o.out, c.msg ? fatal(c.msg) + kept : kept) << c.what << " room " << c.room;
  }
}

TEST(binary_faults, a_full_device_refuses_the_first_write_that_reaches_it) {
  FILE *probe = fopen("/dev/full", "w");
  if (probe == nullptr) GTEST_SKIP() << "no /dev/full";
  fclose(probe);
  // Unbuffered, the first size field fails; behind a buffer of 256 bytes the
  // sizes wait in the buffer and the elements of a 10 x 10 matrix, mat or
  // lmat, are the first write that must go through.
  struct {
    const char *what;
    int buffer;
    const char *msg;
  } cases[] = {
      {"bvec", 0, "cant write binary int"},
      {"mat", 0, "cant write binary int"},
      {"mat", 256, "cant write bmat"},
      {"lmat", 256, "cant write bmat"},
  };
  for (auto &c : cases) {
    outcome o = in_child([&] {
      static char buf[256];
      FILE *fp = fopen("/dev/full", "w");
      if (c.buffer == 0)
        setvbuf(fp, nullptr, _IONBF, 0);
      else
        setvbuf(fp, buf, _IOFBF, c.buffer);
      const double v[] = {1};
      std::string w = c.what;
      if (w == "bvec") fwrite_bvec(fp, v, 1);
      if (w == "mat") fwrite_bmat(fp, new_mat(10, 10), 10, 10);
      if (w == "lmat") fwrite_bmat(fp, new_lmat(10, 10), 10, 10);
    });
    EXPECT_EQ(o.status, 1) << c.what << " buffer " << c.buffer;
    EXPECT_EQ(o.out, fatal(c.msg)) << c.what << " buffer " << c.buffer;
  }
}

TEST(binary_writers, counts_below_zero_write_the_sizes_alone) {
  // Nothing is taken from the elements: the vectors are null and the rows
  // of the table are null.
  double *no_rows[2] = {nullptr, nullptr};
  struct {
    const char *what;
    std::string out, want;
  } cases[] = {
      {"bvec -1", written([](FILE *fp) { EXPECT_EQ(fwrite_bvec(fp, nullptr, -1), 0); }),
       ints({-1})},
      {"bivec -5", written([](FILE *fp) { EXPECT_EQ(fwrite_bivec(fp, nullptr, -5), 0); }),
       ints({-5})},
      {"bmat 2x-3", written([&](FILE *fp) { EXPECT_EQ(fwrite_bmat(fp, no_rows, 2, -3), 0); }),
       ints({2, -3})},
      {"bmat -2x3", written([&](FILE *fp) { EXPECT_EQ(fwrite_bmat(fp, no_rows, -2, 3), 0); }),
       ints({-2, 3})},
  };
  for (auto &c : cases) EXPECT_EQ(c.out, c.want) << c.what;
}

// Item k of thread t in the threads test: every element is 1000 t + k.
static double tag(int t, int k) { return 1000 * t + k; }

// Whether the matrix holds 8 rows of 16 elements that all equal the first.
static bool uniform(double **m, int r, int c) {
  if (m == nullptr || r != 8 || c != 16) return false;
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 16; j++)
      if (m[i][j] != m[0][0]) return false;
  return true;
}

TEST(binary_threads, threads_that_share_a_stream_move_whole_items) {
  // Four threads write 300 items of 8 x 16 each to one stream, two from an
  // lmat (a write per row) and two from a mat (one write), then four threads
  // read them all back, two with fread_blmat (a read per row) and two with
  // fread_bmat.  Whole items must come out: each matrix of one tag, each
  // thread's tags in its own order, and every tag read once.
  const int threads = 4, items = 300;
  FILE *fp = tmpfile();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([fp, t] {
      double **m = t % 2 ? new_lmat(8, 16) : new_mat(8, 16);
      for (int k = 0; k < items; k++) {
        for (int i = 0; i < 8; i++) std::fill(m[i], m[i] + 16, tag(t, k));
        fwrite_bmat(fp, m, 8, 16);
      }
      if (t % 2)
        free_lmat(m, 8);
      else
        free_mat(m);
    });
  for (auto &th : pool) th.join();
  pool.clear();

  rewind(fp);
  std::vector<int> next(threads, 0);
  int broken = 0, order = 0;
  for (int k = 0; k < threads * items; k++) {
    int r = 0, c = 0;
    double **m = fread_bmat(fp, &r, &c);
    if (!uniform(m, r, c)) {
      broken++;
    } else {
      int t = (int)m[0][0] / 1000;
      order += m[0][0] != tag(t, next[t]++);
    }
    free_mat(m);
  }
  EXPECT_EQ(getc(fp), EOF);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(order, 0);

  rewind(fp);
  std::vector<std::vector<double>> seen(threads);
  for (int t = 0; t < threads; t++)
    pool.emplace_back([fp, t, &seen] {
      for (int k = 0; k < items; k++) {
        int r = 0, c = 0;
        double **m = t % 2 ? fread_blmat(fp, &r, &c) : fread_bmat(fp, &r, &c);
        seen[t].push_back(uniform(m, r, c) ? m[0][0] : -1);
        if (t % 2)
          free_lmat(m, r);
        else
          free_mat(m);
      }
    });
  for (auto &th : pool) th.join();
  std::vector<double> all;
  for (auto &v : seen) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  std::vector<double> want;
  for (int t = 0; t < threads; t++)
    for (int k = 0; k < items; k++) want.push_back(tag(t, k));
  EXPECT_EQ(all, want);
  EXPECT_EQ(getc(fp), EOF);
  fclose(fp);
}

// A stream of one bmat of rows x cols whose element k, counted row by row
// from 0, is the double k.  The bytes are made as they are read, so the
// stream holds no storage of its own.
struct counted {
  int rows, cols;
  unsigned long long size, pos;
};

// Whole elements go straight into buf; the size fields and any element that
// a request splits are made in a piece of 8 bytes and copied from it.
static ssize_t counted_read(void *cookie, char *buf, size_t n) {
  counted *g = (counted *)cookie;
  size_t done = 0;
  while (done < n && g->pos < g->size) {
    unsigned long long at = g->pos, k = (at - 8) / 8;
    size_t whole = std::min(n - done, (size_t)(g->size - at)) / 8;
    if (at >= 8 && (at - 8) % 8 == 0 && whole > 0) {
      for (size_t e = 0; e < whole; e++) {
        double x = (double)(k + e);
        memcpy(buf + done + 8 * e, &x, 8);
      }
      done += 8 * whole;
      g->pos += 8 * whole;
      continue;
    }
    char piece[8];
    if (at < 8) {
      int shape[2] = {g->rows, g->cols};
      memcpy(piece, shape, 8);
    } else {
      double x = (double)k;
      memcpy(piece, &x, 8);
    }
    size_t from = at < 8 ? at : (at - 8) % 8;
    size_t len = std::min({(size_t)8 - from, n - done, (size_t)(g->size - at)});
    memcpy(buf + done, piece + from, len);
    done += len;
    g->pos += len;
  }
  return (ssize_t)done;
}

TEST(binary_large, an_lmat_of_3_2_gb_is_read_row_by_row) {
  // 20000 x 20000 doubles, 3.2 GB: more than one block, a mat, can be, in
  // rows of 160 KB.  Every row is read, so all of it is in memory while the
  // test runs: about 3.2 GB and 3 s in a release build.  Under the
  // sanitizers it runs in full as well, since the arithmetic of sizes past
  // the int range is what it is for; there it takes about 3.7 GB and 6 s,
  // which a CI machine of 2 cores and 24 GiB affords beside one other test.
  const int rows = 20000, cols = 20000;
  counted g = {rows, cols, 8 + 8ull * rows * cols, 0};
  cookie_io_functions_t io = {counted_read, nullptr, nullptr, nullptr};
  FILE *fp = fopencookie(&g, "r", io);
  ASSERT_NE(fp, nullptr);
  int r = 0, c = 0;
  double **m = fread_blmat(fp, &r, &c);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(r, rows);
  ASSERT_EQ(c, cols);
  EXPECT_EQ(g.pos, g.size);
  EXPECT_EQ(getc(fp), EOF);
  // The first and the last element of every row place it; the first row,
  // the last, and the two around the stream's byte 2^31 are checked whole.
  long long wrong = 0;
  for (int i = 0; i < rows; i++) {
    double first = (double)i * cols;
    wrong += m[i][0] != first || m[i][cols - 1] != first + cols - 1;
  }
  for (int i : {0, 13421, 13422, rows - 1})
    for (int j = 0; j < cols; j++) wrong += m[i][j] != (double)i * cols + j;
  EXPECT_EQ(wrong, 0);
  free_lmat(m, r);
  fclose(fp);
}
