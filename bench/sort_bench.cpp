// sort_bench.cpp - sort and isort against std::sort.
//
// Arrays of 10^5, 10^6 and 10^7 doubles (sort) and ints (isort) in four
// shapes: random keys, already sorted, reversed, and few distinct keys (16).
// Every iteration sorts a fresh copy of the same input; the copy is not
// timed.  After the runs a table gives, for each shape and size, the
// processor time of sort and of isort divided by that of std::sort on the
// same input.
//
// sort and isort take quadratic time on few distinct keys: once a range
// holds only two keys, a pivot equal to the smaller one (the larger one)
// splits off only the run of equal keys at the range's start (its end).  The
// time grows as n^2 / keys, so their 10^7 case runs for tens of minutes; it
// is left out unless a --benchmark_filter is given, for example
// --benchmark_filter=few/10000000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "misc.h"

namespace {

enum shape { random_keys, sorted_keys, reversed_keys, few_keys };
const char *shape_names[] = {"random", "sorted", "reversed", "few"};
const int sizes[] = {100000, 1000000, 10000000};

template <class T>
std::vector<T> make(shape s, int n) {
  std::mt19937 rng(12345);
  std::vector<T> a(n);
  for (int k = 0; k < n; k++) {
    if (s == few_keys)
      a[k] = (T)(rng() % 16);
    else if constexpr (std::is_same_v<T, double>)
      a[k] = std::uniform_real_distribution<double>(0, 1)(rng);
    else
      a[k] = (int)rng();
  }
  if (s == sorted_keys) std::sort(a.begin(), a.end());
  if (s == reversed_keys) std::sort(a.begin(), a.end(), [](T x, T y) { return x > y; });
  return a;
}

// The input of a shape and size, made once.
template <class T>
const std::vector<T> &input(shape s, int n) {
  static std::map<std::pair<int, int>, std::vector<T>> made;
  auto key = std::make_pair((int)s, n);
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, make<T>(s, n)).first;
  return it->second;
}

void by_sort(double *a, int n) { misc::sort(a, nullptr, n); }
void by_std_double(double *a, int n) { std::sort(a, a + n); }
void by_isort(int *a, int n) { misc::isort(a, nullptr, n); }
void by_std_int(int *a, int n) { std::sort(a, a + n); }

template <class T, void (*f)(T *, int)>
void run(benchmark::State &st, shape s, int n) {
  const std::vector<T> &in = input<T>(s, n);
  std::vector<T> a(n);
  for (auto _ : st) {
    st.PauseTiming();
    std::copy(in.begin(), in.end(), a.begin());
    st.ResumeTiming();
    f(a.data(), n);
    benchmark::ClobberMemory();
  }
  if (!std::is_sorted(a.begin(), a.end())) st.SkipWithError("result not in order");
  st.SetItemsProcessed(st.iterations() * (int64_t)n);
}

// The ratios divide entry 0 by entry 1 and entry 2 by entry 3.
const struct {
  const char *name;
  void (*fn)(benchmark::State &, shape, int);
} algos[] = {
    {"sort", run<double, by_sort>},
    {"std::sort(double)", run<double, by_std_double>},
    {"isort", run<int, by_isort>},
    {"std::sort(int)", run<int, by_std_int>},
};

// benchmark name -> (algorithm, shape, size)
std::map<std::string, std::tuple<int, int, int>> registered;

void register_all() {
  for (int n : sizes) {
    for (int s = 0; s < 4; s++) {
      for (int a = 0; a < 4; a++) {
        std::string name =
            std::string(algos[a].name) + "/" + shape_names[s] + "/" + std::to_string(n);
        registered[name] = {a, s, n};
        benchmark::RegisterBenchmark(name.c_str(), algos[a].fn, (shape)s, n)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

// The console report (coloured on a terminal), keeping each benchmark's
// processor time for the ratios: that of its run, or with repetitions their
// median.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  ratio_reporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.error_occurred) continue;
      auto it = registered.find(r.run_name.function_name);
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (it != registered.end() && (r.run_type == Run::RT_Iteration || median))
        times_[it->second] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    if (times_.empty()) return;
    printf("\nprocessor time / that of std::sort on the same input (-: not run)\n");
    printf("%-10s %10s %10s %10s\n", "shape", "n", "sort", "isort");
    for (int n : sizes) {
      for (int s = 0; s < 4; s++) {
        printf("%-10s %10d %10s %10s\n", shape_names[s], n, ratio(0, 1, s, n).c_str(),
               ratio(2, 3, s, n).c_str());
      }
    }
  }

 private:
  std::map<std::tuple<int, int, int>, double> times_;

  std::string ratio(int a, int ref, int s, int n) const {
    auto x = times_.find({a, s, n}), y = times_.find({ref, s, n});
    if (x == times_.end() || y == times_.end() || y->second <= 0) return "-";
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", x->second / y->second);
    return buf;
  }
};

}  // namespace

int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (benchmark::GetBenchmarkFilter().empty())
    benchmark::SetBenchmarkFilter("-^i?sort/few/10000000$");  // see the head of this file
  ratio_reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.print_ratios();
  benchmark::Shutdown();
  return 0;
}
