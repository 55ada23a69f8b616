// binary_bench.cpp - the binary readers and writers against plain block
// copies of the same bytes.
//
// Every case moves one item of 10^6 doubles (a bvec of 10^6, a bmat of
// 1000 x 1000 or of 100000 x 10) through a temporary file: writers from the
// start of the file with a flush at the end, readers from the start.  The
// plain cases move the same number of bytes with one fwrite or fread of a
// prepared buffer.  A mat goes out in one write, an lmat one write per row;
// with rows of 8000 bytes and stdio's default 4 KiB buffer each such write
// is a system call of its own, so the writers also run on a stream with a
// buffer of 1 MiB, which gathers the rows into large writes as one block
// copy makes them.  The tall shape, 100000 rows of 10, is where the cost of
// each row (a call, an allocation) shows most.  The "same-way" cases do what
// the routine's storage calls for with plain stdio: an lmat row by row, and
// readers into fresh storage made and released as the readers make it, so
// they show the cost of the storage apart from that of the routine.  After
// the usual table a second one gives each routine's time over its plain
// block copy and over its same-way case, and a last one the two figures
// held to a bound, measured by turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "misc.h"

using namespace misc;

static const int count = 1000000;               // doubles in every item
static const long vec_bytes = 4 + 8L * count;   // a bvec of count doubles
static const long mat_bytes = 8 + 8L * count;   // a bmat of count doubles
static const int square = 1000, tall = 100000;  // the row counts of the two shapes

// A temporary file holding size bytes of data, positioned at its start.
static FILE *filled(long size) {
  FILE *fp = tmpfile();
  std::vector<char> b(size, 1);
  fwrite(b.data(), 1, size, fp);
  rewind(fp);
  return fp;
}

// A block of size bytes, filled with 1s, that starts a page; released with
// free.  The plain block copies go to and from one so that they run at their
// best: on some machines (an AMD EPYC here) the kernel copies a file's bytes
// several times slower to a user address 8 to 24 bytes past a page boundary,
// which is where malloc puts a fresh block of megabytes.
static char *page_block(long size) {
  char *p = (char *)aligned_alloc(4096, (size + 4095) / 4096 * 4096);
  if (p == nullptr) abort();
  memset(p, 1, size);
  return p;
}

static void count_bytes(benchmark::State &st, long size) {
  st.SetBytesProcessed((int64_t)st.iterations() * size);
}

static void plain_write(benchmark::State &st) {
  long size = st.range(0);
  char *b = page_block(size);
  FILE *fp = tmpfile();
  for (auto _ : st) {
    rewind(fp);
    fwrite(b, 1, size, fp);
    fflush(fp);
  }
  fclose(fp);
  free(b);
  count_bytes(st, size);
}

static void plain_read(benchmark::State &st) {
  long size = st.range(0);
  char *b = page_block(size);
  FILE *fp = filled(size);
  for (auto _ : st) {
    rewind(fp);
    if (fread(b, 1, size, fp) != (size_t)size) st.SkipWithError("short read");
    benchmark::DoNotOptimize(b);
  }
  fclose(fp);
  free(b);
  count_bytes(st, size);
}

// A temporary file to write, with stdio's buffer or one of 1 MiB (given
// explicitly: without a buffer of its own setvbuf keeps the default size).
// One sink is open at a time.
static FILE *sink(bool big_buffer) {
  static char big[1 << 20];
  FILE *fp = tmpfile();
  if (big_buffer) setvbuf(fp, big, _IOFBF, sizeof big);
  return fp;
}

// Every element of a matrix set to 0.5, so that the writers read memory of
// their own, as the plain block copies do, not untouched zero pages.
static void fill(double **m, int rows, int cols) {
  for (int i = 0; i < rows; i++) std::fill(m[i], m[i] + cols, 0.5);
}

// The 8 size bytes, then each row of an lmat in its own fwrite: on a stream
// with stdio's buffer (0) or one of 1 MiB (1), rows rows.
static void plain_write_rows(benchmark::State &st) {
  int rows = st.range(1), cols = count / rows;
  double **m = new_lmat(rows, cols);
  fill(m, rows, cols);
  int shape[2] = {rows, cols};
  FILE *fp = sink(st.range(0));
  for (auto _ : st) {
    rewind(fp);
    fwrite(shape, sizeof shape, 1, fp);
    for (int i = 0; i < rows; i++) fwrite(m[i], sizeof(double), cols, fp);
    fflush(fp);
  }
  fclose(fp);
  free_lmat(m, rows);
  count_bytes(st, mat_bytes);
}

// Plain freads into fresh storage made and released as the readers make
// it: a vec (0) or a mat (1) in one fread, an lmat (2) row by row; the
// matrices of rows rows.
static void plain_read_fresh(benchmark::State &st) {
  int kind = st.range(0), rows = st.range(1), cols = count / rows;
  long size = kind == 0 ? vec_bytes : mat_bytes;
  FILE *fp = filled(size);
  int sizes[2];
  for (auto _ : st) {
    rewind(fp);
    if (fread(sizes, 4, kind == 0 ? 1 : 2, fp) != (kind == 0 ? 1u : 2u))
      st.SkipWithError("short read");
    if (kind == 0) {
      double *v = (double *)myalloc(8 * count);
      if (fread(v, sizeof(double), count, fp) != (size_t)count) st.SkipWithError("short read");
      myfree(v);
    } else if (kind == 1) {
      double **m = new_mat(rows, cols);
      if (fread(m[0], sizeof(double), count, fp) != (size_t)count) st.SkipWithError("short read");
      free_mat(m);
    } else {
      double **m = new_lmat(rows, cols);
      for (int i = 0; i < rows; i++)
        if (fread(m[i], sizeof(double), cols, fp) != (size_t)cols) st.SkipWithError("short read");
      free_lmat(m, rows);
    }
  }
  fclose(fp);
  count_bytes(st, size);
}

static void write_bvec(benchmark::State &st) {
  std::vector<double> v(count, 0.5);
  FILE *fp = tmpfile();
  for (auto _ : st) {
    rewind(fp);
    fwrite_bvec(fp, v.data(), count);
    fflush(fp);
  }
  fclose(fp);
  count_bytes(st, vec_bytes);
}

// fwrite_bmat of a mat (lmat = 0) or an lmat (lmat = 1), on a stream with
// stdio's buffer (0) or one of 1 MiB (1), rows rows.
static void write_bmat(benchmark::State &st) {
  bool lmat = st.range(0);
  int rows = st.range(2), cols = count / rows;
  double **m = lmat ? new_lmat(rows, cols) : new_mat(rows, cols);
  fill(m, rows, cols);
  FILE *fp = sink(st.range(1));
  for (auto _ : st) {
    rewind(fp);
    fwrite_bmat(fp, m, rows, cols);
    fflush(fp);
  }
  fclose(fp);
  if (lmat)
    free_lmat(m, rows);
  else
    free_mat(m);
  count_bytes(st, mat_bytes);
}

static void read_bvec(benchmark::State &st) {
  FILE *fp = filled(vec_bytes);
  fwrite_bi(fp, count);
  for (auto _ : st) {
    rewind(fp);
    int n = 0;
    myfree(fread_bvec(fp, &n));
  }
  fclose(fp);
  count_bytes(st, vec_bytes);
}

// A temporary file holding one bmat of rows rows.
static FILE *bmat_file(int rows) {
  double **m = new_mat(rows, count / rows);
  FILE *fp = tmpfile();
  fwrite_bmat(fp, m, rows, count / rows);
  free_mat(m);
  rewind(fp);
  return fp;
}

// fread_bmat of a bmat of rows rows.
static void read_bmat(benchmark::State &st) {
  FILE *fp = bmat_file(st.range(0));
  for (auto _ : st) {
    rewind(fp);
    int r = 0, c = 0;
    free_mat(fread_bmat(fp, &r, &c));
  }
  fclose(fp);
  count_bytes(st, mat_bytes);
}

// fread_blmat of a bmat of rows rows, with its release (timed = 1: as
// every other reader here) or with the release outside the timing (0).
static void read_blmat(benchmark::State &st) {
  FILE *fp = bmat_file(st.range(0));
  bool timed = st.range(1);
  for (auto _ : st) {
    rewind(fp);
    int r = 0, c = 0;
    double **m = fread_blmat(fp, &r, &c);
    if (!timed) st.PauseTiming();
    free_lmat(m, r);
    if (!timed) st.ResumeTiming();
  }
  fclose(fp);
  count_bytes(st, mat_bytes);
}

// The storage of fread_blmat alone: new_lmat and free_lmat of rows rows,
// the floor under any reader of an lmat.
static void lmat_storage(benchmark::State &st) {
  int rows = st.range(0);
  for (auto _ : st) free_lmat(new_lmat(rows, count / rows), rows);
}

// freread_bmat into storage held from one read to the next.
static void reread_bmat(benchmark::State &st) {
  FILE *fp = bmat_file(square);
  double **m = nullptr;
  for (auto _ : st) {
    rewind(fp);
    int r = 0, c = 0;
    m = freread_bmat(fp, &r, &c, m);
  }
  free_mat(m);
  fclose(fp);
  count_bytes(st, mat_bytes);
}

BENCHMARK(plain_write)->Arg(vec_bytes)->Arg(mat_bytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_write_rows)->ArgsProduct({{0, 1}, {square, tall}})->Unit(benchmark::kMicrosecond);
BENCHMARK(write_bvec)->Unit(benchmark::kMicrosecond);
BENCHMARK(write_bmat)->ArgsProduct({{0, 1}, {0, 1}, {square, tall}})->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_read)->Arg(vec_bytes)->Arg(mat_bytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_read_fresh)
    ->Args({0, 1})
    ->ArgsProduct({{1, 2}, {square, tall}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(read_bvec)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_bmat)->Arg(square)->Arg(tall)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_blmat)->ArgsProduct({{square, tall}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(lmat_storage)->Arg(square)->Arg(tall)->Unit(benchmark::kMicrosecond);
BENCHMARK(reread_bmat)->Unit(benchmark::kMicrosecond);

// The console table, keeping the time of each case for the ratios: the
// median when repetitions are asked for, otherwise the one run.
class keeper : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> runs, medians;
  void ReportRuns(const std::vector<Run> &report) override {
    for (const Run &r : report) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration) runs[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(report);
  }
  // The time of a case, or a negative number when it did not run.
  double time(const std::string &name) {
    if (medians.count(name)) return medians[name];
    return runs.count(name) ? runs[name] : -1;
  }
};

// Seconds that f takes.
template <class F>
static double seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The two figures held to a bound, on the tall shape and stdio's buffer:
// fwrite_bmat of a mat over one fwrite of the same bytes, and fread_blmat
// over one fread of them (with its release timed, as in the table, and
// without), beside the storage of that lmat alone, made and released and
// made only.  Each routine and its block copy take turns, 50 rounds, and
// each keeps its best time, so that load from other work on the machine
// falls on both alike.  Between turns the caches hold other data, so the
// block copies run slower here than in a loop of their own.
static void turns() {
  const int rounds = 50, cols = count / tall;
  char *b = page_block(mat_bytes);
  double **m = new_mat(tall, cols);
  fill(m, tall, cols);
  FILE *plain = tmpfile(), *out = tmpfile(), *in = bmat_file(tall), *raw = filled(mat_bytes);
  double pw = 1e9, bw = 1e9, pr = 1e9, br = 1e9, brelease = 1e9, storage = 1e9, made = 1e9;
  for (int k = 0; k < rounds; k++) {
    pw = std::min(pw, seconds([&] {
                    rewind(plain);
                    fwrite(b, 1, mat_bytes, plain);
                    fflush(plain);
                  }));
    bw = std::min(bw, seconds([&] {
                    rewind(out);
                    fwrite_bmat(out, m, tall, cols);
                    fflush(out);
                  }));
    pr = std::min(pr, seconds([&] {
                    rewind(raw);
                    if (fread(b, 1, mat_bytes, raw) != (size_t)mat_bytes) abort();
                  }));
    int r = 0, c = 0;
    double **l = nullptr;
    br = std::min(br, seconds([&] {
                    rewind(in);
                    l = fread_blmat(in, &r, &c);
                  }));
    free_lmat(l, r);
    storage = std::min(storage, seconds([&] { free_lmat(new_lmat(tall, cols), tall); }));
    made = std::min(made, seconds([&] { l = new_lmat(tall, cols); }));
    free_lmat(l, tall);
    brelease = std::min(brelease, seconds([&] {
                          rewind(in);
                          free_lmat(fread_blmat(in, &r, &c), r);
                        }));
  }
  printf("\n%d x %d, best of %d turns, over one fwrite or fread of the same bytes:\n", tall, cols,
         rounds);
  printf("  %-34s %7.1f us %5.2fx (bound 1.2x)\n", "fwrite_bmat of a mat", 1e6 * bw, bw / pw);
  printf("  %-34s %7.1f us %5.2fx (bound 2.5x)\n", "fread_blmat, with free_lmat", 1e6 * brelease,
         brelease / pr);
  printf("  %-34s %7.1f us %5.2fx\n", "fread_blmat alone", 1e6 * br, br / pr);
  printf("  %-34s %7.1f us %5.2fx\n", "new_lmat and free_lmat alone", 1e6 * storage, storage / pr);
  printf("  %-34s %7.1f us %5.2fx\n", "new_lmat alone", 1e6 * made, made / pr);
  printf("  (one fwrite %.1f us, one fread %.1f us)\n", 1e6 * pw, 1e6 * pr);
  fclose(plain);
  fclose(out);
  fclose(in);
  fclose(raw);
  free_mat(m);
  free(b);
}

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  keeper rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const std::string pw_vec = "plain_write/" + std::to_string(vec_bytes),
                    pw_mat = "plain_write/" + std::to_string(mat_bytes),
                    pr_vec = "plain_read/" + std::to_string(vec_bytes),
                    pr_mat = "plain_read/" + std::to_string(mat_bytes), sq = std::to_string(square),
                    tl = std::to_string(tall);
  // Each routine, its plain block copy, and the plain transfers that its
  // storage calls for ("" where that is the block copy itself).
  struct {
    std::string label, name, block, same;
  } lines[] = {
      {"fwrite_bvec", "write_bvec", pw_vec, ""},
      {"fwrite_bmat, mat " + sq, "write_bmat/0/0/" + sq, pw_mat, ""},
      {"fwrite_bmat, lmat " + sq, "write_bmat/1/0/" + sq, pw_mat, "plain_write_rows/0/" + sq},
      {"fwrite_bmat, mat " + tl, "write_bmat/0/0/" + tl, pw_mat, ""},
      {"fwrite_bmat, lmat " + tl, "write_bmat/1/0/" + tl, pw_mat, "plain_write_rows/0/" + tl},
      {"  1 MiB buffer: mat " + sq, "write_bmat/0/1/" + sq, pw_mat, ""},
      {"  1 MiB buffer: lmat " + sq, "write_bmat/1/1/" + sq, pw_mat, "plain_write_rows/1/" + sq},
      {"  1 MiB buffer: mat " + tl, "write_bmat/0/1/" + tl, pw_mat, ""},
      {"  1 MiB buffer: lmat " + tl, "write_bmat/1/1/" + tl, pw_mat, "plain_write_rows/1/" + tl},
      {"fread_bvec", "read_bvec", pr_vec, "plain_read_fresh/0/1"},
      {"fread_bmat " + sq, "read_bmat/" + sq, pr_mat, "plain_read_fresh/1/" + sq},
      {"fread_bmat " + tl, "read_bmat/" + tl, pr_mat, "plain_read_fresh/1/" + tl},
      {"fread_blmat " + sq, "read_blmat/" + sq + "/1", pr_mat, "plain_read_fresh/2/" + sq},
      {"fread_blmat " + tl, "read_blmat/" + tl + "/1", pr_mat, "plain_read_fresh/2/" + tl},
      {"  release untimed " + sq, "read_blmat/" + sq + "/0", pr_mat, ""},
      {"  release untimed " + tl, "read_blmat/" + tl + "/0", pr_mat, ""},
      {"  its storage alone " + sq, "lmat_storage/" + sq, pr_mat, ""},
      {"  its storage alone " + tl, "lmat_storage/" + tl, pr_mat, ""},
      {"freread_bmat " + sq + ", held", "reread_bmat", pr_mat, ""},
  };
  printf("\nmatrices of %s x %d and %s x %d doubles\n", sq.c_str(), count / square, tl.c_str(),
         count / tall);
  printf("%-30s %9s %9s %6s %11s %6s\n", "routine (10^6 doubles)", "time us", "block us", "ratio",
         "same-way us", "ratio");
  for (auto &l : lines) {
    double t = rep.time(l.name), block = rep.time(l.block);
    if (t < 0 || block < 0) continue;
    printf("%-30s %9.1f %9.1f %6.2f", l.label.c_str(), t, block, t / block);
    double same = l.same.empty() ? -1 : rep.time(l.same);
    if (same > 0) printf(" %11.1f %6.2f", same, t / same);
    printf("\n");
  }
  turns();
  benchmark::Shutdown();
  return 0;
}
