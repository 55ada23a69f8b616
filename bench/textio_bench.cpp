// Text reading and writing, the fast path side by side with the plain stdio
// path (fscanf and fprintf), in one run:
//   - fread_vec and fread_mat on files written by the writers,
//   - fwrite_vec and fwrite_mat,
//   - the report tool end to end on a generated result file, plain and
//     verbose, against report_plain (the same tool on the plain path), with
//     the outputs compared byte for byte and the peak memory of each run.
// Each figure is the best of several runs.  Usage: textio_bench [items]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core.h"
#include "misc.h"

using namespace misc;

static const int runs = 7;

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Values as a computation leaves them: random doubles of all their digits.
static double *values(int n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1000, 1000);
  double *v = (double *)allocn(n, sizeof(double));
  for (int i = 0; i < n; i++) v[i] = u(rng);
  return v;
}

// Best times of one job on the plain path and on the fast path, the two
// taking turns so that both meet the machine in the same state.
template <class F>
static void best(F job, double *plain, double *fast) {
  *plain = *fast = 1e30;
  for (int k = 0; k < 2 * runs; k++) {
    plainio = k % 2 == 0;
    double t0 = now();
    job();
    double t = now() - t0;
    double *best = plainio ? plain : fast;
    *best = std::min(*best, t);
  }
  plainio = 0;
}

template <class F>
static void row(const char *what, F job, double count) {
  double plain, fast;
  best(job, &plain, &fast);
  printf("| %-28s | %10.1f | %10.1f | %6.2fx |\n", what, plain * 1e9 / count, fast * 1e9 / count,
         plain / fast);
}

static void library(const std::string &dir) {
  const int n = 1000000, rows = 1000, cols = 1000;
  double *v = values(n);
  double **m = new_mat(rows, cols);
  memcpy(m[0], v, sizeof(double) * n);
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

  printf("| %-28s | %10s | %10s | %7s |\n", "ns per number", "plain", "fast", "ratio");
  printf("|------------------------------|------------|------------|---------|\n");
  row("fwrite_vec (10^6)", write_vec, n);
  row("fwrite_mat (1000 x 1000)", write_mat, n);
  row("fread_vec (10^6)", read_vec, n);
  row("fread_mat (1000 x 1000)", read_mat, n);
  free_mat(m);
  myfree(v);
}

// A result file of items ranks and levels column levels, as the writers
// write it.
static void result_file(const std::string &path, int items, int levels) {
  FILE *fp = fopen(path.c_str(), "w");
  int *order = (int *)allocn(items, sizeof(int));
  for (int i = 0; i < items; i++) order[i] = (int)((i * 7919LL) % items);
  fwrite_ivec(fp, order, items);
  double *obs = values(items);
  fwrite_vec(fp, obs, items);
  double *lev = values(levels);
  fwrite_vec(fp, lev, levels);
  double *cells = values(items * levels);
  double **m = (double **)allocn(items, sizeof(double *));
  for (int i = 0; i < items; i++) m[i] = cells + (long long)i * levels;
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

static int same_file(const std::string &a, const std::string &b) {
  return system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

static void tool(const std::string &dir, int items, int levels) {
  std::string file = dir + "/result.ci";
  result_file(file, items, levels);
  FILE *fp = fopen(file.c_str(), "r");
  fseek(fp, 0, SEEK_END);
  double mb = ftell(fp) / 1e6;
  fclose(fp);
  double objects = (items * (4.0 + 8.0) + levels * 8.0 + 6.0 * items * (levels * 8.0 + 8.0)) / 1e6;
  printf("\nreport on %d items x %d levels (%.1f MB; the nine objects take %.1f MB in memory)\n\n",
         items, levels, mb, objects);
  printf("| %-10s | %10s | %10s | %7s | %13s | %13s | %6s |\n", "report", "plain s", "fast s",
         "ratio", "plain peak MB", "fast peak MB", "same");
  printf(
      "|------------|------------|------------|---------|---------------|---------------|--------|"
      "\n");
  for (const char *opt : {"", "-v"}) {
    double tp = 1e30, tf = 1e30;
    long kp = 0, kf = 0;
    for (int k = 0; k < 3; k++) {
      tp = std::min(tp, run(REPORT_PLAIN_BIN, opt, file, dir + "/plain.out", &kp));
      tf = std::min(tf, run(REPORT_BIN, opt, file, dir + "/fast.out", &kf));
    }
    int same = same_file(dir + "/plain.out", dir + "/fast.out");
    printf("| %-10s | %10.3f | %10.3f | %6.2fx | %13.1f | %13.1f | %6s |\n", *opt ? opt : "plain",
           tp, tf, tp / tf, kp / 1024.0, kf / 1024.0, same ? "yes" : "NO");
  }
}

int main(int argc, char **argv) {
  int items = argc > 1 ? atoi(argv[1]) : 100000;
  char tmpl[] = "/tmp/textio-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  library(dir);
  tool(dir, items, 10);
  (void)!system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
