// textio_bench.cpp - text reading and writing, the fast path side by side
// with the stdio path (fscanf and fprintf), in one run:
//   - fread_vec and fread_mat, fwrite_vec and fwrite_mat on three kinds of
//     data (below), 2 million numbers each, through files (every write to
//     a fresh one);
//   - the report tool end to end on a generated result file, default and
//     verbose, against report_stdio (the same tool on the stdio path), with
//     the outputs compared byte for byte and the peak memory of each run;
//   - a table of value classes (C, below): for each class, reading (fread_vec
//     on the text that the writers give) and writing (fwrite_vec, and
//     fwrite_d a value), each against the uniform class's row.
// Each figure is the best of several runs, the two paths taking turns so that
// both meet the machine in the same state.  Where the optional comparison
// libraries are installed, their converters run on the same bytes in memory.
//
//   textio_bench [items of the result file] [numbers per data set] [data sets]
//   textio_bench classes [numbers per class]
//
// for instance "textio_bench 0 500000 E": E data alone, no report run.  The
// data sets are letters of UXEC, C the class table (at most 500000 numbers
// a class); "classes" runs the class table alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define HAVE_FAST_FLOAT 1
#endif
#if defined(HAVE_FMT_LIB)
#include <fmt/format.h>
#define HAVE_FMT 1
#endif

#include "draw.h"
#include "misc.h"
#include "store.h"
#include "stream.h"

using namespace misc;
using namespace misc::detail;

static const int runs = 5;

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double *values(char kind, int n) {
  std::mt19937_64 rng(7 + kind);
  double *v = (double *)allocn(n, sizeof(double));
  for (int i = 0; i < n; i++) v[i] = draw(kind, rng);
  return v;
}

// Best times of one job on the stdio path and on the fast path; before,
// untimed, runs ahead of every turn.
template <class F, class G>
static void best(F job, G before, double *ref, double *fast) {
  *ref = *fast = 1e30;
  for (int k = 0; k < 2 * runs; k++) {
    stdiopath = k % 2 == 0;
    before();
    double t0 = now();
    job();
    double t = now() - t0;
    double *b = stdiopath ? ref : fast;
    *b = std::min(*b, t);
  }
  stdiopath = 0;
}

// Best time of a job that has one path only.
template <class F>
static double best1(F job) {
  double b = 1e30;
  for (int k = 0; k < runs; k++) {
    double t0 = now();
    job();
    b = std::min(b, now() - t0);
  }
  return b;
}

static std::string slurp(const std::string &path) {
  std::string s;
  FILE *fp = fopen(path.c_str(), "rb");
  char buf[1 << 16];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, got);
  fclose(fp);
  return s;
}

// The elements of a vector file as the writers write it: the offsets of
// the first element token, for the comparison converters.
static const char *first_element(const std::string &s) {
  const char *p = s.c_str();
  p = strchr(p, '\n') + 1;  // "#!VEC:"
  p = strchr(p, '\n') + 1;  // the count
  return p;
}

struct figures {
  double rvec, rmat, wvec, wmat;  // fast over stdio, as ratios
};

// One line of the table: the job on both paths, per number; its ratio.
template <class F, class G>
static double row(const std::string &what, F job, G before, double count) {
  double ref, fast;
  best(job, before, &ref, &fast);
  printf("| %-30s | %8.1f | %8.1f | %7.2fx |\n", what.c_str(), ref * 1e9 / count,
         fast * 1e9 / count, ref / fast);
  return ref / fast;
}

// A line for a converter of another kind, on one path only.
static void other(const char *what, double ns) {
  printf("| %-30s |          | %8.1f |          |\n", what, ns);
}

static figures data_set(char kind, int n, const std::string &dir) {
  const int cols = 10, rows = n / cols;
  double *v = values(kind, n);
  double **m = (double **)allocn(rows, sizeof(double *));
  point_rows(m, v, rows, cols);
  std::string vf = dir + "/vec.txt", mf = dir + "/mat.txt";

  auto write_vec = [&] {
    FILE *fp = fopen(vf.c_str(), "w");
    fwrite_vec(fp, v, n);
    fclose(fp);
  };
  auto write_mat = [&] {
    FILE *fp = fopen(mf.c_str(), "w");
    fwrite_mat(fp, m, rows, cols);
    fclose(fp);
  };
  auto read_vec = [&] {
    FILE *fp = fopen(vf.c_str(), "r");
    int k = 0;
    myfree(fread_vec(fp, &k));
    fclose(fp);
  };
  auto read_mat = [&] {
    FILE *fp = fopen(mf.c_str(), "r");
    int r = 0, c = 0;
    free_mat(fread_mat(fp, &r, &c));
    fclose(fp);
  };

  figures f;
  char vs[32], ms[32];
  snprintf(vs, sizeof vs, " (%d)", n);
  snprintf(ms, sizeof ms, " (%d x %d)", rows, cols);
  printf("\n%c data, %d numbers\n\n", kind, n);
  printf("| %-30s | %8s | %8s | %8s |\n", "ns per number", "stdio", "fast", "ratio");
  printf("|--------------------------------|----------|----------|----------|\n");
  // Every write goes to a fresh file, the last one removed before the
  // clock starts: a file rewritten in place (opened with truncation) makes
  // the file system wait for its earlier contents to reach the disk first,
  // which would time the disk instead of the writer.
  auto fresh_vec = [&] { unlink(vf.c_str()); };
  auto fresh_mat = [&] { unlink(mf.c_str()); };
  auto nothing = [] {};
  f.wvec = row(std::string("fwrite_vec") + vs, write_vec, fresh_vec, n);
  f.wmat = row(std::string("fwrite_mat") + ms, write_mat, fresh_mat, n);
  f.rvec = row(std::string("fread_vec") + vs, read_vec, nothing, n);
  f.rmat = row(std::string("fread_mat") + ms, read_mat, nothing, n);

  // The same bytes through other converters, in memory: reading from the
  // file's text, writing into a block of the same size.
  std::string text = slurp(vf);
  const char *start = first_element(text), *end = text.c_str() + text.size();
  double sink = 0;
  auto mem_read = [&](auto conv) {
    double t = best1([&] {
      const char *p = start;
      double x;
      for (int i = 0; i < n; i++) {
        while (*p == ' ' || *p == '\n') p++;
        p = conv(p, end, &x);
        sink += x;
      }
    });
    return t * 1e9 / n;
  };
  other("std::from_chars, in memory", mem_read([](const char *p, const char *e, double *x) {
          return std::from_chars(p, e, *x).ptr;
        }));
#ifdef HAVE_FAST_FLOAT
  other("fast_float, in memory", mem_read([](const char *p, const char *e, double *x) {
          return fast_float::from_chars(p, e, *x).ptr;
        }));
#endif
  std::vector<char> out(text.size() + 64);
  auto mem_write = [&](auto conv) {
    double t = best1([&] {
      char *p = out.data();
      for (int i = 0; i < n; i++) p = conv(p, v[i]);
      sink += p - out.data();
    });
    return t * 1e9 / n;
  };
  other("std::to_chars %.9g, in memory", mem_write([](char *p, double x) {
          char *e = std::to_chars(p, p + 40, x, std::chars_format::general, 9).ptr;
          *e = ' ';
          return e + 1;
        }));
#ifdef HAVE_FMT
  other("{fmt} {:14.9g}, in memory",
        mem_write([](char *p, double x) { return fmt::format_to(p, "{:14.9g} ", x); }));
#endif
  if (sink == 42) printf(" ");
  myfree(m);
  myfree(v);
  return f;
}

// ---------------------------------------------------------------------------
// Value classes: the forms of number that take different roads through the
// converters.  Each class is a vector of doubles; the text read is what
// fwrite_vec writes of it, except for the 17-digit class, whose text is
// "%.17g" (what a program that keeps every bit writes), since the writers
// keep nine digits.

struct valueclass {
  const char *name;
  int full;  // read from "%.17g" text instead of the writers'
};

static const valueclass classes[] = {
    {"uniform (-1000, 1000)", 0}, {"short decimals", 0},          {"nine-digit decimals", 0},
    {"17-digit decimals", 1},     {"small integers", 0},          {"integers >= 1e9", 0},
    {"exponents 1e9 .. 1e30", 0}, {"exponents 1e-30 .. 1e-5", 0}, {"subnormals", 0},
    {"round trip of E", 0}};
static const int nclasses = sizeof classes / sizeof *classes;

static const double tens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The n values of class k.
static double *class_values(int k, int n) {
  std::mt19937_64 rng(100 + k);
  std::uniform_real_distribution<double> u(0, 1);
  double *v = (double *)allocn(n, sizeof(double));
  for (int i = 0; i < n; i++) {
    double sign = rng() % 2 ? -1 : 1, x;
    switch (k) {
      case 0:
        x = -1000 + 2000 * u(rng);
        break;
      case 1:  // three digits or fewer: 0.5, 12.25, 3.75, 0.125, 700
        x = sign * (double)(rng() % 1000) / tens[rng() % 4];
        break;
      case 2:  // nine digits below 1e9: 123.456789, 98765.4321
        x = sign * (double)(100000000 + rng() % 900000000) / tens[rng() % 9];
        break;
      case 3:  // any double of (0, 1000): seventeen digits in "%.17g"
        x = sign * 1000 * u(rng);
        break;
      case 4:
        x = (double)((int)(rng() % 2001) - 1000);
        break;
      case 5: {  // 1e9, 1.5e9, 3e12, 1.23456789e+11: whole, nine digits at most
        int digits = 1 + (int)(rng() % 9);
        double lead =
            (double)(rng() % (uint64_t)(9 * tens[digits - 1]) + (uint64_t)tens[digits - 1]);
        x = sign * lead * std::pow(10.0, 9 - (digits - 1) + (int)(rng() % 8));
        break;
      }
      case 6:
        x = sign * std::pow(10.0, 9 + 21 * u(rng));
        break;
      case 7:
        x = sign * std::pow(10.0, -30 + 25 * u(rng));
        break;
      case 8:
        x = sign * std::ldexp((double)(rng() >> 12), -1074);
        break;
      default:
        x = draw('E', rng);
    }
    v[i] = x;
  }
  if (k == nclasses - 1) {  // read back from the writers' own text
    FILE *fp = tmpfile();
    fwrite_vec(fp, v, n);
    rewind(fp);
    int got = n;
    double *back = fread_vec(fp, &got);
    fclose(fp);
    myfree(v);
    v = back;
  }
  return v;
}

// A vector file of class k's values as the class is read: the writers'
// text, or "%.17g" in the writers' layout.
static void class_text(const std::string &path, const double *v, int n, int full) {
  FILE *fp = fopen(path.c_str(), "w");
  if (!full) {
    fwrite_vec(fp, v, n);
  } else {
    fprintf(fp, "#!VEC:\n%d\n", n);
    for (int i = 0; i < n; i++) fprintf(fp, "%24.17g%s", v[i], i % 5 == 4 ? " \n" : " ");
    fprintf(fp, "\n");
  }
  fclose(fp);
}

struct classrow {
  double rref, rfast, rff, vref, vfast, vfmt, dref, dfast, dfmt;
};

static classrow measure_class(int k, int n, const std::string &dir) {
  double *v = class_values(k, n);
  std::string in = dir + "/class.txt", out = dir + "/out.txt";
  class_text(in, v, n, classes[k].full);
  classrow r = {};
  r.rff = r.vfmt = r.dfmt = -1;
  auto nothing = [] {};
  auto fresh = [&] { unlink(out.c_str()); };
  best(
      [&] {
        FILE *fp = fopen(in.c_str(), "r");
        int got = 0;
        myfree(fread_vec(fp, &got));
        fclose(fp);
      },
      nothing, &r.rref, &r.rfast);
  best(
      [&] {
        FILE *fp = fopen(out.c_str(), "w");
        fwrite_vec(fp, v, n);
        fclose(fp);
      },
      fresh, &r.vref, &r.vfast);
  best(
      [&] {
        FILE *fp = fopen(out.c_str(), "w");
        for (int i = 0; i < n; i++) fwrite_d(fp, v[i]);
        fclose(fp);
      },
      fresh, &r.dref, &r.dfast);
  std::string text = slurp(in);
  double sink = 0;
#ifdef HAVE_FAST_FLOAT
  const char *start = first_element(text), *end = text.c_str() + text.size();
  r.rff = best1([&] {
    const char *p = start;
    double x;
    for (int i = 0; i < n; i++) {
      while (*p == ' ' || *p == '\n') p++;
      p = fast_float::from_chars(p, end, x).ptr;
      sink += x;
    }
  });
#endif
#ifdef HAVE_FMT
  std::vector<char> mem((size_t)n * 32 + 64);
  r.vfmt = best1([&] {
    char *p = mem.data();
    for (int i = 0; i < n; i++) p = fmt::format_to(p, "{:14.9g} ", v[i]);
    sink += p - mem.data();
  });
  r.dfmt = best1([&] {
    char *p = mem.data();
    for (int i = 0; i < n; i++) p = fmt::format_to(p, "{:g}\n", v[i]);
    sink += p - mem.data();
  });
#endif
  if (sink == 42) printf(" ");
  unlink(in.c_str());
  unlink(out.c_str());
  myfree(v);
  const double per = 1e9 / n;
  for (double *t :
       {&r.rref, &r.rfast, &r.rff, &r.vref, &r.vfast, &r.vfmt, &r.dref, &r.dfast, &r.dfmt})
    if (*t > 0) *t *= per;
  return r;
}

// A figure, or a dash where the converter is not installed.
static std::string cell(double ns, const char *form = "%.1f") {
  char s[32];
  if (ns < 0) return "-";
  snprintf(s, sizeof s, form, ns);
  return s;
}

static void class_table(int n, const std::string &dir) {
  std::vector<classrow> rows;
  for (int k = 0; k < nclasses; k++) rows.push_back(measure_class(k, n, dir));
  printf("\nvalue classes, %d numbers each, ns per number\n\n", n);
  printf("reading: fread_vec of the writers' text (17-digit decimals: of \"%%.17g\" text);\n");
  printf("fast_float: from_chars on the same bytes in memory; target: fast / fast_float <= 1\n\n");
  printf("| %-25s | %8s | %8s | %10s | %17s |\n", "class", "stdio", "fast", "fast_float",
         "fast / fast_float");
  printf("|---------------------------|----------|----------|------------|-------------------|\n");
  for (int k = 0; k < nclasses; k++) {
    const classrow &r = rows[k];
    printf("| %-25s | %8.1f | %8.1f | %10s | %17s |\n", classes[k].name, r.rref, r.rfast,
           cell(r.rff).c_str(), cell(r.rff > 0 ? r.rfast / r.rff : -1, "%.2f").c_str());
  }
  printf(
      "\nwriting: fwrite_vec (\"%%14.9g \") and fwrite_d a value (\"%%g\\n\"); {fmt}: the same\n");
  printf("format into memory; target: fast / uniform <= 1.5 for both\n\n");
  printf("| %-25s | %9s | %8s | %8s | %9s | %8s | %8s | %8s | %9s |\n", "class", "vec stdio",
         "vec fast", "{fmt}", "/ uniform", "d stdio", "d fast", "{fmt}", "/ uniform");
  printf(
      "|---------------------------|-----------|----------|----------|-----------|----------|"
      "----------|----------|-----------|\n");
  for (int k = 0; k < nclasses; k++) {
    const classrow &r = rows[k];
    printf("| %-25s | %9.1f | %8.1f | %8s | %8.2fx | %8.1f | %8.1f | %8s | %8.2fx |\n",
           classes[k].name, r.vref, r.vfast, cell(r.vfmt).c_str(), r.vfast / rows[0].vfast, r.dref,
           r.dfast, cell(r.dfmt).c_str(), r.dfast / rows[0].dfast);
  }
}

// A result file of items ranks and levels column levels, as the writers
// write it.
static void result_file(const std::string &path, int items, int levels) {
  FILE *fp = fopen(path.c_str(), "w");
  int *order = (int *)allocn(items, sizeof(int));
  for (int i = 0; i < items; i++) order[i] = (int)((i * 7919LL) % items);
  fwrite_ivec(fp, order, items);
  double *obs = values('U', items);
  fwrite_vec(fp, obs, items);
  double *lev = values('U', levels);
  fwrite_vec(fp, lev, levels);
  double *cells = values('U', items * levels);
  double **m = (double **)allocn(items, sizeof(double *));
  point_rows(m, cells, items, levels);
  for (int k = 0; k < 6; k++) fwrite_mat(fp, m, items, levels);
  fclose(fp);
  myfree(m);
  myfree(cells);
  myfree(lev);
  myfree(obs);
  myfree(order);
}

// Run a program with output to out; its wall time and peak resident size.
static double run(const char *prog, const char *opt, const std::string &file,
                  const std::string &out, long *peak_kb) {
  fflush(stdout);  // the child must not inherit what is buffered
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    if (*opt)
      execl(prog, prog, opt, file.c_str(), (char *)nullptr);
    else
      execl(prog, prog, file.c_str(), (char *)nullptr);
    _exit(127);
  }
  int st;
  struct rusage ru;
  wait4(pid, &st, 0, &ru);
  *peak_kb = ru.ru_maxrss;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    fprintf(stderr, "%s failed\n", prog);
    exit(1);
  }
  return now() - t0;
}

static int same_file(const std::string &a, const std::string &b) { return slurp(a) == slurp(b); }

static void tool(const std::string &dir, int items, int levels) {
  std::string file = dir + "/result.ci";
  result_file(file, items, levels);
  const double mib = 1 << 20;
  double size = slurp(file).size() / mib;
  double objects = (items * (4.0 + 8.0) + levels * 8.0 + 6.0 * items * (levels * 8.0 + 8.0)) / mib;
  printf(
      "\nreport on %d items x %d levels (%.1f MiB; the nine objects take %.1f MiB in memory)\n\n",
      items, levels, size, objects);
  printf("| %-10s | %10s | %10s | %7s | %14s | %13s | %18s | %6s |\n", "report", "stdio s",
         "fast s", "ratio", "stdio peak MiB", "fast peak MiB", "fast over objects", "same");
  printf(
      "|------------|------------|------------|---------|----------------|---------------|"
      "--------------------|--------|\n");
  for (const char *opt : {"", "-v"}) {
    double tp = 1e30, tf = 1e30;
    long kp = 0, kf = 0;
    for (int k = 0; k < runs; k++) {
      tp = std::min(tp, run(REPORT_STDIO_BIN, opt, file, dir + "/stdio.out", &kp));
      tf = std::min(tf, run(REPORT_BIN, opt, file, dir + "/fast.out", &kf));
    }
    int same = same_file(dir + "/stdio.out", dir + "/fast.out");
    printf("| %-10s | %10.3f | %10.3f | %6.2fx | %14.1f | %13.1f | %14.1f MiB | %6s |\n",
           *opt ? opt : "default", tp, tf, tp / tf, kp / 1024.0, kf / 1024.0, kf / 1024.0 - objects,
           same ? "yes" : "NO");
  }
}

int main(int argc, char **argv) {
  bool alone = argc > 1 && strcmp(argv[1], "classes") == 0;
  int items = alone ? 0 : argc > 1 ? atoi(argv[1]) : 100000;
  int n = alone ? (argc > 2 ? atoi(argv[2]) : 500000) : argc > 2 ? atoi(argv[2]) : 2000000;
  const char *tmp = getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/textio-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  printf("files in %s\n", dir.substr(0, dir.rfind('/')).c_str());
  std::string all = alone ? "C" : argc > 3 ? argv[3] : "UXEC";
  std::string kinds;  // the data sets, without the class table
  for (char c : all)
    if (c != 'C') kinds += c;
  int sets = (int)kinds.size();
  std::vector<figures> f(sets);
  for (int k = 0; k < sets; k++) f[k] = data_set(kinds[k], n, dir);
  if (sets > 0) {
    printf("\n| fast over stdio  | read vec | read mat | write vec | write mat |\n");
    printf("|------------------|----------|----------|-----------|-----------|\n");
  }
  for (int k = 0; k < sets; k++)
    printf("| %c                | %7.2fx | %7.2fx | %8.2fx | %8.2fx |\n", kinds[k], f[k].rvec,
           f[k].rmat, f[k].wvec, f[k].wmat);
  if (items > 0) tool(dir, items, 10);
  if (all.find('C') != std::string::npos) class_table(alone ? n : std::min(n, 500000), dir);
  unlink((dir + "/vec.txt").c_str());
  unlink((dir + "/mat.txt").c_str());
  unlink((dir + "/result.ci").c_str());
  unlink((dir + "/stdio.out").c_str());
  unlink((dir + "/fast.out").c_str());
  rmdir(dir.c_str());
  return 0;
}
