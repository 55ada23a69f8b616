// forms_bench.cpp - the text readers and writers through each form of the
// library: the archive and the shared library libmisc.so, side by side.
//
// This file is built twice, on misc.h alone: forms_bench, linked with the
// archive, and forms_bench_shared, linked with the shared library.  Run
// plainly, forms_bench is the driver: it runs one turn of each program in
// a fresh process (the archive's first, then the shared library's), five
// times over, and prints each job's best time per number in both forms and
// their ratio.  A turn times fwrite_vec, fwrite_mat, fread_vec and
// fread_mat once each on one data set through files, every write to a
// fresh file, and prints the four times.
//
//   forms_bench [numbers per data set] [data sets]
//   forms_bench --turn <data set> <numbers> <folder>   (one turn)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "draw.h"
#include "misc.h"

static const int jobs = 4;  // fwrite_vec, fwrite_mat, fread_vec, fread_mat

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One turn on data set kind of n numbers, files in dir: the four times in
// seconds into t.
static void turn(char kind, int n, const std::string &dir, double *t) {
  const int cols = 10, rows = n / cols;
  std::mt19937_64 rng(7 + kind);
  double **m = misc::new_mat(rows, cols);
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < cols; j++) m[i][j] = draw(kind, rng);
  double *v = m[0];  // the same numbers as one vector
  std::string vf = dir + "/vec.txt", mf = dir + "/mat.txt";
  unlink(vf.c_str());
  unlink(mf.c_str());

  double t0 = now();
  FILE *fp = fopen(vf.c_str(), "w");
  misc::fwrite_vec(fp, v, rows * cols);
  fclose(fp);
  t[0] = now() - t0;

  t0 = now();
  fp = fopen(mf.c_str(), "w");
  misc::fwrite_mat(fp, m, rows, cols);
  fclose(fp);
  t[1] = now() - t0;

  t0 = now();
  fp = fopen(vf.c_str(), "r");
  int k = 0;
  misc::myfree(misc::fread_vec(fp, &k));
  fclose(fp);
  t[2] = now() - t0;

  t0 = now();
  fp = fopen(mf.c_str(), "r");
  int r = 0, c = 0;
  misc::free_mat(misc::fread_mat(fp, &r, &c));
  fclose(fp);
  t[3] = now() - t0;

  unlink(vf.c_str());
  unlink(mf.c_str());
  misc::free_mat(m);
}

#ifdef SHARED_TWIN
static const int runs = 5;

// Run one turn of prog and read its four times into t; 0 when it failed.
static int run_turn(const char *prog, char kind, int n, const std::string &dir, double *t) {
  std::string cmd = std::string(prog) + " --turn " + kind + " " + std::to_string(n) + " " + dir;
  fflush(stdout);
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return 0;
  int got = fscanf(p, "%lf %lf %lf %lf", &t[0], &t[1], &t[2], &t[3]);
  return pclose(p) == 0 && got == jobs;
}
#endif

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "--turn") == 0) {
    double t[jobs];
    turn(argv[2][0], atoi(argv[3]), argv[4], t);
    printf("%.9f %.9f %.9f %.9f\n", t[0], t[1], t[2], t[3]);
    return 0;
  }
#ifndef SHARED_TWIN
  fprintf(stderr, "forms_bench_shared runs one turn only; run forms_bench\n");
  return 2;
#else
  int n = argc > 1 ? atoi(argv[1]) : 2000000;
  const char *kinds = argc > 2 ? argv[2] : "UXE";
  const char *tmp = getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/forms-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  const char *forms[2] = {"/proc/self/exe", SHARED_TWIN};
  char self[4096];
  ssize_t len = readlink(forms[0], self, sizeof self - 1);
  if (len <= 0) return 1;
  self[len] = 0;
  forms[0] = self;
  printf("library %s, %d numbers, best of %d turns, ns per number\n\n", misc::version(), n, runs);
  printf("| data, form          | fwrite_vec | fwrite_mat |  fread_vec |  fread_mat |\n");
  printf("|---------------------|-----------:|-----------:|-----------:|-----------:|\n");
  for (const char *k = kinds; *k; k++) {
    double best[2][jobs];
    for (auto &b : best) std::fill(b, b + jobs, 1e30);
    for (int r = 0; r < runs; r++)
      for (int f = 0; f < 2; f++) {
        double t[jobs];
        if (!run_turn(forms[f], *k, n, dir, t)) {
          fprintf(stderr, "a turn of %s failed\n", forms[f]);
          return 1;
        }
        for (int j = 0; j < jobs; j++) best[f][j] = std::min(best[f][j], t[j]);
      }
    const char *label[2] = {"archive", "shared library"};
    for (int f = 0; f < 2; f++) {
      printf("| %c, %-16s |", *k, label[f]);
      for (int j = 0; j < jobs; j++) printf(" %10.1f |", best[f][j] * 1e9 / n);
      printf("\n");
    }
    printf("| %c, shared / archive |", *k);
    for (int j = 0; j < jobs; j++) printf(" %9.3fx |", best[1][j] / best[0][j]);
    printf("\n");
  }
  rmdir(dir.c_str());
  return 0;
#endif
}
