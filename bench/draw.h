// draw.h - the benchmarks' data sets: one number of a set at a time from a
// seeded generator, so that every program and every run draws the same.
#ifndef BENCH_DRAW_H
#define BENCH_DRAW_H

#include <cmath>
#include <random>

// The data sets.
//   U: uniform in (-1000, 1000), as a computation leaves them;
//   X: a quarter each of (0, 1), (-1e6, 1e6), small integers, and
//      magnitudes 2^-100 .. 2^100 of either sign;
//   E: magnitudes 1e-30 .. 1e-5 and 1e9 .. 1e30 of either sign, so that
//      every element is written with an exponent.
inline double draw(char kind, std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> u(0, 1);
  double sign = rng() % 2 ? -1 : 1;
  switch (kind) {
    case 'U':
      return -1000 + 2000 * u(rng);
    case 'X':
      switch (rng() % 4) {
        case 0:
          return u(rng);
        case 1:
          return -1e6 + 2e6 * u(rng);
        case 2:
          return (double)((int)(rng() % 2001) - 1000);
        default:
          return sign * std::exp2(-100 + 200 * u(rng));
      }
    default:
      return sign *
             (rng() % 2 ? std::pow(10.0, -30 + 25 * u(rng)) : std::pow(10.0, 9 + 21 * u(rng)));
  }
}

#endif
