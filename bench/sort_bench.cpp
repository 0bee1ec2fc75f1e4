// Sorting the scale catalogue: the program's stable sort against the
// exchange of neighbours it replaced, on catalogues up to the file's
// capacity of 65 535 scales. Run: build/bench/sort_bench
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <utility>

#include "scales/Mastmetods.h"

namespace {

// The fixed seed gives both sorts the same catalogue on each run. Sizes go from 0 to 24.5 in steps
// of 0.5 over nine codes, at most 450 different pairs, so 4096 entries are bound to hold
// duplicates.
MastBase Catalogue(int n) {
  MastBase base;
  base.Capacity = quint16(n);
  base.Items.assign(size_t(n), ScaleEntry());
  const int codes[] = {10, -10, -8, -6, -3, -2, -1, 0, 3};
  unsigned seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    ScaleEntry e;
    e.UnitsPerPixel = float((seed >> 12) % 50) * 0.5f;
    e.UnitCode = codes[(seed >> 20) % 9];
    base.AddEntry(e);
  }
  return base;
}

// A unit whose factor is 0 counts as 1e10 metres: 3 of it weigh 3e10, while a size of 0 still
// gives 0.
double Key(const ScaleEntry &e) {
  const double f = MetresPerUnit(e.UnitCode);
  return double(e.UnitsPerPixel) * (f == 0.0 ? 1e10 : f);
}

// The former sort: passes of neighbour exchanges until one exchanges nothing.
void ExchangeSort(MastBase &base) {
  base.Current = 0;
  for (int pass = 0; pass + 1 < base.Count; ++pass) {
    bool exchanged = false;
    // Each pass carries its greatest key to the end, so the next stops one place earlier: 3, 1, 2
    // becomes 1, 2, 3 and pass 1 exchanges nothing.
    for (int j = 0; j + 1 < base.Count - pass; ++j)
      if (Key(base.Items[size_t(j)]) > Key(base.Items[size_t(j + 1)])) {
        std::swap(base.Items[size_t(j)], base.Items[size_t(j + 1)]);
        exchanged = true;
      }
    if (!exchanged) break;
  }
}

void BM_StableSort(benchmark::State &state) {
  const MastBase original = Catalogue(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    MastBase base = original;
    state.ResumeTiming();
    base.SortByPixelSizeAscending();
    benchmark::DoNotOptimize(base.Items.data());
  }
}
BENCHMARK(BM_StableSort)->Arg(4096)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_ExchangeSort(benchmark::State &state) {
  const MastBase original = Catalogue(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh unsorted copy, made off the clock: on a sorted one the exchange would end after one
    // pass.
    MastBase base = original;
    state.ResumeTiming();
    ExchangeSort(base);
    benchmark::DoNotOptimize(base.Items.data());
  }
}
BENCHMARK(BM_ExchangeSort)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
// Up to 65535 * 65534 / 2, about 2.1 billion, comparisons in the one iteration.
BENCHMARK(BM_ExchangeSort)->Arg(65535)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
