// classes_bench.cpp - the text writers by class of value: ns a number for
// fwrite_vec, fwrite_mat and fwrite_d on the kinds of values that programs
// write, so that a class that leaves the formatter's fast tiers shows.
//
//   classes_bench [numbers] [classes]
//
// Every figure is the best of 7 runs into /dev/null through a 1 MiB stream
// buffer; fwrite_d writes a tenth of the numbers, one call each.  The
// classes, each with both signs:
//   uniform   uniform in (-1000, 1000);
//   fresh E   magnitudes 1e-30 to 1e-5 and 1e9 to 1e30, random bits;
//   read E    the same read back from "%.9g" text, as a program rereads
//             what the writers wrote;
//   ints      whole numbers of 1e9 and more with 1 to 9 significant digits,
//             up to 1e22 (1e9, 1.5e9, 3e12, 1.23456789e+11);
//   round     the same from 1e23 to 1e300, read back from their text;
//   decimals  nine significant digits below 1e9, read back from "%.9g" of
//             the uniform class's magnitudes (0.001 to 1e9);
//   short     decimals of one to four digits (12.5, 0.25, 3.75).
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "misc.h"

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// x read back from its "%.9g" text.
double reread(double x) {
  char s[32];
  snprintf(s, sizeof s, "%.9g", x);
  return strtod(s, nullptr);
}

std::vector<double> make(const std::string &kind, int n) {
  std::mt19937_64 r(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> v(n);
  for (double &x : v) {
    double sign = r() % 2 ? -1 : 1;
    if (kind == "uniform") {
      x = std::uniform_real_distribution<double>(-1000, 1000)(r);
      continue;
    }
    if (kind == "fresh E" || kind == "read E") {
      int k = r() % 2 ? -30 + (int)(r() % 25) : 9 + (int)(r() % 21);
      x = sign * pow(10.0, k) * (1 + 9 * u(r));
      if (kind == "read E") x = reread(x);
    } else if (kind == "ints" || kind == "round") {
      int digits = 1 + (int)(r() % 9),
          k = kind == "ints" ? 9 + (int)(r() % 14) : 23 + (int)(r() % 278);
      double d = floor(pow(10.0, digits - 1) * (1 + 9 * u(r)));
      char s[48];
      snprintf(s, sizeof s, "%.0fe%d", d, k - digits + 1);
      x = sign * strtod(s, nullptr);
    } else if (kind == "decimals") {
      x = sign * reread(pow(10.0, -3 + 12 * u(r)));
    } else {  // short
      x = sign * (double)(r() % 100000) / (double)(1 << (r() % 3 * 2));
      x = reread(x / 100);
    }
  }
  return v;
}

}  // namespace

int main(int argc, char **argv) {
  int n = argc > 1 ? atoi(argv[1]) : 1000000;
  const char *only = argc > 2 ? argv[2] : nullptr;
  const char *kinds[] = {"uniform", "fresh E", "read E", "ints", "round", "decimals", "short"};
  FILE *fp = fopen("/dev/null", "w");
  static char buf[1 << 20];
  setvbuf(fp, buf, _IOFBF, sizeof buf);
  printf("| %-10s | %9s | %9s | %9s |\n", "ns a number", "fwrite_vec", "fwrite_mat", "fwrite_d");
  printf("|------------|-----------|-----------|-----------|\n");
  for (const char *kind : kinds) {
    if (only && !strstr(only, kind)) continue;
    std::vector<double> v = make(kind, n);
    int cols = 10, rows = n / cols, nd = n / 10;
    std::vector<double *> m(rows);
    for (int i = 0; i < rows; i++) m[i] = v.data() + (size_t)i * cols;
    double best[3] = {1e9, 1e9, 1e9};
    for (int turn = 0; turn < 7; turn++) {
      double t0 = now();
      misc::fwrite_vec(fp, v.data(), n);
      double t1 = now();
      misc::fwrite_mat(fp, m.data(), rows, cols);
      double t2 = now();
      for (int i = 0; i < nd; i++) misc::fwrite_d(fp, v[i]);
      double t3 = now();
      best[0] = fmin(best[0], (t1 - t0) / n);
      best[1] = fmin(best[1], (t2 - t1) / ((double)rows * cols));
      best[2] = fmin(best[2], (t3 - t2) / nd);
    }
    printf("| %-10s | %9.1f | %9.1f | %9.1f |\n", kind, best[0] * 1e9, best[1] * 1e9,
           best[2] * 1e9);
  }
  fclose(fp);
  return 0;
}
